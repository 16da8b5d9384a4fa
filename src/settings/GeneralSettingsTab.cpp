/*
 * Builds the General pane of the settings: a scrolling column of titled sections whose rows are
 * bound to shared stores. The constructor makes the empty sections first, because the build
 * functions look theirs up and add rows to it, and colours everything last, once the widgets
 * exist. For toggles and folders the store holds the truth: a click calls the store, and the
 * store's change signal brings the controls back in line with it. Colours are pushed into the
 * widgets by refreshColors(), which runs again at each appearance change. Export, import and reset
 * are passed on, and their messages go through the settings view.
 */
#include "settings/GeneralSettingsTab.h"

#include "settings/AccentColorPicker.h"
#include "settings/SettingsScrollArea.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsView.h"
#include "settings/TerminalSettingsSection.h"

#include "model/QtColor.h"
#include "model/SettingsBackup.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "sidebars/QuickActionsList.h"
#include "sidebars/SymbolTextButton.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/KeyboardFocusRing.h"
#include "widgets/SymbolButton.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vantile {

namespace {

// Picks the colour for the mode in force at the call, so a widget that was given it must be given
// it again when the mode changes.
QColor primaryTextColor()
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary);
}

// A toggle of the Widgets section and what it is bound to.
struct WidgetToggle {
    // The key widgetToggle() searches by.
    WidgetType widget;
    const char* label;
    const char* symbol;
    // A function, not a stored colour: the table is built once, while the accent and palette can
    // change, so refreshColors() asks again each time.
    QColor (*symbolColor)();
    // Getter, setter and change signal of the same setting. They must belong together: a
    // mismatched signal would leave the box stale when the store changes.
    bool (WidgetDataStore::*get)() const;
    void (WidgetDataStore::*set)(bool);
    void (WidgetDataStore::*changed)();
};

// The order here is the order of the boxes on screen, and an entry's index is also its box's index
// in m_toggles. The loops over the table rely on that pairing.
const std::array<WidgetToggle, 5>& widgetToggles()
{
    static const std::array<WidgetToggle, 5> toggles{{
        {WidgetType::systemStats, "Show System Stats Widget", "chart.bar.fill",
         [] { return toQColor(AppTheme::ansiRed); }, &WidgetDataStore::showSystemStats,
         &WidgetDataStore::setShowSystemStats, &WidgetDataStore::showSystemStatsChanged},
        {WidgetType::shortcuts, "Show Shortcuts Widget", "keyboard", [] { return toQColor(AppTheme::ansiCyan); },
         &WidgetDataStore::showShortcuts, &WidgetDataStore::setShowShortcuts, &WidgetDataStore::showShortcutsChanged},
        {WidgetType::calendar, "Show Calendar Widget", "calendar", [] { return toQColor(AppTheme::ansiYellow); },
         &WidgetDataStore::showCalendar, &WidgetDataStore::setShowCalendar, &WidgetDataStore::showCalendarChanged},
        {WidgetType::notes, "Show Notes Widget", "note.text", [] { return toQColor(AppTheme::ansiBlue); },
         &WidgetDataStore::showNotes, &WidgetDataStore::setShowNotes, &WidgetDataStore::showNotesChanged},
        {WidgetType::recentCommands, "Show Recent Commands Widget", "clock.arrow.circlepath",
         [] { return currentAccentColor(); },
         &WidgetDataStore::showRecentCommands, &WidgetDataStore::setShowRecentCommands,
         &WidgetDataStore::showRecentCommandsChanged},
    }};
    return toggles;
}

// A symbol drawn at `points` in the middle of a square of `frame`, as a
// control's icon.
QIcon framedSymbol(const char* name, double points, double frame, const QColor& color)
{
    // The pixmap is made in device pixels, so the symbol stays sharp on a dense screen: a frame of
    // 16 at ratio 1.5 gives 24 by 24 pixels. Without an application object the ratio falls back to
    // 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(int(std::ceil(frame * ratio)), int(std::ceil(frame * ratio)));
    // Set before the painter opens, so that the drawing below can use logical units whatever the
    // ratio.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Equal margins centre the symbol: 11 points in a frame of 16 start at 2.5 from the left and
    // the top.
    SymbolIcon::named(name).paint(painter, QRectF((frame - points) / 2, (frame - points) / 2, points, points), color);
    return QIcon(pixmap);
}

// "Reset All Settings": the whole row is the button, in the colour of a
// destructive action.
class ResetRowButton final : public QAbstractButton {
public:
    static constexpr double kSymbolPoints = 13;
    static constexpr double kSymbolFrame = 20;
    static constexpr double kSpacing = 8;

    // Takes the keyboard focus by Tab but not by a click. The expanding width is what makes the
    // whole row clickable, beyond the symbol and text.
    explicit ResetRowButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("Reset All Settings"));
        setAccessibleName(text());
        setFont(Fonts::system(11));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        usePointingHandCursor(this);
        useKeyboardFocusRing(this);
    }
    // Wide enough for the symbol's frame, the gap and the text, rounded up so the last letter is
    // not cut: a text 90.3 wide gives 20 + 8 + 90.3, so 119. The height is 22, the frame and one
    // unit above and below.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(kSymbolFrame + kSpacing + metrics.horizontalAdvance(text()))), int(kSymbolFrame) + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity holds for the rest of this paint, so symbol, text and focus ring all dim
        // while the button is pressed.
        if (isDown())
            painter.setOpacity(0.6);
        const QColor red = toQColor(AppTheme::ansiRed);
        // The row may be given another height than its hint, so the symbol is placed from the real
        // middle: at height 22 it starts at 11 - 6.5 = 4.5.
        const double middle = height() / 2.0;
        SymbolIcon::named("arrow.counterclockwise.circle.fill")
            .paint(painter,
                   QRectF((kSymbolFrame - kSymbolPoints) / 2, middle - kSymbolPoints / 2, kSymbolPoints, kSymbolPoints),
                   red);
        painter.setFont(font());
        painter.setPen(red);
        // The text starts at 28, past the symbol's full frame and not its drawn edge, matching the
        // width counted in sizeHint().
        const double left = kSymbolFrame + kSpacing;
        painter.drawText(QRectF(left, 0, width() - left, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        paintKeyboardFocusRing(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
    }
};

} // namespace

// A folder row

SettingsFolderRow::SettingsFolderRow(const QuickActionFolder& folder, QWidget* parent)
    : QWidget(parent)
    , m_id(folder.id)
    , m_labelText(QString::fromStdString(folder.label))
{
    setObjectName(QStringLiteral("settingsFolderRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);

    m_symbol = new SymbolIconView(SymbolIcon::named(folder.iconName()), 10, currentAccentColor(), FontWeight::Regular, this);
    // A fixed column, so the names line up whichever icon each folder has.
    m_symbol->setFixedWidth(14);
    row->addWidget(m_symbol);

    // One line, however the name was typed: it may hold line breaks.
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::system(11));
    m_label->setAccessibleName(m_labelText);
    // The text's own width is ignored, so a long name cannot widen the row. The label takes what
    // the fixed parts leave over, and elideLabel() fits the text into it.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(20);
    row->addWidget(m_label, 1);

    const QString path = QString::fromStdString(folder.path);
    m_path = new QLabel(this);
    m_path->setTextFormat(Qt::PlainText);
    m_path->setFont(Fonts::system(8, FontWeight::Regular, FontDesign::Monospaced));
    m_path->setFixedWidth(int(kPathWidth));
    m_path->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shortened once only, since this label's width is fixed. The full path stays available in the
    // accessible name and the tooltip.
    m_path->setText(elideMiddle(path, m_path->font(), kPathWidth));
    m_path->setAccessibleName(path);
    m_path->setToolTip(plainToolTip(path));
    row->addWidget(m_path);

    m_remove = new SymbolButton(SymbolIcon::named("xmark"), 7, QStringLiteral("Remove ") + m_labelText, this);
    // The row does not remove itself. It reports its folder's id, the tab passes that to the
    // store, and the rows are rebuilt on the store's signal.
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_id); });
    row->addWidget(m_remove);

    elideLabel();
    refreshColors();
}

QString SettingsFolderRow::symbolName() const
{
    return m_symbol->symbol().name();
}

// The row's layout handles the resize before this runs, so the label already has its new width
// when the name is cut to it.
void SettingsFolderRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideLabel();
}

void SettingsFolderRow::elideLabel()
{
    // Starts from the full name, not from the text on show, so letters cut in a narrow row come
    // back when it widens. Each break character becomes one space, so a "\r\n" gives two.
    QString oneLine = m_labelText;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qreal width = m_label->width() > 0 ? m_label->width() : 240;
    m_label->setText(elideTail(oneLine, m_label->font(), width));
}

// Run by the constructor too, so a row made after an appearance change starts in the right colours
// without the tab refreshing it.
void SettingsFolderRow::refreshColors()
{
    m_symbol->setColor(currentAccentColor());
    setTextColor(m_label, primaryTextColor());
    setTextColor(m_path, toQColor(AppTheme::textMuted()));
    m_remove->setColor(toQColor(AppTheme::textMuted()));
}

// The tab

GeneralSettingsTab::GeneralSettingsTab(SettingsView& view, WidgetDataStore& widgetData, SettingsBackup& settingsBackup,
                                       QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_widgetData(widgetData)
    , m_settingsBackup(settingsBackup)
{
    setObjectName(QStringLiteral("generalSettings"));
    m_scroll = addSettingsScrollArea(this);

    // Made without a parent; the scroll area takes ownership of it in setWidget() below.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(18);
    // Listed in the order the sections appear, from top to bottom.
    static constexpr std::array<std::pair<const char*, const char*>, kSectionCount> kHeaders{{
        {"paintpalette.fill", "Appearance"},
        {"square.grid.2x2", "Widgets"},
        {"bolt.circle", "Quick Actions"},
        {"externaldrive.fill", "Data"},
        {"exclamationmark.triangle.fill", "Reset"},
        {"terminal.fill", "Terminal"},
        {"circle.hexagongrid.fill", "Ring Colors"},
    }};
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_sections[i] = new SettingsSection(kHeaders[i].first, QString::fromLatin1(kHeaders[i].second), form);
        column->addWidget(m_sections[i]);
    }
    // Takes up the spare height in a tall window, so the sections stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(form);
    // setWidget() gives the form a fill of its own.
    form->setAutoFillBackground(false);

    m_accentColorPicker = new AccentColorPicker(m_view.stores().appearance);
    section(Section::Appearance)->addRow(m_accentColorPicker);
    buildWidgetsSection();
    buildQuickActionsSection();
    buildDataSection();
    buildResetSection();
    SettingsSection* terminal = section(Section::Terminal);
    const SettingsView::Stores& stores = m_view.stores();
    m_terminalSection = new TerminalSettingsSection(stores.terminalSettings, stores.terminalSizes, stores.defaults,
                                                    terminal->card());
    terminal->addRow(m_terminalSection);

    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &GeneralSettingsTab::refreshColors);
    // Must come after the build functions: it uses the toggles, divider, buttons and reset row
    // without checking them for null.
    refreshColors();
}

TerminalSizeEditor* GeneralSettingsTab::terminalSizeEditor() const
{
    return m_terminalSection->sizeEditor();
}

void GeneralSettingsTab::buildWidgetsSection()
{
    SettingsSection* widgets = section(Section::Widgets);
    for (std::size_t i = 0; i < widgetToggles().size(); ++i) {
        const WidgetToggle& toggle = widgetToggles()[i];
        auto* box = new QCheckBox(QString::fromLatin1(toggle.label), widgets->card());
        box->setIconSize(QSize(16, 16));
        // Only the box and its label take the click, not the empty row.
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        usePointingHandCursor(box);
        // The setter's pointer is copied into the lambda, which runs long after this loop has
        // ended.
        connect(box, &QCheckBox::toggled, this, [this, set = toggle.set](bool on) { (m_widgetData.*set)(on); });
        // A change to one setting syncs all the boxes; those already right stay as they are.
        connect(&m_widgetData, toggle.changed, this, &GeneralSettingsTab::syncToggles);
        widgets->content()->addWidget(box, 0, Qt::AlignLeft);
        m_toggles[i] = box;
    }
    widgets->addRow(SettingsSection::makeCaption(QStringLiteral("Toggle which widgets appear in the right sidebar."), 0,
                                                 widgets->card()));
    // The boxes are made unchecked and take their stored state here, once the loop has filled
    // every slot of m_toggles.
    syncToggles();
}

// Also reached from a click on a box: toggled calls the setter, and the store's signal leads back
// here. Blocking the box's signals ends that circle, as setChecked() would otherwise call the
// setter again.
void GeneralSettingsTab::syncToggles()
{
    for (std::size_t i = 0; i < widgetToggles().size(); ++i) {
        // The store's value shown, not written back.
        const QSignalBlocker blocker(m_toggles[i]);
        m_toggles[i]->setChecked((m_widgetData.*widgetToggles()[i].get)());
    }
}

// Null for a widget type that has no entry in the table.
QCheckBox* GeneralSettingsTab::widgetToggle(WidgetType widget) const
{
    for (std::size_t i = 0; i < widgetToggles().size(); ++i)
        if (widgetToggles()[i].widget == widget)
            return m_toggles[i];
    return nullptr;
}

void GeneralSettingsTab::buildQuickActionsSection()
{
    SettingsSection* quickActions = section(Section::QuickActions);
    QWidget* card = quickActions->card();
    auto* folders = new QWidget(card);
    // Holds the folder rows first, then the divider, then the add button. rebuildFolderRows()
    // counts on nothing standing before the rows.
    m_folderColumn = new QVBoxLayout(folders);
    m_folderColumn->setContentsMargins(0, 0, 0, 0);
    m_folderColumn->setSpacing(8);

    m_folderDivider = new QWidget(folders);
    m_folderDivider->setObjectName(QStringLiteral("folderDivider"));
    m_folderDivider->setFixedHeight(1);
    // The line is the widget's own background, filled with the palette's Window colour that
    // refreshColors() sets.
    m_folderDivider->setAutoFillBackground(true);
    auto* dividerBox = new QVBoxLayout;
    dividerBox->setContentsMargins(0, 2, 0, 2);
    dividerBox->addWidget(m_folderDivider);
    m_folderColumn->addLayout(dividerBox);

    m_addFolder = new SymbolTextButton(SymbolIcon::named("plus"), QStringLiteral("Add Folder\u2026"), 10, folders);
    m_addFolder->setFont(Fonts::system(10, FontWeight::Medium));
    m_addFolder->setSymbolWeight(FontWeight::Medium);
    m_addFolder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_addFolder, &QAbstractButton::clicked, this, &GeneralSettingsTab::addFolder);
    m_folderColumn->addWidget(m_addFolder, 0, Qt::AlignLeft);
    quickActions->addRow(folders);
    quickActions->addRow(SettingsSection::makeCaption(
        QStringLiteral("Manage the folders that appear in the Quick Actions sidebar section. "
                       "Right\u2011click any folder to open a terminal there."),
        2, card));

    // The signal covers later changes only, so the rows for the folders already stored are built
    // by the direct call after it.
    connect(&m_widgetData, &WidgetDataStore::quickActionFoldersChanged, this, &GeneralSettingsTab::rebuildFolderRows);
    rebuildFolderRows();
}

void GeneralSettingsTab::rebuildFolderRows()
{
    // The old rows go later: a removal comes from a row's own button, which
    // is still on the stack.
    for (SettingsFolderRow* row : m_folderRows) {
        // Until they are deleted, the old rows must neither hold a place in the layout nor be seen
        // beside the new ones.
        m_folderColumn->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_folderRows.clear();
    // Counting from 0 puts the rows in the store's order above the divider: with two folders they
    // take places 0 and 1, and the divider and add button move to 2 and 3.
    int position = 0;
    QWidget* folders = m_folderDivider->parentWidget();
    for (const QuickActionFolder& folder : m_widgetData.quickActionFolders()) {
        auto* row = new SettingsFolderRow(folder, folders);
        // Removing a folder here can lead straight back into rebuildFolderRows() while this row is
        // still emitting its signal.
        connect(row, &SettingsFolderRow::removeRequested, this,
                [this](QUuid id) { m_widgetData.removeQuickActionFolder(id); });
        m_folderColumn->insertWidget(position++, row);
        // A child made after its parent is on screen starts hidden.
        row->show();
        m_folderRows.push_back(row);
    }
}

QAbstractButton* GeneralSettingsTab::addFolderButton() const
{
    return m_addFolder;
}

// Adds no row itself: a new one appears when the store reports that its folders changed.
void GeneralSettingsTab::addFolder()
{
    promptAddQuickActionFolder(m_widgetData);
}

void GeneralSettingsTab::buildDataSection()
{
    SettingsSection* backup = section(Section::Data);
    QWidget* card = backup->card();
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Captures the card by pointer, so both buttons get it as parent and are deleted with it.
    const auto makeButton = [card](const QString& text) {
        auto* button = new QPushButton(text, card);
        button->setFont(Fonts::system(11));
        button->setIconSize(QSize(16, 16));
        // Return in the settings window is no click on Export.
        button->setAutoDefault(false);
        usePointingHandCursor(button);
        return button;
    };
    m_export = makeButton(QStringLiteral("Export\u2026"));
    m_import = makeButton(QStringLiteral("Import\u2026"));
    connect(m_export, &QPushButton::clicked, this, &GeneralSettingsTab::exportSettings);
    connect(m_import, &QPushButton::clicked, this, &GeneralSettingsTab::importSettings);
    row->addWidget(m_export);
    row->addWidget(m_import);
    row->addStretch(1);
    backup->addRow(row);
    backup->addRow(
        SettingsSection::makeCaption(QStringLiteral("Export all settings, shortcuts, notes, calendar events, "
                                                    "and preferences to a JSON file for backup or transfer."),
                                     2, card));
}

void GeneralSettingsTab::exportSettings()
{
    // The panel runs its own loop, in which the window may be closed.
    const QPointer<GeneralSettingsTab> self(this);
    // The call returns only when the panel is done, by which time this tab may be gone. Nothing of
    // the tab may be used after it until self has been checked.
    const SettingsBackup::SettingsExportResult result = m_settingsBackup.exportSettingsData();
    if (self)
        showOutcome(SettingsView::Toast::Export, result.written, result.errorMessage);
}

void GeneralSettingsTab::importSettings()
{
    // Guards against the tab being deleted during the call, as in exportSettings().
    const QPointer<GeneralSettingsTab> self(this);
    const SettingsBackup::SettingsImportResult result = m_settingsBackup.importSettingsData();
    if (self)
        showOutcome(SettingsView::Toast::Import, result.success, result.errorMessage);
}

// Three outcomes: an error text is shown even if done is true, done without an error shows the
// toast, and neither means the user backed out.
void GeneralSettingsTab::showOutcome(SettingsView::Toast toast, bool done, const std::optional<std::string>& error)
{
    // An error text wins; a cancelled panel shows nothing.
    const bool isExport = toast == SettingsView::Toast::Export;
    if (error) {
        const QString message = QString::fromStdString(*error);
        isExport ? m_view.showExportError(message) : m_view.showImportError(message);
    } else if (done) {
        m_view.showToast(toast);
    }
}

void GeneralSettingsTab::buildResetSection()
{
    SettingsSection* reset = section(Section::Reset);
    m_reset = new ResetRowButton(reset->card());
    // The tab resets nothing on its own; the click is handed to the view.
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_view.confirmResetAllSettings(); });
    reset->addRow(m_reset);
    reset->addRow(SettingsSection::makeCaption(
        QStringLiteral("Restore all settings to their factory defaults. This action cannot be undone."), 0,
        reset->card()));
}

// Runs once at the end of construction and again at each appearance change. The labels and icons
// keep the colours they were given, so those have to be set anew.
void GeneralSettingsTab::refreshColors()
{
    for (SettingsSection* s : m_sections)
        s->refreshColors();
    for (std::size_t i = 0; i < widgetToggles().size(); ++i) {
        const WidgetToggle& toggle = widgetToggles()[i];
        // The symbol is painted into the pixmap in a fixed colour, so a new colour needs a new
        // icon. The frame of 16 equals the box's icon size, so it is not scaled.
        m_toggles[i]->setIcon(framedSymbol(toggle.symbol, 11, 16, toggle.symbolColor()));
    }
    for (SettingsFolderRow* row : m_folderRows)
        row->refreshColors();
    // Changed on a copy and set back, which keeps the palette's other roles and makes the widget
    // repaint.
    QPalette divider = m_folderDivider->palette();
    divider.setColor(QPalette::Window, toQColor(AppTheme::border()));
    m_folderDivider->setPalette(divider);
    m_addFolder->setColor(currentAccentColor());
    for (QPushButton* button : {m_export, m_import}) {
        QPalette tint = button->palette();
        tint.setColor(QPalette::ButtonText, toQColor(AppTheme::textSecondary()));
        button->setPalette(tint);
    }
    m_export->setIcon(framedSymbol("square.and.arrow.up", 11, 16, currentAccentColor()));
    m_import->setIcon(framedSymbol("square.and.arrow.down", 11, 16, toQColor(AppTheme::ansiCyan)));
    // This button looks its colour up while painting, so a repaint is enough.
    m_reset->update();
}

} // namespace vantile
