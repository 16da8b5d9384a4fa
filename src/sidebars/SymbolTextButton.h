#pragma once

#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

namespace vantile {

// A plain sidebar button: a symbol and a short text in one colour, dimmed
// while pressed, with the pointing-hand cursor.
class SymbolTextButton final : public QAbstractButton {
    Q_OBJECT
public:
    // No symbol: the text alone.
    SymbolTextButton(std::optional<SymbolIcon> symbol, const QString& text, double points, QWidget* parent = nullptr);
    void setSymbol(const SymbolIcon& symbol);
    QString symbolName() const;
    void setSymbolWeight(FontWeight weight);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SymbolIcon> m_symbol;
    FontWeight m_symbolWeight = FontWeight::Regular;
    double m_points;
    QColor m_color;
};

} // namespace vantile
