#pragma once

#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace vantile {

// A small symbol button on a fixed tile of the border colour, as the sidebar
// cards' rows and headers use them: a rounded square, or a circle when the
// corner radius is half the side. Colours are taken when it paints, so it
// follows the appearance and the accent without being told.
class RowSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double symbolPoints = 8;
        FontWeight weight = FontWeight::Bold;
        int side = 16;
        double cornerRadius = 4;
        double fillOpacity = 0.35;
    };

    RowSymbolButton(const SymbolIcon& symbol, const Look& look, const QString& toolTip, QWidget* parent = nullptr);

    const SymbolIcon& symbol() const { return m_symbol; }
    void setSymbol(const SymbolIcon& symbol);
    // The symbol's colour, read at every paint.
    void setColorSource(std::function<QColor()> color);
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_symbol;
    Look m_look;
    std::function<QColor()> m_color;
};

} // namespace vantile
