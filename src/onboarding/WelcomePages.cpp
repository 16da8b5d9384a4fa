/*
 * Builds the widget tree of one tour page at a time. build() picks a page function by index, and
 * that function stacks pieces from small factories: each widget factory takes a parent, creates
 * its widget under it and returns it already laid out. The three feature pages start from
 * featurePage() and append their own parts to the layout it leaves on the page. Colours are worked
 * out during the build and kept by the widgets, so a change of theme or shortcut needs a new page;
 * LogoView differs and asks for the accent at each paint.
 */
#include "onboarding/WelcomePages.h"

#include "model/QtColor.h"
#include "model/ShortcutConfig.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/DotView.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

constexpr double kDescriptionPoints = 13;
constexpr int kDescriptionWidth = 540;
constexpr int kWideDescriptionWidth = 560;
// With the 6 pixel gap between its two columns, each cell gets (236 - 6) / 2 = 115.
constexpr int kGridMockWidth = 236;
constexpr int kPaneMockWidth = 320;
// Two callout columns share this with a gap of 16 between them: (600 - 16) / 2 = 292 each.
constexpr int kCalloutRowWidth = 600;

QColor faded(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor faded(Color color, double alpha)
{
    return faded(toQColor(color), alpha);
}

// A rounded plate with an optional hairline outline, the ground of every
// card, chip and drawing on the pages.
class Plate final : public QWidget {
public:
    // Without a stroke the plate is drawn with no pen at all. The size is left to the caller, by a
    // fixed size or by the layout put on the plate.
    Plate(QColor fill, std::optional<QColor> stroke, double radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_stroke(stroke)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_fill);
        painter.setPen(m_stroke ? QPen(*m_stroke, 1) : Qt::NoPen);
        // A pen 1 wide is centred on its path, so the box is drawn in by half of it to keep the
        // whole line inside the widget. For a 60 × 60 tile the path runs from 0.5 to 59.5 and the
        // line covers 0 to 60; on the bare rect half of the line would be cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    QColor m_fill;
    std::optional<QColor> m_stroke;
    double m_radius;
};

// The logo of the first page: a faint ring, a tinted disc and the terminal.
class LogoView final : public QWidget {
public:
    explicit LogoView(QWidget* parent)
        : QWidget(parent)
    {
        // paintEvent() counts on this size: its radii and the symbol's box are fixed numbers, and
        // only the centre is taken from the rect.
        setFixedSize(96, 96);
        setAccessibleName(QStringLiteral("terminal.fill"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = currentAccentColor();
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(QPen(faded(accent, 0.25), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The radius is half of 96 less half of the 1.5 pen, so the outer edge of the ring touches
        // the widget's edge and is not clipped.
        painter.drawEllipse(centre, 48 - 0.75, 48 - 0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(accent, 0.12));
        painter.drawEllipse(centre, 40, 40);
        SymbolIcon::named("terminal.fill")
            .paint(painter, QRectF(centre.x() - 16, centre.y() - 16, 32, 32), accent, FontWeight::Semibold);
    }
};

// The shared maker of the texts on the pages. The label belongs to `parent` at first, and to the
// widget whose layout it is later added to. With no `name` the object name stays empty.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, const char* name = nullptr)
{
    auto* result = new QLabel(parent);
    setPlainLabelText(result, text);
    result->setFont(font);
    setTextColor(result, color);
    if (name)
        result->setObjectName(QLatin1String(name));
    return result;
}

// Centred lines, wrapped within `maxWidth`.
QLabel* description(const QString& text, int maxWidth, QWidget* parent)
{
    const QFont font = Fonts::system(kDescriptionPoints);
    auto* result = label(text, font, toQColor(AppTheme::textMuted()), parent, "pageDescription");
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // A wrapping QLabel picks its own preferred width, often narrower than the room it has, so the
    // width is fixed here. A text 300.4 wide gets 301 + 2 = 303 and stays on one line, the 2 being
    // spare room against rounding; one 900 wide with a limit of 540 gets 540 and wraps.
    result->setFixedWidth(std::min(maxWidth, int(std::ceil(natural)) + 2));
    return result;
}

// Installs the layout on `owner`, which must not have one yet, since Qt refuses a second. Margins
// are cleared because a top-level layout otherwise takes them from the style.
QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Comes back with no parent: the caller has to hand it on with setLayout() or addLayout(), which
// takes ownership. Until then it cannot give its widgets a parent, so they are created with an
// explicit one.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Rows keep their own width and share a left edge, so the check marks line up; the callers then
// centre the list as one block.
QWidget* bullets(const QStringList& lines, QWidget* parent)
{
    auto* list = new QWidget(parent);
    auto* layout = column(list, 10);
    for (const QString& line : lines)
        layout->addWidget(new BulletRow(line, list), 0, Qt::AlignLeft);
    return list;
}

QWidget* symbolView(const char* name, double points, const QColor& color, QWidget* parent)
{
    return new SymbolIconView(SymbolIcon::named(name), points, color, FontWeight::Semibold, parent);
}

// Icon tile, title and subtitle of a feature page.
QWidget* pageHeader(const char* symbol, const QColor& color, const QString& title, const QString& subtitle,
                    QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = column(header, 14);
    auto* tile = new Plate(faded(color, 0.12), std::nullopt, 14, header);
    tile->setFixedSize(60, 60);
    auto* tileLayout = column(tile, 0);
    tileLayout->addWidget(symbolView(symbol, 24, color, tile), 0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    // The two texts get a widget of their own so that they sit 6 apart while the tile keeps 14
    // from them. Only the layout is held; parentWidget() below gives the widget back. The labels
    // are created under `header`, and adding them to this layout moves them to that inner widget.
    auto* texts = column(new QWidget(header), 6);
    texts->addWidget(
        label(title, Fonts::system(24, FontWeight::Bold), toQColor(AppTheme::textPrimary()), header, "pageTitle"), 0,
        Qt::AlignHCenter);
    texts->addWidget(label(subtitle, Fonts::system(14, FontWeight::Medium), toQColor(AppTheme::textSecondary()), header,
                           "pageSubtitle"),
                     0, Qt::AlignHCenter);
    layout->addWidget(texts->parentWidget(), 0, Qt::AlignHCenter);
    return header;
}

// Only the height is fixed; the width comes from the stretch the caller gives. A filled cell
// carries the accent in its ground and its prompt, the others use muted theme colours.
QWidget* mockCell(bool filled, QWidget* parent)
{
    const QColor accent = currentAccentColor();
    auto* cell = new Plate(filled ? faded(accent, 0.16) : faded(AppTheme::cardBackground(), 0.4),
                           faded(AppTheme::border(), 0.6), 6, parent);
    cell->setFixedHeight(52);
    auto* layout = column(cell, 0);
    layout->addWidget(label(filled ? QStringLiteral("➜ ~") : QStringLiteral("$"),
                            Fonts::system(10, FontWeight::Regular, FontDesign::Monospaced),
                            filled ? accent : toQColor(AppTheme::textMuted()), cell),
                      0, Qt::AlignCenter);
    return cell;
}

// A 2 × 2 grid with the top-left pane active.
QWidget* gridMock(QWidget* parent)
{
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("gridMock"));
    grid->setFixedWidth(kGridMockWidth);
    auto* layout = column(grid, 6);
    // Equal stretch splits each row evenly, and only the cell at row 0, column 0 is filled. The
    // grid comes out 52 + 6 + 52 = 110 high.
    for (int r = 0; r < 2; ++r) {
        auto* cells = row(6);
        for (int c = 0; c < 2; ++c)
            cells->addWidget(mockCell(r == 0 && c == 0, grid), 1);
        layout->addLayout(cells);
    }
    return grid;
}

// A terminal pane: its title bar, a rule and two lines of output.
QWidget* paneMock(QWidget* parent)
{
    const QColor muted = toQColor(AppTheme::textMuted());
    auto* pane = new Plate(faded(AppTheme::cardBackground(), 0.4), faded(AppTheme::border(), 0.6), 8, parent);
    pane->setObjectName(QStringLiteral("paneMock"));
    pane->setFixedWidth(kPaneMockWidth);
    // No margins and no spacing here, so that the rule runs the full width of the pane; the title
    // bar and the output bring their own margins instead.
    auto* layout = column(pane, 0);
    auto* titleBar = row(6);
    titleBar->setContentsMargins(10, 7, 10, 7);
    for (const QColor& color : {toQColor(AppTheme::ansiRed), toQColor(AppTheme::ansiYellow), currentAccentColor()}) {
        auto* dot = new DotView(6, pane);
        dot->setColor(color);
        titleBar->addWidget(dot);
    }
    titleBar->addWidget(label(QStringLiteral("zsh — Local"), Fonts::system(9, FontWeight::Medium), muted, pane));
    titleBar->addStretch(1);
    layout->addLayout(titleBar);
    auto* rule = new QWidget(pane);
    rule->setFixedHeight(1);
    // A plain child QWidget lets its parent show through. With this flag Qt fills it with the
    // palette's Window colour, so both the flag and the palette are needed for the line to be
    // seen.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, faded(AppTheme::border(), 0.4));
    rule->setPalette(palette);
    layout->addWidget(rule);
    auto* output = column(new QWidget(pane), 4);
    output->setContentsMargins(10, 10, 10, 10);
    const QFont mono = Fonts::system(10, FontWeight::Regular, FontDesign::Monospaced);
    output->addWidget(label(QStringLiteral("user@workstation ~ % npm run dev"), mono, toQColor(AppTheme::textPrimary()),
                            pane, "promptLine"));
    // A development server on the loopback address, as a local one listens.
    output->addWidget(
        label(QStringLiteral("▲ Ready on http://127.0.0.1:8080"), mono, currentAccentColor(), pane, "serverLine"));
    layout->addWidget(output->parentWidget());
    return pane;
}

QWidget* calloutColumn(const QString& title, const char* symbol, const QColor& color, const QStringList& items,
                       QWidget* parent)
{
    auto* plate = new Plate(faded(AppTheme::cardBackground(), 0.35), faded(AppTheme::border(), 0.5), 12, parent);
    plate->setObjectName(QStringLiteral("calloutColumn"));
    auto* layout = column(plate, 10);
    layout->setContentsMargins(14, 14, 14, 14);
    auto* header = row(8);
    header->addWidget(symbolView(symbol, 12, color, plate));
    header->addWidget(label(title, Fonts::system(12, FontWeight::Semibold), toQColor(AppTheme::textPrimary()), plate));
    header->addStretch(1);
    layout->addLayout(header);
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    for (const QString& item : items) {
        auto* line = row(7);
        auto* dot = new DotView(4, plate);
        dot->setColor(faded(color, 0.8));
        line->addWidget(dot);
        line->addWidget(label(item, Fonts::system(11), toQColor(AppTheme::textMuted()), plate));
        line->addStretch(1);
        list->addLayout(line);
    }
    layout->addLayout(list);
    // If the plate is given more height than it needs, the extra goes below the items instead of
    // between them.
    layout->addStretch(1);
    return plate;
}

QWidget* shortcutChip(const WelcomePages::Chip& chip, QWidget* parent)
{
    auto* plate = new Plate(faded(AppTheme::cardBackground(), 0.35), faded(AppTheme::border(), 0.5), 9, parent);
    plate->setObjectName(QStringLiteral("shortcutChip"));
    // The chip shows its label and keys as two separate texts; this joins them into one name, with
    // a space between, for assistive tools.
    plate->setAccessibleName(chip.label + QLatin1Char(' ') + chip.keys);
    auto* layout = row(7);
    plate->setLayout(layout);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(label(chip.label, Fonts::system(10.5), toQColor(AppTheme::textMuted()), plate));
    auto* keys = new Plate(faded(currentAccentColor(), 0.12), std::nullopt, 5, plate);
    auto* keysLayout = row(0);
    keys->setLayout(keysLayout);
    keysLayout->setContentsMargins(6, 3, 6, 3);
    keysLayout->addWidget(label(chip.keys, Fonts::system(10, FontWeight::Semibold, FontDesign::Monospaced),
                                currentAccentColor(), keys, "chipKeys"));
    layout->addWidget(keys);
    return plate;
}

QWidget* introductionPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = column(page, 26);
    layout->addWidget(new LogoView(page), 0, Qt::AlignHCenter);
    auto* names = column(new QWidget(page), 12);
    QFont nameFont = Fonts::system(30, FontWeight::Bold);
    // Absolute spacing adds half a pixel between letters; under percentage spacing 0.5 would
    // squeeze them to almost nothing.
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    names->addWidget(label(QStringLiteral("Vantile"), nameFont, toQColor(AppTheme::textPrimary()), page, "pageTitle"),
                     0, Qt::AlignHCenter);
    names->addWidget(label(QStringLiteral("Several real shells in a single window."),
                           Fonts::system(15, FontWeight::Medium), toQColor(AppTheme::textSecondary()), page,
                           "pageSubtitle"),
                     0, Qt::AlignHCenter);
    layout->addWidget(names->parentWidget(), 0, Qt::AlignHCenter);
    layout->addWidget(description(QStringLiteral("A Linux terminal multiplexer: split your workspace into flexible "
                                                 "layouts, run live shell sessions side by side, and keep stats, "
                                                 "notes and shortcuts within reach."),
                                  kDescriptionWidth, page),
                      0, Qt::AlignHCenter);
    layout->addWidget(bullets({QStringLiteral("Real PTY shells — zsh, bash or fish"),
                               QStringLiteral("Flexible layouts with draggable dividers"),
                               QStringLiteral("Widgets and shortcuts in the sidebar")},
                              page),
                      0, Qt::AlignHCenter);
    return page;
}

// What a feature page shows above its list: the icon tile, title, subtitle
// and description.
struct Feature {
    const char* symbol;
    QColor color;
    QString title;
    QString subtitle;
    QString description;
    int descriptionWidth;
};

// Leaves a QVBoxLayout on the page with the header and description in it. The callers rely on that
// type and append to it, so what they add comes out below the description.
QWidget* featurePage(const Feature& feature, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = column(page, 22);
    layout->addWidget(pageHeader(feature.symbol, feature.color, feature.title, feature.subtitle, page), 0,
                      Qt::AlignHCenter);
    layout->addWidget(description(feature.description, feature.descriptionWidth, page), 0, Qt::AlignHCenter);
    return page;
}

// A feature page with three bullets and a drawing under them.
QWidget* drawnFeaturePage(const Feature& feature, const QStringList& lines, QWidget* (*drawing)(QWidget*),
                          QWidget* parent)
{
    QWidget* page = featurePage(feature, parent);
    // layout() returns the base type. The cast holds because featurePage() gets its layout from
    // column(); with another kind of layout there it would be undefined behaviour, and nothing
    // here would notice.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(bullets(lines, page), 0, Qt::AlignHCenter);
    layout->addWidget(drawing(page), 0, Qt::AlignHCenter);
    return page;
}

QWidget* layoutsPage(QWidget* parent)
{
    // The braces fill Feature in the order of its fields: symbol, colour, title, subtitle,
    // description, width. Three neighbouring fields are strings, so a swapped pair would still
    // compile.
    return drawnFeaturePage({"square.split.2x2", currentAccentColor(), QStringLiteral("Layouts"),
                             QStringLiteral("Split your window into terminal panes."),
                             QStringLiteral("Pick a preset or build a custom N×M grid. Drag the dividers between "
                                            "panes to resize them, and fine-tune custom grids with the steppers "
                                            "in the sidebar."),
                             kDescriptionWidth},
                            {QStringLiteral("2 Columns · 2 Rows · 3 Columns · Grid 4"),
                             QStringLiteral("Custom rows × columns from the sidebar"),
                             QStringLiteral("Drag any divider to resize a pane")},
                            gridMock, parent);
}

QWidget* terminalsPage(QWidget* parent)
{
    return drawnFeaturePage({"terminal.fill", toQColor(AppTheme::ansiCyan), QStringLiteral("Terminals"),
                             QStringLiteral("Every pane is a live shell."),
                             QStringLiteral("Each pane runs a real PTY session, so your tools, colours and "
                                            "full-screen apps work exactly as in any other terminal. Copy, paste, "
                                            "rename and collapse panes as you work."),
                             kDescriptionWidth},
                            {QStringLiteral("Live sessions with full ANSI colour"),
                             QStringLiteral("⌘F to search, ⌘K to clear the pane"),
                             QStringLiteral("Closing a pane cleans up its shell")},
                            paneMock, parent);
}

QWidget* sidebarsPage(const ShortcutConfig& shortcuts, QWidget* parent)
{
    QWidget* page = featurePage({"sidebar.left", toQColor(AppTheme::ansiMagenta),
                                 QStringLiteral("Sidebars & Shortcuts"), QStringLiteral("Everything within reach."),
                                 QStringLiteral("The left sidebar manages your sessions and layouts. The right "
                                                "sidebar hosts widgets you can reorder — and every action has a "
                                                "keyboard shortcut."),
                                 kWideDescriptionWidth},
                                parent);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    auto* callouts = new QWidget(page);
    callouts->setFixedWidth(kCalloutRowWidth);
    auto* calloutRow = row(16);
    callouts->setLayout(calloutRow);
    // Equal stretch gives both columns 292. Aligning to the top lets each keep its own height, so
    // the left one with two items stays shorter than the right one with four.
    calloutRow->addWidget(calloutColumn(QStringLiteral("Left sidebar"), "sidebar.left", currentAccentColor(),
                                        {QStringLiteral("Sessions tree"), QStringLiteral("Layouts & presets")},
                                        callouts),
                          1, Qt::AlignTop);
    calloutRow->addWidget(calloutColumn(QStringLiteral("Right sidebar"), "sidebar.right", toQColor(AppTheme::ansiCyan),
                                        {QStringLiteral("System stats"), QStringLiteral("Notes"),
                                         QStringLiteral("Calendar"), QStringLiteral("Recent commands")},
                                        callouts),
                          1, Qt::AlignTop);
    layout->addWidget(callouts, 0, Qt::AlignHCenter);
    auto* chipRow = new QWidget(page);
    chipRow->setObjectName(QStringLiteral("shortcutChips"));
    auto* chipLayout = row(10);
    chipRow->setLayout(chipLayout);
    // The bindings are copied into the labels as text at this point, so later changes to
    // `shortcuts` do not reach the chips.
    for (const WelcomePages::Chip& chip : WelcomePages::chips(shortcuts))
        chipLayout->addWidget(shortcutChip(chip, chipRow));
    layout->addWidget(chipRow, 0, Qt::AlignHCenter);
    return page;
}

} // namespace

// Uses the same row(), symbolView() and label() as the pages. The text is stored beside the label
// so that text() can return it without asking the label.
BulletRow::BulletRow(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("bulletRow"));
    auto* layout = row(9);
    setLayout(layout);
    layout->addWidget(symbolView("checkmark.circle.fill", 11, currentAccentColor(), this));
    layout->addWidget(label(text, Fonts::system(12), toQColor(AppTheme::textSecondary()), this));
}

namespace WelcomePages {

std::vector<Chip> chips(const ShortcutConfig& shortcuts)
{
    // displayString() yields a std::string, which is read as UTF-8.
    const auto keys = [](const ShortcutBinding& binding) { return QString::fromStdString(binding.displayString()); };
    return {{QStringLiteral("New Tab"), keys(shortcuts.newTab)},
            {QStringLiteral("Toggle Sidebar"), keys(shortcuts.toggleSidebar)},
            {QStringLiteral("Focus Notes"), keys(shortcuts.focusNotes)}};
}

QWidget* build(int page, const ShortcutConfig& shortcuts, QWidget* parent)
{
    // Indexes outside 0 to 3 turn into 3: -1 and 7 both give 3, while 2 stays 2.
    const int shown = page >= 0 && page < kCount ? page : kCount - 1;
    QWidget* content = nullptr;
    switch (shown) {
    case 0: content = introductionPage(parent); break;
    case 1: content = layoutsPage(parent); break;
    case 2: content = terminalsPage(parent); break;
    default: content = sidebarsPage(shortcuts, parent); break;
    }
    // Named after the index in use, not the one asked for, so build(7) returns "welcomePage3".
    content->setObjectName(QStringLiteral("welcomePage%1").arg(shown));
    return content;
}

} // namespace WelcomePages
} // namespace vantile
