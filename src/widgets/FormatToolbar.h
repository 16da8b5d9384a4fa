#pragma once

#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QFrame>

#include <functional>

namespace vantile {

// One toolbar button: a symbol at 10 pt semibold in a 22 × 20 square that
// lights up while hovered; its label is the tooltip.
class FormatButton final : public QAbstractButton {
    Q_OBJECT
public:
    FormatButton(const SymbolIcon& icon, const QString& label, QWidget* parent = nullptr);
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override { return {22, 20}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_icon;
    bool m_hovered = false;
};

// The markdown toolbar above the notes editor: bold, italic, code | three
// heading levels | bullet list. Each button asks for an insertion with its
// wrapper or prefix and placeholder (one of the first two empty).
class FormatToolbar final : public QFrame {
    Q_OBJECT
public:
    using Action = std::function<void(const QString& wrapper, const QString& prefix, const QString& placeholder)>;
    explicit FormatToolbar(Action action, QWidget* parent = nullptr);

    // The button with that tooltip ("Bold", "Heading 2"…), null when none.
    FormatButton* button(const QString& label) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantile
