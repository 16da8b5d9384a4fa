/*
 * Lays out the statistics card once and afterwards changes just its contents. The constructor
 * builds the machine row, the rings and the size labels, then connects to the shared sampler,
 * whose signal makes showFigures() read the figures again. Colours and the cutting of long machine
 * texts take their own paths, refreshColors() and elideMachineTexts(), so a new sample touches
 * neither. The card keeps a reference to the sampler and reads it at every signal, so the sampler
 * has to outlive the card.
 */
#include "widgets/SystemStatsWidget.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/SystemStats.h"
#include "theme/AppTheme.h"
#include "widgets/FigureLabel.h"
#include "widgets/FiguresWatch.h"
#include "widgets/StatRing.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// The three rings side by side, centred: 16 pt apart where the card is wide
// enough, closer where it is not (the sidebar's card is narrow).
class RingRow final : public QWidget {
public:
    RingRow(const std::array<StatRing*, 3>& rings, QWidget* parent)
        : QWidget(parent)
        , m_rings(rings)
    {
        // The rings arrive without a parent; from here on the row owns them. No layout manages
        // them, so resizeEvent() has to place them.
        for (StatRing* ring : m_rings)
            ring->setParent(this);
        // The width is left to the card, so the row can be squeezed below its hint, while the
        // height stays at that of the tallest ring.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        int width = 2 * SystemStatsWidget::kRingSpacing;
        int height = 0;
        for (const StatRing* ring : m_rings) {
            width += ring->sizeHint().width();
            height = std::max(height, ring->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        int rings = 0;
        for (const StatRing* ring : m_rings)
            rings += ring->sizeHint().width();
        // Two gaps share the width the rings leave over. With rings of 150 in all, a row of 170
        // gives gaps of 10 and starts at 0; a row of 200 would give 25, is held to 16, and starts
        // at 9. In a row of 140 the gap is 0 and x is -5, so the overflow is split between both
        // edges.
        const int spacing = std::clamp((width() - rings) / 2, 0, SystemStatsWidget::kRingSpacing);
        int x = (width() - rings - 2 * spacing) / 2;
        for (StatRing* ring : m_rings) {
            const QSize size = ring->sizeHint();
            ring->setGeometry(x, 0, size.width(), size.height());
            x += size.width() + spacing;
        }
    }

private:
    std::array<StatRing*, 3> m_rings;
};

QLabel* makeLabel(double points, FontWeight weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without this QLabel guesses the format, and a machine name that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(points, weight));
    return label;
}

FigureLabel* makeFigureLabel(QWidget* parent)
{
    auto* label = new FigureLabel(parent);
    label->setFont(Fonts::system(8, FontWeight::Regular));
    return label;
}

// A tooltip set anew tells the widget and the accessibility tree again.
void setToolTipIfChanged(QWidget* widget, const QString& toolTip)
{
    if (widget->toolTip() != toolTip)
        widget->setToolTip(toolTip);
}

} // namespace

SystemStatsWidget::SystemStatsWidget(const SharedSystemStats& stats, std::function<void()> onDismiss, QWidget* parent)
    : SidebarWidgetCard(WidgetType::systemStats, std::move(onDismiss), parent)
    , m_stats(stats)
{
    setObjectName(QStringLiteral("SystemStatsWidget"));
    setHeader("chart.bar", QStringLiteral("SYSTEM"));
    setDismissLook(CardDismissButton::Look::HoverSquare, QStringLiteral("Hide system stats"),
                   QStringLiteral("Dismiss system stats"));
    setRowSpacing(12);

    // The machine: its symbol, the system's version above the machine's name.
    auto* machineRow = new QHBoxLayout;
    machineRow->setContentsMargins(0, 0, 0, 4);
    machineRow->setSpacing(10);
    const QString machineName = text(m_stats.machineName());
    m_machineSymbol = new SymbolIconView(SymbolIcon::named("laptopcomputer"), 22, toQColor(AppTheme::textSecondary()),
                                         FontWeight::Regular, this);
    m_machineSymbol->setToolTip(plainToolTip(machineName));
    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    m_osVersion = makeLabel(12, FontWeight::Medium, this);
    m_osVersion->setObjectName(QStringLiteral("osVersion"));
    // The accessible name also stores the uncut text: elideMachineTexts() reads it back from here,
    // so it must be set before the first cut at the end of the constructor.
    m_osVersion->setAccessibleName(text(m_stats.osVersionString()));
    m_machine = makeLabel(10, FontWeight::Regular, this);
    m_machine->setObjectName(QStringLiteral("machineName"));
    m_machine->setAccessibleName(machineName);
    for (QLabel* label : {m_osVersion, m_machine}) {
        // Long DMI names are cut at the card's edge; the symbol's tooltip and
        // the accessible name keep them whole.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(label);
    }
    machineRow->addWidget(m_machineSymbol, 0, Qt::AlignVCenter);
    machineRow->addLayout(names, 1);
    rows()->addLayout(machineRow);

    // ring() indexes this array by the kind's numeric value, so the order here has to follow the
    // enum. The rings have no parent until RingRow adopts them.
    m_rings = {new StatRing(StatRingKind::cpu, QStringLiteral("CPU")),
               new StatRing(StatRingKind::ram, QStringLiteral("RAM")),
               new StatRing(StatRingKind::disk, QStringLiteral("DISK"))};
    rows()->addWidget(new RingRow(m_rings, this));

    auto* sizes = new QHBoxLayout;
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(0);
    m_ramSize = makeFigureLabel(this);
    m_ramSize->setObjectName(QStringLiteral("ramSize"));
    m_diskSize = makeFigureLabel(this);
    m_diskSize->setObjectName(QStringLiteral("diskSize"));
    sizes->addWidget(m_ramSize);
    sizes->addStretch(1);
    sizes->addWidget(m_diskSize);
    rows()->addLayout(sizes);

    // Once a sample: its changes land in one picture.
    connect(&m_stats, &SharedSystemStats::figuresChanged, this, [this] { showFigures(true); });

    // The sampler ticks while some card or strip shows its figures.
    new FiguresWatch(m_stats, this);

    // The labels have no text until this first cut, and a later resize cuts them again for their
    // new width. The first figures are set without animation, as there is no earlier value to move
    // from.
    elideMachineTexts();
    showFigures(false);
    refreshColors();
}

QString SystemStatsWidget::percentText(double fraction)
{
    // std::lround takes halves away from zero.
    const double percent = fraction * 100;
    // A NaN or infinite share shows as "0%". The clamp comes before the rounding because
    // std::lround has no defined result for a value that does not fit a long, and 1e9 fits even a
    // 32-bit one. Shares above 1 are not capped at 100: 1.25 gives "125%".
    return QString::number(std::isfinite(percent) ? std::lround(std::clamp(percent, -1e9, 1e9)) : 0) + QLatin1Char('%');
}

void SystemStatsWidget::showFigures(bool animated)
{
    const int cpu = m_stats.cpuPercent();
    StatRing* cpuRing = ring(StatRingKind::cpu);
    cpuRing->setValue(QString::number(cpu) + QLatin1Char('%'));
    // The CPU figure is a whole percentage, so 37 becomes a progress of 0.37; memory and disk come
    // as fractions already and are passed on unchanged.
    cpuRing->setProgress(cpu / 100.0, animated);
    setToolTipIfChanged(cpuRing, plainToolTip(QStringLiteral("CPU: %1%").arg(cpu)));

    const QString ramLabel = text(m_stats.ramLabel());
    StatRing* ramRing = ring(StatRingKind::ram);
    ramRing->setValue(percentText(m_stats.ramFraction()));
    ramRing->setProgress(m_stats.ramFraction(), animated);
    setToolTipIfChanged(ramRing, plainToolTip(QStringLiteral("RAM: ") + ramLabel));

    const QString diskLabel = text(m_stats.diskLabel());
    StatRing* diskRing = ring(StatRingKind::disk);
    diskRing->setValue(percentText(m_stats.diskFraction()));
    diskRing->setProgress(m_stats.diskFraction(), animated);
    setToolTipIfChanged(diskRing, plainToolTip(QStringLiteral("Disk: ") + diskLabel));

    m_ramSize->setFigure(ramLabel);
    // The size labels borrow the tooltips of their rings, so the rings' tooltips must be brought
    // up to date first.
    setToolTipIfChanged(m_ramSize, ramRing->toolTip());
    m_diskSize->setFigure(diskLabel);
    setToolTipIfChanged(m_diskSize, diskRing->toolTip());
}

void SystemStatsWidget::refreshColors()
{
    m_machineSymbol->setColor(toQColor(AppTheme::textSecondary()));
    setTextColor(m_osVersion, toQColor(AppTheme::textPrimary()));
    const QColor muted = toQColor(AppTheme::textMuted());
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QLabel* label : {m_machine, static_cast<QLabel*>(m_ramSize), static_cast<QLabel*>(m_diskSize)})
        setTextColor(label, muted);
    // The rings and the sizes paint the card's colour themselves: an arc's
    // frame or a new size then repaints the ring or the label alone.
    for (StatRing* ring : m_rings)
        ring->setBackdrop(backgroundColor());
    m_ramSize->setBackdrop(backgroundColor());
    m_diskSize->setBackdrop(backgroundColor());
}

void SystemStatsWidget::resizeEvent(QResizeEvent* event)
{
    SidebarWidgetCard::resizeEvent(event);
    // Comes after the base class has handled the resize, because the cut depends on the labels'
    // current widths.
    elideMachineTexts();
}

void SystemStatsWidget::elideMachineTexts()
{
    for (QLabel* label : {m_osVersion, m_machine}) {
        const qreal width = label->width() > 0 ? label->width() : 200;
        // Cuts from the full name, not from the text on show, so a card that grows again gets its
        // letters back. The labels ignore their hinted width, so the new text does not ask the
        // layout for another one.
        label->setText(elideTail(label->accessibleName(), label->font(), width));
    }
}

} // namespace vantile
