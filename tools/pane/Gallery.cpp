/*
 * Shows the registered symbol icons in a grid, with a stats chip and the copied toast below, in a
 * light or dark theme. Colours are read while the widgets are being made, so a change of theme
 * throws the content away and builds it again instead of recolouring it. The A key and the button
 * both go through setLight, which calls rebuild. The theme mode is set on AppTheme itself, so it
 * is not private to this widget.
 */
#include "Gallery.h"

#include "theme/AppTheme.h"
#include "output/CopiedToastView.h"
#include "output/TerminalStatsChip.h"
#include "output/ViewColors.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "widgets/SymbolIcon.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantile {

namespace {

constexpr int kColumns = 9;
constexpr double kSymbolPoints = 22;
constexpr int kCellWidth = 150;

// Without autoFillBackground a child widget would leave its Window colour unpainted and show its
// parent through.
void fill(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The font is set before the text because eliding measures with the label's font. Elided names get
// 142 of a cell's 150 pixels, which leaves room for the cell's margins of 2 on either side.
QLabel* text(const QString& value, double points, const QColor& color, QWidget* parent, bool elide = false)
{
    auto* label = new QLabel(parent);
    label->setFont(Fonts::system(points));
    setPlainLabelText(label, elide ? elideMiddle(value, label->font(), kCellWidth - 8) : value);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

Gallery::Gallery(SharedSystemStats& stats, bool light, QWidget* parent)
    : QWidget(parent)
    , m_stats(stats)
    , m_light(light)
{
    setWindowTitle(QStringLiteral("Vantile Pane"));
    // Installs itself as the layout of this widget and stays through later rebuilds; just the
    // content inside it is exchanged.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// An unchanged mode returns early and spares the rebuild.
void Gallery::setLight(bool light)
{
    if (light == m_light)
        return;
    m_light = light;
    rebuild();
}

void Gallery::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_A) {
        setLight(!m_light);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The mode is set first, since the colours read below depend on it. Deleting the old content also
// deletes its children and takes it out of the layout, so the new one is alone there.
void Gallery::rebuild()
{
    AppTheme::setLightMode(m_light);
    delete m_content;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    fill(m_content, toQColor(AppTheme::windowBackground()));
    const QColor primary = ViewColors::textPrimary();
    const QColor muted = ViewColors::textMuted();

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    header->addWidget(
        text(m_light ? QStringLiteral("Light appearance") : QStringLiteral("Dark appearance"), 13, primary, m_content));
    header->addStretch();
    auto* toggle = new QPushButton(m_light ? QStringLiteral("Dark") : QStringLiteral("Light"), m_content);
    toggle->setToolTip(QStringLiteral("Switch appearance (A)"));
    // Queued because the click ends in rebuild, which deletes this very button; a direct call
    // would destroy it while it is still sending its signal.
    connect(
        toggle, &QPushButton::clicked, this, [this] { setLight(!m_light); }, Qt::QueuedConnection);
    header->addWidget(toggle);
    column->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);
    const QStringList painted = SymbolIcon::paintedNames();
    const QStringList names = SymbolIcon::registeredNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QWidget(m_content);
        cell->setFixedWidth(kCellWidth);
        auto* box = new QVBoxLayout(cell);
        box->setContentsMargins(2, 2, 2, 2);
        box->setSpacing(3);
        // The colour shows where an icon comes from: accent if its name is among the painted ones,
        // otherwise the primary text colour.
        const bool ours = painted.contains(names[i]);
        auto* icon = new SymbolIconView(SymbolIcon::named(names[i]), kSymbolPoints,
                                        ours ? ViewColors::accent() : primary, FontWeight::Regular, cell);
        box->addWidget(icon, 0, Qt::AlignHCenter);
        box->addWidget(text(names[i], 8, muted, cell, true), 0, Qt::AlignHCenter);
        // Fills row by row with nine to a row: the twentieth name has index 19 and lands in row 2,
        // column 1, counted from 0.
        grid->addWidget(cell, i / kColumns, i % kColumns);
    }
    column->addLayout(grid);
    column->addWidget(
        text(QStringLiteral("Accent: painted by our own code; primary text: the icon font"), 9, muted, m_content));

    auto* views = new QHBoxLayout;
    auto* strip = new QWidget(m_content);
    fill(strip, ViewColors::cardBackground());
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(10, 4, 10, 4);
    stripLayout->setSpacing(6);
    stripLayout->addStretch();
    auto* chip = new TerminalStatsChip(m_stats, strip);
    chip->addTo(stripLayout);
    strip->setFixedSize(320, 24);
    views->addWidget(strip, 0, Qt::AlignTop);

    auto* output = new QWidget(m_content);
    fill(output, toQColor(AppTheme::terminalBackground()));
    output->setFixedSize(360, 110);
    auto* toast = new CopiedToastView(output);
    // The toast is not in a layout, so it is sized by hand. Once is enough, because its parent has
    // a fixed size.
    toast->setGeometry(output->rect());
    views->addWidget(output);
    views->addStretch();
    column->addLayout(views);
    // Takes up spare height at the bottom so that the rows above stay together at the top.
    column->addStretch();
}

} // namespace vantile
