#pragma once

#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace vantile {

// A row that opens a legal text: its symbol in the row colour, the title and
// a chevron; plain, with the pointing-hand cursor. The colour is asked for
// at each paint, so it follows the accent and the appearance.
class LegalRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    LegalRowButton(const char* symbolName, const QString& title, std::function<QColor()> rowColor,
                   QWidget* parent = nullptr);
    const SymbolIcon& symbol() const { return m_symbol; }
    QColor rowColor() const { return m_rowColor(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_symbol;
    std::function<QColor()> m_rowColor;
};

} // namespace vantile
