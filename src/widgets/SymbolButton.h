#pragma once

#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QColor>

namespace vantile {

// A plain button that is only a symbol (a sheet's close button, say): no
// bezel, the pointing-hand cursor, dimmed while pressed. Its label, the
// tooltip and accessible name, says what it does, since the symbol cannot.
class SymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const SymbolIcon& symbol, double points, const QString& label, QWidget* parent = nullptr);

    const SymbolIcon& symbol() const { return m_symbol; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_symbol;
    double m_points;
    QColor m_color = Qt::gray;
};

} // namespace vantile
