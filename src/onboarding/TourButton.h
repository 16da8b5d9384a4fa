#pragma once

#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>

#include <optional>

namespace vantile {

// The tour's quiet buttons ("Skip", "Back"): an optional leading symbol and a
// title in the secondary text colour on a half-transparent card plate with a
// hairline border; a capsule or a rounded rectangle. Plain, with the
// pointing-hand cursor; colours are read at each paint.
class TourButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double titlePoints = 12;
        double symbolPoints = 0;
        double paddingX = 14;
        double paddingY = 6;
        // None: a capsule.
        std::optional<double> cornerRadius;
    };

    TourButton(const QString& title, std::optional<SymbolIcon> symbol, Look look, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SymbolIcon> m_symbol;
    Look m_look;
};

} // namespace vantile
