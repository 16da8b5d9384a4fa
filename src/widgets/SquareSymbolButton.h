#pragma once

#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QColor>

namespace vantile {

// A symbol on a small rounded square of a faint fill (the calendar's month
// arrows, an event row's edit, delete and save buttons): plain, the
// pointing-hand cursor, the tooltip and accessible name saying what it does,
// dimmed while pressed. Its colours are read again at each paint through the
// functions given, so it follows the appearance and the accent.
class SquareSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double points = 7;
        FontWeight weight = FontWeight::Bold;
        int side = 16;
        double radius = 3;
    };
    using ColorSource = QColor (*)();

    SquareSymbolButton(const char* symbol, const Look& look, const QString& label, ColorSource symbolSource,
                       ColorSource fillSource, QWidget* parent = nullptr);

    const SymbolIcon& symbol() const { return m_symbol; }
    QColor symbolColor() const { return m_symbolColor(); }
    QColor fillColor() const { return m_fillColor(); }
    QSize sizeHint() const override { return {m_look.side, m_look.side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_symbol;
    Look m_look;
    ColorSource m_symbolColor;
    ColorSource m_fillColor;
};

} // namespace vantile
