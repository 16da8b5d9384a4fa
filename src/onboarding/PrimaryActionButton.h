#pragma once

#include "platform/qt/Motion.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>

namespace vantile {

// The tour's filled accent button: its title and then its symbol, both
// white, on a rounded accent plate with a soft accent shadow. While hovered
// it grows to 103 % about its centre and shows the pointing hand. Its width
// is fixed by the caller (the tour sizes it for its widest title), so a
// title change never moves it.
class PrimaryActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kHoverScale = 1.03;

    PrimaryActionButton(const QString& title, const char* symbolName, QWidget* parent = nullptr);

    void setContent(const QString& title, const char* symbolName);
    const SymbolIcon& symbol() const { return m_symbol; }
    bool isHovering() const { return m_isHovering; }
    double scale() const { return m_scale.value(); }
    // The width the button needs for a title, margins included.
    int widthFor(const QString& title) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    SymbolIcon m_symbol;
    bool m_isHovering = false;
    Motion m_scale;
};

} // namespace vantile
