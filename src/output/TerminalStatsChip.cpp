/*
 * Shows CPU and memory figures as two groups of symbol and text with a dot between them. The
 * constructor builds the widgets under the strip, fills them once by direct calls, then connects
 * the statistics' change signals to updateCpu and updateMemory, which touch a label only when its
 * content differs. Colours are applied when built, when refreshColors is called, and when the CPU
 * figure crosses into another band.
 */
#include "output/TerminalStatsChip.h"

#include "platform/qt/SystemStats.h"
#include "output/ViewColors.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "widgets/FigureLabel.h"
#include "widgets/FiguresWatch.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

namespace vantile {

namespace {

constexpr double kSymbolPoints = 8;
constexpr double kTextPoints = 9;

FigureLabel* valueLabel(QWidget* parent)
{
    auto* label = new FigureLabel(parent);
    label->setFont(Fonts::system(kTextPoints, FontWeight::Medium));
    return label;
}

// Symbol and label move into a new box, so one widget carries the tooltip and showing, hiding or
// deleting it takes both along.
QWidget* group(QWidget* parent, SymbolIconView* symbol, QLabel* label, const QString& toolTip)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    symbol->setParent(box);
    label->setParent(box);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    box->setToolTip(plainToolTip(toolTip));
    box->setFont(Fonts::system(kTextPoints));
    return box;
}

} // namespace

TerminalStatsChip::TerminalStatsChip(SharedSystemStats& stats, QWidget* parent)
    : QObject(parent)
    , m_stats(stats)
{
    const QColor muted = ViewColors::textMuted();
    m_cpuSymbol = new SymbolIconView(SymbolIcon::named("cpu"), kSymbolPoints, muted);
    m_cpuLabel = valueLabel(parent);
    m_cpuGroup = group(parent, m_cpuSymbol, m_cpuLabel, QStringLiteral("CPU usage"));

    auto* dot = new QLabel(parent);
    setPlainLabelText(dot, QStringLiteral("\u00B7"));
    dot->setFont(Fonts::system(kTextPoints));
    m_separator = dot;

    m_memorySymbol = new SymbolIconView(SymbolIcon::named("memorychip"), kSymbolPoints, muted);
    m_memoryLabel = valueLabel(parent);
    m_memoryGroup = group(parent, m_memorySymbol, m_memoryLabel, QStringLiteral("Memory usage"));

    // While m_cpuPercent is still -1 this skips the CPU label; updateCpu colours it with the first
    // reading that differs from -1.
    refreshColors();
    updateCpu();
    updateMemory();
    // The fill just above belongs to building, so the count starts again from zero.
    m_rebuilds = 0;

    // The sampler ticks while some card or strip shows its figures.
    new FiguresWatch(stats, m_cpuGroup);
    connect(&stats, &SharedSystemStats::cpuPercentChanged, this, &TerminalStatsChip::updateCpu);
    // Either signal reads the whole label again; a second one that yields the same text is dropped
    // in updateMemory.
    connect(&stats, &SharedSystemStats::ramUsedGBChanged, this, &TerminalStatsChip::updateMemory);
    connect(&stats, &SharedSystemStats::ramTotalGBChanged, this, &TerminalStatsChip::updateMemory);
}

void TerminalStatsChip::addTo(QBoxLayout* layout) const
{
    layout->addWidget(m_cpuGroup, 0, Qt::AlignVCenter);
    layout->addWidget(m_separator, 0, Qt::AlignVCenter);
    layout->addWidget(m_memoryGroup, 0, Qt::AlignVCenter);
}

QString TerminalStatsChip::percentText(int cpuPercent)
{
    return QString::number(cpuPercent) + QLatin1Char('%');
}

QColor TerminalStatsChip::percentColor(int cpuPercent)
{
    // Both bounds are exclusive: 71 is red, 70 still yellow, 41 yellow and 40 still muted.
    if (cpuPercent > 70)
        return toQColor(AppTheme::ansiRed);
    if (cpuPercent > 40)
        return toQColor(AppTheme::ansiYellow);
    return ViewColors::textMuted();
}

QString TerminalStatsChip::cpuText() const
{
    return m_cpuLabel->text();
}

QColor TerminalStatsChip::cpuColor() const
{
    return m_cpuLabel->palette().color(QPalette::WindowText);
}

QString TerminalStatsChip::memoryText() const
{
    return m_memoryLabel->text();
}

void TerminalStatsChip::refreshColors()
{
    const QColor muted = ViewColors::textMuted();
    m_cpuSymbol->setColor(muted);
    m_memorySymbol->setColor(muted);
    setTextColor(m_memoryLabel, muted);
    QColor faint = muted;
    // Scales the muted colour's own opacity, so an alpha of 0.8 becomes 0.4.
    faint.setAlphaF(muted.alphaF() * 0.5f);
    // The cast holds because the constructor stores a QLabel in m_separator; a different widget
    // there would need this line changed.
    setTextColor(static_cast<QLabel*>(m_separator), faint);
    if (m_cpuPercent >= 0)
        setTextColor(m_cpuLabel, percentColor(m_cpuPercent));
}

void TerminalStatsChip::setBackdrop(const QColor& color)
{
    m_cpuLabel->setBackdrop(color);
    m_memoryLabel->setBackdrop(color);
}

void TerminalStatsChip::updateCpu()
{
    const int percent = m_stats.cpuPercent();
    if (percent == m_cpuPercent)
        return;
    // A palette set anew resolves the widget's palette again at every sample;
    // the colour changes only between its three bands.
    const bool recolour = m_cpuPercent < 0 || percentColor(percent) != percentColor(m_cpuPercent);
    // Stored only after the comparison above, which needs the previous value: 38 to 45 recolours,
    // 45 to 60 does not.
    m_cpuPercent = percent;
    m_cpuLabel->setFigure(percentText(percent));
    if (recolour)
        setTextColor(m_cpuLabel, percentColor(percent));
    ++m_rebuilds;
}

void TerminalStatsChip::updateMemory()
{
    // Compared as finished text, so a change that formats the same leaves both the label and the
    // count alone.
    const QString text = QString::fromStdString(m_stats.ramLabel());
    if (text == m_memoryLabel->text())
        return;
    m_memoryLabel->setFigure(text);
    ++m_rebuilds;
}

} // namespace vantile
