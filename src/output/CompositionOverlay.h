#pragma once

#include <QFont>
#include <QWidget>

namespace vantile {

// The text being composed with an input method, on a small card at the
// bottom-leading corner of the output area: underlined, in the terminal
// font. It takes no mouse event; clicks reach the terminal under it.
class CompositionOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInset = 10;

    explicit CompositionOverlay(QWidget* parent = nullptr);

    void setMarkedText(const QString& text);
    const QString& markedText() const { return m_text; }
    void setTerminalFont(const QFont& font);
    // Sits at the bottom-leading corner of `area` (in the parent's
    // coordinates), no wider than the area allows.
    void place(const QRect& area);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
};

} // namespace vantile
