#pragma once

#include "model/RingColorPreset.h"
#include "platform/qt/SystemStats.h"
#include "widgets/FigureLabel.h"
#include "widgets/SidebarWidgetCard.h"

#include <QString>

#include <array>
#include <functional>

class QLabel;

namespace vantile {

class StatRing;
class SymbolIconView;

// The statistics card: the system's version and the machine's name, CPU,
// memory and disk as three rings, and the memory and disk sizes. It shows
// what the sampler publishes, as it publishes it, and samples nothing itself.
class SystemStatsWidget final : public SidebarWidgetCard {
    Q_OBJECT
public:
    static constexpr int kRingSpacing = 16;

    SystemStatsWidget(const SharedSystemStats& stats, std::function<void()> onDismiss, QWidget* parent = nullptr);

    StatRing* ring(StatRingKind kind) const { return m_rings.at(std::size_t(kind)); }
    QLabel* osVersionLabel() const { return m_osVersion; }
    QLabel* machineLabel() const { return m_machine; }
    SymbolIconView* machineSymbol() const { return m_machineSymbol; }
    QLabel* ramSizeLabel() const { return m_ramSize; }
    QLabel* diskSizeLabel() const { return m_diskSize; }

    // A share as a whole percentage, halves away from zero: "38%" for 0.375.
    static QString percentText(double fraction);

protected:
    void refreshColors() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFigures(bool animated);
    void elideMachineTexts();

    const SharedSystemStats& m_stats;
    SymbolIconView* m_machineSymbol = nullptr;
    QLabel* m_osVersion = nullptr;
    QLabel* m_machine = nullptr;
    std::array<StatRing*, 3> m_rings{};
    FigureLabel* m_ramSize = nullptr;
    FigureLabel* m_diskSize = nullptr;
};

} // namespace vantile
