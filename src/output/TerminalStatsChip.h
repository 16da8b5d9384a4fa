#pragma once

#include "platform/qt/SystemStats.h"

#include <QColor>
#include <QObject>
#include <QString>


class QBoxLayout;
class QLabel;
class QWidget;

namespace vantile {

class FigureLabel;
class SymbolIconView;

// The pane's live CPU and memory reading at the end of its status strip:
// three widgets (the CPU group, a "·" separator, the memory group) that the
// strip's own horizontal layout places. Texts change only when the statistics
// publish a changed value.
class TerminalStatsChip final : public QObject {
    Q_OBJECT
public:
    // The widgets are made as children of `parent` (the strip).
    TerminalStatsChip(SharedSystemStats& stats, QWidget* parent);

    QWidget* cpuGroup() const { return m_cpuGroup; }
    QWidget* separator() const { return m_separator; }
    QWidget* memoryGroup() const { return m_memoryGroup; }
    // Appends the three widgets to the strip's layout, in order.
    void addTo(QBoxLayout* layout) const;

    QString cpuText() const;
    QColor cpuColor() const;
    QString memoryText() const;
    // Times a value text was set after being built (tests: no change, no rebuild).
    int rebuildCount() const { return m_rebuilds; }

    // "63%": the integer as published.
    static QString percentText(int cpuPercent);
    // Red above 70, yellow above 40, else muted text.
    static QColor percentColor(int cpuPercent);

    // Reads the palette again (appearance, contrast).
    void refreshColors();
    // The strip's opaque colour under the figures, or none: see
    // FigureLabel::setBackdrop.
    void setBackdrop(const QColor& color);

private:
    void updateCpu();
    void updateMemory();

    SharedSystemStats& m_stats;
    QWidget* m_cpuGroup = nullptr;
    QWidget* m_separator = nullptr;
    QWidget* m_memoryGroup = nullptr;
    SymbolIconView* m_cpuSymbol = nullptr;
    SymbolIconView* m_memorySymbol = nullptr;
    FigureLabel* m_cpuLabel = nullptr;
    FigureLabel* m_memoryLabel = nullptr;
    int m_cpuPercent = -1;
    int m_rebuilds = 0;
};

} // namespace vantile
