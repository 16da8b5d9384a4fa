#pragma once

#include <QWidget>

namespace vantile {

// The "Copied" confirmation over a pane's output: fills the area it is given
// and draws the toast centred 12 pt above its bottom edge. Only the toast
// takes the mouse; clicks anywhere else in the area reach the output below.
class CopiedToastView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomPadding = 12;

    explicit CopiedToastView(QWidget* parent = nullptr);

    // The toast's capsule within this view.
    QRect toastGeometry() const;
    QWidget* toast() const { return m_toast; }

    // Reads the palette again (appearance, accent).
    void refreshColors();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_toast = nullptr;
};

} // namespace vantile
