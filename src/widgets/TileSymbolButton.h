#pragma once

#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace vantile {

// A small symbol on a filled tile, as the sidebar cards' rows and headers use
// them (a recent command's copy and delete, the calendar's month arrows, an
// event's edit, delete and save): a rounded square, or a circle when the
// corner radius is half the side; plain, the pointing-hand cursor, the
// tooltip and accessible name saying what it does, dimmed while pressed.
// Its colours are read at every paint, so it follows the appearance and the
// accent without being told.
class TileSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    using ColorSource = std::function<QColor()>;

    struct Look {
        double symbolPoints = 8;
        FontWeight weight = FontWeight::Bold;
        int side = 16;
        double cornerRadius = 4;
    };
    struct Colors {
        ColorSource symbol = mutedSymbol();
        ColorSource fill = borderFill(0.35);
    };
    // Whether Tab stops on it, with the focus ring while the keyboard put the
    // focus there, or it never takes the focus.
    enum class Focus { tab, none };

    TileSymbolButton(const SymbolIcon& symbol, const Look& look, const QString& label, Colors colors, Focus focus,
                     QWidget* parent = nullptr);

    // The muted text colour, and the border colour at `opacity`: what most
    // tiles are painted with.
    static ColorSource mutedSymbol();
    static ColorSource borderFill(double opacity);

    const SymbolIcon& symbol() const { return m_symbol; }
    void setSymbol(const SymbolIcon& symbol);
    QColor color() const { return m_colors.symbol(); }
    QColor fillColor() const { return m_colors.fill(); }

    QSize sizeHint() const override { return {m_look.side, m_look.side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_symbol;
    Look m_look;
    Colors m_colors;
};

} // namespace vantile
