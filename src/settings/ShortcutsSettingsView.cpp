/*
 * Builds a page of shortcut cards and keeps it in step with a ShortcutStore. A row's recording, an
 * import or a reset writes to the store; its shortcutConfigChanged signal then calls
 * bindingsChanged, which refills the rows and the conflict banner, so what is shown comes from the
 * store and not from the edit itself. Colours take a second path: the build functions push
 * closures into m_recolors and refreshColors runs them, while painted widgets read theirs at each
 * paint. The build functions must therefore run before the constructor's first bindingsChanged and
 * refreshColors, which use the rows, labels and scroll area made there.
 */
#include "settings/ShortcutsSettingsView.h"
#include "settings/SettingsScrollArea.h"
#include "widgets/SlimScrollBar.h"

#include "settings/SettingsAlerts.h"
#include "settings/SettingsToast.h"
#include "settings/ShortcutRowView.h"

#include "model/QtColor.h"
#include "model/ShortcutStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/AtomicFile.h"
#include "platform/qt/FilePanelPresenter.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "platform/qt/RegularFile.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

// Distance from the view's top edge to the visible body of the toast. syncToast takes the shadow
// margin off it, so the toast widget itself starts higher than this.
constexpr int kToastTopPadding = 8;

// Picks by the mode in force at the call. A label given this colour keeps it until it is set
// again, which is why titles are recoloured through m_recolors.
QColor primaryText()
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary);
}

QColor cardBackground(double opacity)
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground, opacity);
}

// Scales the alpha the colour already has instead of replacing it: a tint at alpha 0.8 with
// opacity 0.5 ends at 0.4. The colour comes by value, so the caller's stays as it was.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Wraps a constant as a function, so that the section table can hold constant tints and the live
// accent in one type. The colour is captured by value and outlives the call.
std::function<QColor()> fixed(Color color)
{
    return [color] { return toQColor(color); };
}

// A rounded card filled and outlined in colours read at each paint.
class RoundedPanel final : public QWidget {
public:
    // Keeps the two functions, not their results, so a change of theme needs only a repaint and no
    // setter.
    RoundedPanel(double radius, std::function<QColor()> fill, std::function<QColor()> outline, QWidget* parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_outline(std::move(outline))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_outline(), 1));
        painter.setBrush(m_fill());
        // A pen of width 1 is centred on its path. Drawn from 0.5 to 99.5 in a panel 100 wide, the
        // outline covers 0 to 100; without the inset its outer half would be cut off at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    double m_radius;
    std::function<QColor()> m_fill;
    std::function<QColor()> m_outline;
};

// A one-point rule, indented from the leading edge.
class Rule final : public QWidget {
public:
    Rule(std::function<QColor()> color, int indent, QWidget* parent)
        : QWidget(parent)
        , m_color(std::move(color))
        , m_indent(indent)
    {
        // The widget has no content to give it a height, so the fixed one keeps a layout from
        // stretching or collapsing it.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Only the left edge moves: an indent of 12 in a card 300 wide fills from 12 to 300.
        painter.fillRect(rect().adjusted(m_indent, 0, 0, 0), m_color());
    }

private:
    std::function<QColor()> m_color;
    int m_indent;
};

// A small bordered button of a symbol and a label; the prominent one is
// filled with its tint.
class FooterButton final : public QAbstractButton {
public:
    // The label goes into the base class's text, which sizeHint and paintEvent read back; the tint
    // stays a function and is asked at each paint.
    FooterButton(const SymbolIcon& symbol, const QString& text, bool prominent, std::function<QColor()> tint,
                 QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_prominent(prominent)
        , m_tint(std::move(tint))
    {
        setText(text);
        setAccessibleName(text);
        // Reached with the Tab key only: a click presses the button without taking the keyboard
        // focus from where it was.
        setFocusPolicy(Qt::TabFocus);
        usePointingHandCursor(this);
    }

    QSize sizeHint() const override
    {
        // Measured with the font set at the time of the call, since the footer changes it after
        // construction. A label 50.2 wide gives 20 + 11 + 5 + 50.2 = 86.2, rounded up to 87 so
        // that the text is not squeezed.
        const QFontMetricsF metrics(font());
        return {int(std::ceil(kPaddingX * 2 + kSymbol + kSpacing + metrics.horizontalAdvance(text()))), 22};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor tint = m_tint();
        // White is used on the filled button, where the tint is the background; on the bordered
        // one the tint itself colours symbol and text.
        QColor label = m_prominent ? QColor(Qt::white) : tint;
        if (m_prominent) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? tint.darker(120) : tint);
        } else {
            painter.setPen(QPen(toQColor(AppTheme::border()), 1));
            // Pressing shows as a faint wash of the tint here and as a darker fill on the
            // prominent button, as there is no other pressed state in this painting.
            painter.setBrush(isDown() ? withOpacity(tint, 0.15) : cardBackground(1.0));
        }
        painter.drawRoundedRect(box, 5, 5);
        const QFontMetricsF metrics(font());
        const double width = kSymbol + kSpacing + metrics.horizontalAdvance(text());
        // Centres symbol and text as one group. In a button 100 wide with text 50 wide the group
        // is 66, so the symbol starts at 17 and the text at 33. The local width hides the method
        // of that name, hence the explicit this.
        const double x = (this->width() - width) / 2;
        m_symbol.paint(painter, QRectF(x, (height() - kSymbol) / 2, kSymbol, kSymbol), label);
        painter.setPen(label);
        painter.setFont(font());
        // The rectangle is as wide as the whole group, more than the text needs, so the
        // left-aligned text is not clipped by rounding.
        painter.drawText(QRectF(x + kSymbol + kSpacing, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr double kPaddingX = 10;
    static constexpr double kSymbol = 11;
    static constexpr double kSpacing = 5;
    SymbolIcon m_symbol;
    bool m_prominent;
    std::function<QColor()> m_tint;
};

// Changes one role in a copy of the label's own palette, leaving the others alone. The colour is
// stored as a value and does not follow the theme; callers set it again from a recolor closure.
void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Sets no colour: the label has the palette's until refreshColors first runs the closure its
// builder registered.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    setPlainLabelText(label, text);
    return label;
}

} // namespace

// The table is built at the first call and lives to the end of the program, so references to its
// sections and items stay valid. An item's id must be unique, as row() returns the first match.
// Its label is a key as well as text: bindingsChanged passes it to clashFor and conflictingLabels,
// so renaming it here alone would break those lookups.
const std::vector<ShortcutsSettingsView::Section>& ShortcutsSettingsView::sections()
{
    static const std::vector<Section> table = {
        {"nav",
         SymbolIcon::named("arrow.triangle.branch"),
         "Navigation & Tabs",
         fixed(AppTheme::ansiCyan),
         {{"newTab", "New Tab", &ShortcutConfig::newTab}, {"closeTab", "Close Tab", &ShortcutConfig::closeTab}}},
        {"paneNav",
         SymbolIcon::named("arrow.left.arrow.right"),
         "Pane Navigation",
         fixed(AppTheme::ansiBlue),
         {{"switchLeft", "Switch Left", &ShortcutConfig::switchLeft},
          {"switchRight", "Switch Right", &ShortcutConfig::switchRight},
          {"moveLeft", "Move Left", &ShortcutConfig::moveLeft},
          {"moveRight", "Move Right", &ShortcutConfig::moveRight},
          {"moveUp", "Move Up", &ShortcutConfig::moveUp},
          {"moveDown", "Move Down", &ShortcutConfig::moveDown},
          {"renameTab", "Rename Tab", &ShortcutConfig::renameTab}}},
        {"terminal",
         SymbolIcon::named("terminal"),
         "Terminal Commands",
         [] { return currentAccentColor(); },
         {{"clearTerminal", "Clear Terminal", &ShortcutConfig::clearTerminal},
          {"clearHistory", "Clear History", &ShortcutConfig::clearHistory}}},
        {"view",
         SymbolIcon::named("eye"),
         "View",
         fixed(AppTheme::ansiMagenta),
         {{"toggleSidebar", "Toggle Sidebar", &ShortcutConfig::toggleSidebar},
          {"focusNotes", "Focus Notes", &ShortcutConfig::focusNotes}}},
        {"notes",
         SymbolIcon::named("note.text"),
         "Notes",
         fixed(AppTheme::ansiYellow),
         {{"saveNoteReturn", "Save Note (Return)", &ShortcutConfig::saveNoteReturn},
          {"saveNoteCmdS", "Save Note (Cmd+S)", &ShortcutConfig::saveNoteCmdS}}},
    };
    return table;
}

ShortcutsSettingsView::ShortcutsSettingsView(ShortcutStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("ShortcutsSettingsView"));
    m_scroll = addSettingsScrollArea(this);

    auto* form = new QWidget(m_scroll);
    form->setObjectName(QStringLiteral("shortcutsForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(8);
    column->addWidget(buildHeader(form));
    column->addWidget(buildBanner(form));
    // Follows the table's order, which thereby sets both the order of the cards and that of
    // m_rows.
    for (const Section& section : sections())
        column->addWidget(buildSection(section, form));
    column->addWidget(buildFooter(form));
    column->addStretch(1);
    // Comes after the form has its layout, which QScrollArea needs to show the widget properly. It
    // also takes ownership of the form and switches its background filling on, so the call that
    // switches it off has to follow.
    m_scroll->setWidget(form);
    // The scroll area fills its widget; the form lies on the window's card.
    form->setAutoFillBackground(false);

    // A child of the view and not of the form, so it does not scroll away with the cards. Being
    // created after the scroll area, it is stacked above it.
    m_toast = new SettingsToast(this);

    connect(&m_store, &ShortcutStore::shortcutConfigChanged, this, &ShortcutsSettingsView::bindingsChanged);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &ShortcutsSettingsView::refreshColors);
    // The signals above report later changes only. These two calls bring in the bindings and
    // colours that hold already; both need everything built before them.
    bindingsChanged();
    refreshColors();
}

ShortcutsSettingsView::~ShortcutsSettingsView() = default;

QWidget* ShortcutsSettingsView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* symbol = new SymbolIconView(SymbolIcon::named("keyboard"), 13, currentAccentColor(), FontWeight::Regular, header);
    auto* title = plainLabel(QStringLiteral("Customize Keyboard Shortcuts"), Fonts::system(13, FontWeight::Semibold),
                             header);
    titleRow->addWidget(symbol);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    stack->addLayout(titleRow);
    auto* caption = plainLabel(
        QStringLiteral("Click any shortcut below to record a new key combination. Press Esc to cancel."),
        Fonts::system(10), header);
    caption->setWordWrap(true);
    // The indent of 21 is the symbol's size of 13 plus the title row's spacing of 8, which puts
    // the caption under the title's first letter.
    caption->setContentsMargins(21, 0, 0, 0);
    stack->addWidget(caption);
    // The captured pointers are children of this view, and the closures are kept in the view too,
    // so none is run after its widgets are gone.
    m_recolors.push_back([symbol, title, caption] {
        symbol->setColor(currentAccentColor());
        setLabelColor(title, primaryText());
        setLabelColor(caption, toQColor(AppTheme::textMuted()));
    });
    return header;
}

QWidget* ShortcutsSettingsView::buildBanner(QWidget* parent)
{
    const auto yellow = [](double opacity) { return toQColor(AppTheme::ansiYellow, opacity); };
    // The two functions hold copies of the yellow lambda, as the panel calls them at paints long
    // after this method has returned.
    m_banner = new RoundedPanel(
        8, [yellow] { return yellow(0.08); }, [yellow] { return yellow(0.25); }, parent);
    m_banner->setObjectName(QStringLiteral("conflictBanner"));
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* symbol = new SymbolIconView(SymbolIcon::named("exclamationmark.triangle.fill"), 12, yellow(1),
                                      FontWeight::Regular, m_banner);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Both labels start empty; bindingsChanged writes them when there is a conflict to show.
    m_bannerTitle = plainLabel({}, Fonts::system(10, FontWeight::Semibold), m_banner);
    m_bannerDetails = plainLabel({}, Fonts::system(9), m_banner);
    texts->addWidget(m_bannerTitle);
    texts->addWidget(m_bannerDetails);
    row->addLayout(texts, 1);
    // The headline's contrast is worked out against what lies behind it: the banner's 8 % yellow
    // blended over an opaque card.
    m_recolors.push_back([this, yellow] {
        setLabelColor(m_bannerDetails, toQColor(AppTheme::textMuted()));
        // The yellow itself is too pale to read on the light card: the
        // headline keeps its hue, only as dark as reading asks.
        setLabelColor(m_bannerTitle, readableOn(yellow(1), blendedOver(yellow(0.08), cardBackground(1.0))));
    });
    // An explicit hide, which showing the page does not undo and which isShowingConflictBanner
    // reads. Only bindingsChanged brings the banner up.
    m_banner->hide();
    return m_banner;
}

QWidget* ShortcutsSettingsView::buildSection(const Section& section, QWidget* parent)
{
    // Copied, so that the closures kept by the card, the rules, the rows and m_recolors do not
    // depend on the section passed in.
    const std::function<QColor()> tint = section.tint;
    auto* card = new RoundedPanel(
        8, [] { return cardBackground(0.55); }, [tint] { return withOpacity(tint(), 0.3); }, parent);
    card->setObjectName(QString::fromLatin1(section.id));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    header->setSpacing(8);
    auto* symbol = new SymbolIconView(section.icon, 12, tint(), FontWeight::Semibold, card);
    symbol->setFixedWidth(16);
    QFont titleFont = Fonts::system(9, FontWeight::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    // Upper-cased for display only; the table's title stays as written.
    auto* title = plainLabel(QString::fromUtf8(section.title).toUpper(), titleFont, card);
    header->addWidget(symbol);
    header->addWidget(title);
    header->addStretch(1);
    stack->addLayout(header);
    stack->addWidget(new Rule([tint] { return withOpacity(tint(), 0.15); }, 0, card));

    for (std::size_t i = 0; i < section.items.size(); ++i) {
        const Item& item = section.items[i];
        // The row reports a new binding and the callback puts it into the one field its item
        // points to, leaving the other bindings alone. The row is not updated here: the store's
        // signal leads back to bindingsChanged, which also finds new clashes in other rows.
        auto* row = new ShortcutRowView(
            QString::fromLatin1(item.id), QString::fromUtf8(item.label), tint,
            [this, field = item.field](const ShortcutBinding& binding) {
                m_store.updateShortcutConfig([&](ShortcutConfig& config) { config.*field = binding; });
            },
            card);
        m_rows.push_back(row);
        stack->addWidget(row);
        // Rules go between rows and not after the last: seven items get six rules, two items get
        // one.
        if (i + 1 < section.items.size())
            stack->addWidget(new Rule([tint] { return withOpacity(tint(), 0.1); }, 12, card));
    }
    m_recolors.push_back([symbol, title, tint] {
        symbol->setColor(tint());
        setLabelColor(title, tint());
    });
    // The card's outside padding.
    auto* holder = new QWidget(parent);
    // The 4 above and below add to the form's spacing of 8, so two neighbouring cards stand 16
    // apart. The object name stays on the card, not on this holder.
    auto* padding = new QVBoxLayout(holder);
    padding->setContentsMargins(0, 4, 0, 4);
    padding->addWidget(card);
    return holder;
}

QWidget* ShortcutsSettingsView::buildFooter(QWidget* parent)
{
    auto* footer = new QWidget(parent);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    // A function and not a colour, so the buttons take the new secondary text colour at the first
    // repaint after a change of theme.
    const auto secondary = [] { return toQColor(AppTheme::textSecondary()); };
    auto* exportButton = new FooterButton(SymbolIcon::named("square.and.arrow.up"), QStringLiteral("Export\u2026"),
                                          false, secondary, footer);
    auto* importButton = new FooterButton(SymbolIcon::named("square.and.arrow.down"), QStringLiteral("Import\u2026"),
                                          false, secondary, footer);
    auto* resetButton = new FooterButton(
        SymbolIcon::named("arrow.counterclockwise"), QStringLiteral("Reset Defaults"), true,
        [] { return toQColor(AppTheme::ansiRed, 0.8); }, footer);
    for (FooterButton* button : {exportButton, importButton, resetButton})
        button->setFont(Fonts::system(10, FontWeight::Medium));
    exportButton->setObjectName(QStringLiteral("exportShortcuts"));
    importButton->setObjectName(QStringLiteral("importShortcuts"));
    resetButton->setObjectName(QStringLiteral("resetShortcuts"));
    // A copy taken at the click: the panel runs its own loop.
    connect(exportButton, &QAbstractButton::clicked, this, [this] { exportShortcuts(m_store.shortcutConfig()); });
    connect(importButton, &QAbstractButton::clicked, this, &ShortcutsSettingsView::importShortcuts);
    connect(resetButton, &QAbstractButton::clicked, this, &ShortcutsSettingsView::confirmReset);
    row->addWidget(exportButton);
    row->addWidget(importButton);
    row->addStretch(1);
    row->addWidget(resetButton);
    // Kept as QAbstractButton, because FooterButton exists only in this file's unnamed namespace
    // and the header cannot name it.
    m_exportButton = exportButton;
    m_importButton = importButton;
    m_resetButton = resetButton;
    return footer;
}

// Searches the rows in order and returns null for an unknown id, which callers have to check.
ShortcutRowView* ShortcutsSettingsView::row(const QString& id) const
{
    for (ShortcutRowView* row : m_rows)
        if (row->id() == id)
            return row;
    return nullptr;
}

void ShortcutsSettingsView::bindingsChanged()
{
    // Each row in place, found by its id: a row that records keeps recording.
    // A clash names every command on the combination, the window's fixed
    // ones too, and the one the combination runs.
    const ShortcutConfig& config = m_store.shortcutConfig();
    // Worked out once for this configuration and used for the rows as well as the banner, so that
    // the two agree on which command runs.
    const ShortcutPrecedence precedence(config);
    for (const Section& section : sections())
        for (const Item& item : section.items)
            if (ShortcutRowView* view = row(QString::fromLatin1(item.id))) {
                const ShortcutBinding& binding = config.*item.field;
                // With a clash the row gets the other commands and the one that runs. Without one
                // it gets only the names bound to the same combination, a list that may be empty.
                if (const auto clash = precedence.clashFor(item.label))
                    view->setBinding(binding, clash->others, runsText(*clash));
                else
                    view->setBinding(binding, config.conflictingLabels(binding, item.label));
            }

    QStringList lines;
    // Puts one action before the others it collides with: "New Tab" with "Close Tab" and "Rename
    // Tab" gives "New Tab × Close Tab, Rename Tab".
    const auto line = [](const std::string& label, const std::vector<std::string>& others) {
        QStringList names;
        for (const std::string& other : others)
            names << QString::fromStdString(other);
        return QString::fromStdString(label) + QStringLiteral(" \u00D7 ") + names.join(QStringLiteral(", "));
    };
    // Appends the outcome after a colon, as in "New Tab × Close Tab: ⌘T runs New Tab". These lines
    // come first, so they are the ones kept when the banner cuts the list. The loop below skips
    // labels that have a clash, which would otherwise be counted twice.
    for (const auto& [label, clash] : precedence.clashes())
        lines << line(label, clash.others) + QStringLiteral(": ") + runsText(clash);
    // Actions bound to one combination that no key types clash by name alone.
    for (const auto& [label, others] : config.allConflicts())
        if (!others.empty() && !precedence.clashFor(label))
            lines << line(label, others);
    m_banner->setVisible(!lines.isEmpty());
    // The labels keep their last texts while the banner is hidden; conflictTitle and conflictLines
    // test for that before they read them.
    if (lines.isEmpty())
        return;
    // Actions, not pairs: two actions on one combination are two conflicts.
    const auto count = lines.size();
    // Counts all lines, also those cut below: "1 shortcut conflict", "3 shortcut conflicts".
    const QString title = QString::number(count) + QStringLiteral(" shortcut conflict")
        + (count == 1 ? QString() : QStringLiteral("s"));
    setPlainLabelText(m_bannerTitle, title);
    // Two lines at most; the rest is cut, as the banner has room for two.
    QStringList shown = lines.mid(0, 2);
    // Marks the cut on the second line. Three conflicts show two lines, the last ending in an
    // ellipsis; exactly two show none.
    if (lines.size() > 2)
        shown.last() += QStringLiteral("\u2026");
    setPlainLabelText(m_bannerDetails, shown.join(QLatin1Char('\n')));
    m_banner->setAccessibleName(title);
}

QString ShortcutsSettingsView::runsText(const ShortcutPrecedence::Clash& clash)
{
    return QString::fromStdString(clash.display) + QStringLiteral(" runs ") + QString::fromStdString(clash.runs);
}

bool ShortcutsSettingsView::isShowingConflictBanner() const
{
    // Asks isHidden and not isVisible, which is also false while the page around the banner is not
    // on screen. This tells whether there are conflicts even then.
    return !m_banner->isHidden();
}

QString ShortcutsSettingsView::conflictTitle() const
{
    return isShowingConflictBanner() ? m_bannerTitle->text() : QString();
}

// Takes the lines back from the label's text, so it returns what is shown and not the full list.
// The ellipsis bindingsChanged adds to a cut list is removed again.
QStringList ShortcutsSettingsView::conflictLines() const
{
    if (!isShowingConflictBanner())
        return {};
    QStringList lines = m_bannerDetails->text().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)))
        lines.last().chop(1);
    return lines;
}

void ShortcutsSettingsView::exportShortcuts(const ShortcutConfig& config)
{
    const std::optional<QString> path = FilePanelPresenter::current().saveJSON(
        QStringLiteral("Export Shortcuts"), QStringLiteral("Choose where to save your keyboard shortcut profile."),
        QStringLiteral("vantile-shortcuts.json"));
    // No path, or an empty one, means the panel was dismissed: that is no failure, so neither
    // alert nor toast follows.
    if (!path || path->isEmpty())
        return;
    // Mode 0600 lets only the file's owner read and write it. The result is the failure text,
    // empty when the write went well.
    const QString failure = writeFileAtomically(*path, config.encoded(), 0600, WritePath::userChoice);
    if (!failure.isEmpty()) {
        // Stored before the alert is presented, so exportError already has the text while the
        // alert is up.
        m_exportError = QStringLiteral("Could not write the shortcuts file.\n\n") + failure;
        presentFailure(QStringLiteral("Export Failed"), m_exportError, this);
        return;
    }
    showToast(m_showExportToast, m_exportToastTask);
}

void ShortcutsSettingsView::importShortcuts()
{
    const std::optional<QString> path = FilePanelPresenter::current().openJSON(
        QStringLiteral("Import Shortcuts"),
        QStringLiteral("Choose a JSON file containing a keyboard shortcut profile."));
    if (!path || path->isEmpty())
        return;
    FileReadError readError;
    // The limit of 1 MiB, 1,048,576 bytes, is passed to the reader, so a wrongly chosen huge file
    // ends here as a read error and not in the parser.
    const std::optional<QByteArray> content = readRegularFile(*path, kMaxProfileBytes, &readError);
    if (!content) {
        m_importError = QStringLiteral("Could not read the selected file.\n\n") + readError.text;
        presentFailure(QStringLiteral("Import Failed"), m_importError, this);
        return;
    }
    QString why;
    // Checked before the question, so nobody is asked to replace their shortcuts with a file that
    // cannot be applied. The parsed result is dropped; applyPendingImport parses the staged bytes
    // again.
    if (!ShortcutConfig::importable(*content, &why)) {
        m_importError = QStringLiteral("The selected file is not a valid shortcut profile.\n\n") + why;
        presentFailure(QStringLiteral("Import Failed"), m_importError, this);
        return;
    }
    m_pendingImportData = *content;
    // The confirmation runs its own event loop, in which this view may be destroyed. The pointer
    // then turns null, and the method must return before it touches a member.
    const QPointer<ShortcutsSettingsView> self(this);
    const bool replace = confirmDestructive(QStringLiteral("Import Shortcuts"),
                                 QStringLiteral("This will replace all current shortcuts with the imported profile. "
                                                "Continue?"),
                                 QStringLiteral("Replace All"));
    if (!self)
        return;
    // Declining drops the staged bytes, so a later applyPendingImport finds nothing to apply.
    if (replace)
        applyPendingImport();
    else
        m_pendingImportData.reset();
}

void ShortcutsSettingsView::applyPendingImport()
{
    if (!m_pendingImportData)
        return;
    // Empties the stage before anything can fail or open an alert, so one staged profile is
    // applied once at most, and hasPendingImport is false from here on.
    const QByteArray content = std::exchange(m_pendingImportData, std::nullopt).value();
    QString why;
    std::optional<ShortcutConfig> config = ShortcutConfig::importable(content, &why);
    // Two failures share this branch. When parsing fails, why can hold the reason; when the store
    // refuses a valid profile, why may be empty and the general sentence stands in.
    if (!config || !m_store.setShortcutConfig(std::move(*config))) {
        m_importError = QStringLiteral("Failed to apply imported shortcuts.\n\n")
            + (why.isEmpty() ? QStringLiteral("The shortcuts were refused.") : why);
        presentFailure(QStringLiteral("Import Failed"), m_importError, this);
        return;
    }
    showToast(m_showImportToast, m_importToastTask);
}

void ShortcutsSettingsView::confirmReset()
{
    const QPointer<ShortcutsSettingsView> self(this);
    const bool reset = confirmDestructive(QStringLiteral("Reset All Shortcuts"),
                               QStringLiteral("This will reset all shortcuts to their default values. This action "
                                              "cannot be undone."),
                               QStringLiteral("Reset"));
    // The view is tested first, as m_store is reached through it. A default-constructed
    // configuration holds the default bindings; the rows follow through the store's signal.
    if (self && reset)
        m_store.setShortcutConfig(ShortcutConfig{});
}

// The flag and the task must be members that belong together, as the scheduled closure keeps a
// reference to the flag after this method returns.
void ShortcutsSettingsView::showToast(bool& flag, TaskHandle& task)
{
    // Restarts the time for a repeated action: an export 1000 ms after the first keeps the toast
    // until 2800 ms, where the old task would have taken it down at 1800.
    task.cancel();
    flag = true;
    syncToast();
    task = Clock::shared().schedule(kToastDuration, [this, &flag] {
        flag = false;
        syncToast();
    });
}

void ShortcutsSettingsView::syncToast()
{
    // The export message wins while both flags are set. When its flag falls first, this runs again
    // and the import message takes its place for the time it has left.
    if (m_showExportToast)
        m_toast->present(QStringLiteral("Shortcuts exported successfully"));
    else if (m_showImportToast)
        m_toast->present(QStringLiteral("Shortcuts imported successfully"));
    else
        m_toast->dismiss();
    // Read after present, since the size depends on the message. A toast 200 wide in a view 600
    // wide then starts at 200.
    const QSize size = m_toast->sizeHint();
    m_toast->setGeometry((width() - size.width()) / 2, kToastTopPadding - SettingsToast::kShadowMargin, size.width(),
                         size.height());
}

void ShortcutsSettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The centred position depends on the view's width, so a toast on screen has to be placed
    // again; a hidden one is placed when it is next presented.
    if (m_toast->isVisible())
        syncToast();
}

void ShortcutsSettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Answers the application's palette change only. refreshColors sets palettes on labels, which
    // sends them PaletteChange, so reacting to that kind as well could feed back into itself.
    if (event->type() == QEvent::ApplicationPaletteChange)
        refreshColors();
}

void ShortcutsSettingsView::refreshColors()
{
    // A slim bar without arrows, as the window's other pages show none.
    styleSlimScrollBar(m_scroll->verticalScrollBar());
    for (const auto& recolor : m_recolors)
        recolor();
    // The rows colour their own parts and are not in m_recolors, so they need this separate call.
    for (ShortcutRowView* row : m_rows)
        row->refreshColors();
    update();
    // Panels, rules and footer buttons store no colours but read them while painting. They get no
    // setter call above, so a repaint is what brings them up to date; the search takes in nested
    // children too.
    for (auto* child : findChildren<QWidget*>())
        child->update();
}

} // namespace vantile
