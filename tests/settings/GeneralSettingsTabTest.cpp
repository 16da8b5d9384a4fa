/*
 * Tests the general settings tab inside a real settings dialog, from its layout and wheel handling
 * to the widget toggles, quick action folders, export, import and reset. Each test calls open()
 * for a fresh dialog, acts on it with clicks or store changes, and compares the controls with the
 * stores, the settings file and sometimes a sidebar on the same stores. File panels and alerts are
 * answered by scripted presenters: an answer is queued before the click that asks for it, and the
 * requests they record are checked afterwards. Theme settings are static and have to be put back
 * by the tests.
 */
#include "settings/GeneralSettingsTab.h"

#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "model/SettingsBackup.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/FilePanelPresenter.h"
#include "platform/qt/PlainText.h"
#include "settings/FormWheelRouter.h"
#include "settings/RingColorSettings.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsToast.h"
#include "settings/SettingsView.h"
#include "settings/TerminalSettingsSection.h"
#include "sidebars/RightSidebarView.h"
#include "widgets/SymbolButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

namespace vantile {
namespace {

using namespace std::chrono_literals;

// Holds the launched state, the scripted presenters and a folder for temporary files. The dialog
// is not made here, so a test can fill the stores before it calls open().
class GeneralSettingsTabTest : public AppStateTest {
protected:
    // Members are built in the order of their declaration, so each presenter exists before the
    // scope that takes it, and is destroyed after that scope.
    GeneralSettingsTabTest()
        : m_state(launch())
        , m_panelScope(m_panels)
        , m_alertScope(m_alerts)
    {
    }
    // Deleted in the body, the dialog goes before any member does, so the presenters and the state
    // are still there while it closes.
    ~GeneralSettingsTabTest() override
    {
        delete m_dialog.data();
        AppTheme::setCurrentPreset(ThemePreset::green);
    }
    // Replaces any earlier dialog, so tabs, rows and buttons fetched from a previous call must not
    // be used after it. A missing tab is reported here but still returned as null.
    GeneralSettingsTab* open()
    {
        delete m_dialog.data();
        m_dialog = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.data()));
        auto* tab = m_dialog->view()->findChild<GeneralSettingsTab*>();
        EXPECT_NE(tab, nullptr);
        return tab;
    }
    SettingsView* view() const { return m_dialog->view(); }
    WidgetDataStore& widgets() { return m_state->widgetData(); }
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        // Rows replaced by a click go at the next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Labels in the order shown, so one comparison covers the names, their order and their number.
    static QStringList rowLabels(const GeneralSettingsTab* tab)
    {
        QStringList labels;
        for (const SettingsFolderRow* row : tab->folderRows())
            labels << row->label();
        return labels;
    }
    // Only puts the path together; nothing is created. Some tests rely on that to name a file or
    // folder that does not exist.
    QString tempPath(const QString& name) const { return m_files.path() + '/' + name; }

    std::shared_ptr<AppState> m_state;
    ScriptedFilePanelPresenter m_panels;
    ScopedFilePanelPresenter m_panelScope;
    ScriptedAlertPresenter m_alerts;
    ScopedAlertPresenter m_alertScope;
    QTemporaryDir m_files;
    QPointer<SettingsDialog> m_dialog;
};

// The wheel passing over any value control of the form scrolls the form, up
// and down, focused or not, and no setting moves: neither in the store nor
// in the file.
TEST_F(GeneralSettingsTabTest, TheWheelOverAnyValueControlScrollsTheFormAndLeavesItsSettingAlone)
{
    GeneralSettingsTab* tab = open();
    TerminalSettingsSection* terminal = tab->terminalSection();
    auto* rings = tab->findChild<RingColorSettings*>();
    ASSERT_NE(rings, nullptr);
    // A control and a way to read its setting from the store. The value is read as a string so
    // that a font name and the numbers can share one comparison.
    struct Row {
        const char* name;
        QWidget* control;
        std::function<std::string()> setting;
    };
    const std::vector<Row> rows{
        {"Font Family", terminal->fontPicker(), [this] { return m_state->terminalSettings().terminalFontName(); }},
        {"Font Size", terminal->fontSizeSlider(),
         [this] { return std::to_string(m_state->terminalSettings().terminalFontSize()); }},
        {"Ring Opacity", rings->opacitySlider(), [this] { return std::to_string(m_state->appearance().ringOpacity()); }},
    };
    // Every value control of the form is a row here.
    std::size_t controls = 0;
    // Counts the form's value controls independently of the rows, so a control added to the form
    // without a row here fails the test instead of going unchecked.
    for (QWidget* widget : tab->scrollArea()->widget()->findChildren<QWidget*>())
        controls += FormWheelRouter::isValueControl(widget) ? 1 : 0;
    EXPECT_EQ(controls, rows.size());

    QScrollBar* bar = tab->scrollArea()->verticalScrollBar();
    // The file as it was before any wheel event, to be compared once at the end.
    const QJsonObject stored = onDisk();
    for (const Row& row : rows) {
        // The unfocused pass has to come first: setFocus is not undone, so the control would still
        // have the focus afterwards.
        for (const bool focused : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (focused ? ", focused" : ""));
            // The margin of 120 keeps the control away from the viewport's edge. The bar must then
            // stand above 0, or the upward notch could not move it and the test would fail for the
            // wrong reason.
            tab->scrollArea()->ensureWidgetVisible(row.control, 0, 120);
            ASSERT_GT(bar->value(), 0) << "room to scroll up";
            if (focused)
                row.control->setFocus();
            const std::string before = row.setting();
            // Qt's angle delta is 120 for one notch of a common wheel, positive when turned away
            // from the user, so the form goes up first and then down.
            for (const int notch : {120, -120}) {
                const int at = bar->value();
                const QPointF middle = QRectF(row.control->rect()).center();
                // The event goes straight to the control, which is where it could change the
                // value. It carries an angle delta and no pixel delta, like a plain mouse wheel.
                QWheelEvent wheel(middle, row.control->mapToGlobal(middle), QPoint(), QPoint(0, notch), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(row.control, &wheel);
                EXPECT_TRUE(wheel.isAccepted());
                // One comparison serves both directions. For 120 both sides must be true, so the
                // bar's value falls; for -120 both must be false, which a bar that stood still
                // would also satisfy. The next check rules that out.
                EXPECT_EQ(bar->value() < at, notch > 0) << "the form scrolled " << (notch > 0 ? "up" : "down");
                EXPECT_NE(bar->value(), at);
                EXPECT_EQ(row.setting(), before);
            }
        }
    }
    EXPECT_EQ(onDisk(), stored);
}

TEST_F(GeneralSettingsTabTest, TheSectionsComeInOrderUnderTheirTitlesAndSymbols)
{
    GeneralSettingsTab* tab = open();
    const struct {
        const char* title;
        const char* symbol;
        bool hasRows;
    } expected[] = {
        {"Appearance", "paintpalette.fill", true},
        {"Widgets", "square.grid.2x2", true},
        {"Quick Actions", "bolt.circle", true},
        {"Data", "externaldrive.fill", true},
        {"Reset", "exclamationmark.triangle.fill", true},
        {"Terminal", "terminal.fill", true},
        {"Ring Colors", "circle.hexagongrid.fill", true},
    };
    // The loop reads both lists with one index, so a wrong count has to stop the test here.
    ASSERT_EQ(tab->sections().size(), std::size(expected));
    // Below any valid position, so a first section at y = 0 still counts as further down.
    int previousTop = -1;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].title);
        SettingsSection* section = tab->sections()[i];
        EXPECT_EQ(section->header()->text(), QString::fromLatin1(expected[i].title));
        EXPECT_EQ(section->symbolName(), QString::fromLatin1(expected[i].symbol));
        EXPECT_TRUE(section->isVisible());
        // A place kept for later content shows its header alone.
        EXPECT_EQ(section->card()->isVisible(), expected[i].hasRows);
        EXPECT_GT(section->y(), previousTop);
        previousTop = section->y();
    }
    // The form scrolls inside the fixed page.
    EXPECT_GT(tab->scrollArea()->widget()->height(), tab->scrollArea()->viewport()->height());
}

TEST_F(GeneralSettingsTabTest, EachToggleChangesOnlyItsOwnFlagAndTheSidebarFollows)
{
    GeneralSettingsTab* tab = open();
    // A sidebar on the same widget store as the tab. It is never told of a click directly, so what
    // it shows must have come through the store.
    RightSidebarView sidebar(SidebarWidgetSources{widgets(), m_state->shortcuts(), {}});
    const struct {
        WidgetType widget;
        const char* label;
        const char* key;
    } toggles[] = {
        {WidgetType::systemStats, "Show System Stats Widget", "widgetSystemStats"},
        {WidgetType::shortcuts, "Show Shortcuts Widget", "widgetShortcuts"},
        {WidgetType::calendar, "Show Calendar Widget", "widgetCalendar"},
        {WidgetType::notes, "Show Notes Widget", "widgetNotes"},
        {WidgetType::recentCommands, "Show Recent Commands Widget", "widgetRecentCommands"},
    };
    // The widgets switched off so far. They stay off from one round to the next, so the third
    // round expects three hidden cards and two shown.
    std::set<WidgetType> off;
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.label);
        QCheckBox* box = tab->widgetToggle(t.widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromLatin1(t.label));
        EXPECT_TRUE(box->isChecked());
        click(box);
        off.insert(t.widget);
        // Read after each click, so the change must reach the settings under its own key, not just
        // the check box.
        EXPECT_EQ(onDisk().value(QString::fromLatin1(t.key)), QJsonValue(false));
        // Looks at all five widgets after each click, not only the one clicked: a toggle wired to
        // a second flag would show up as a wrong card or a wrong box.
        for (const auto& other : toggles) {
            const bool shown = !off.count(other.widget);
            EXPECT_EQ(sidebar.isWidgetVisible(other.widget), shown) << other.label;
            EXPECT_EQ(sidebar.card(other.widget) != nullptr, shown) << other.label;
            EXPECT_EQ(tab->widgetToggle(other.widget)->isChecked(), shown) << other.label;
        }
    }
    // All five may be off, and on again one by one.
    EXPECT_TRUE(sidebar.visibleCards().empty());
    // Only notes is switched on again; calendar must stay off, and a single card must come back.
    click(tab->widgetToggle(WidgetType::notes));
    EXPECT_TRUE(widgets().showNotes());
    EXPECT_FALSE(widgets().showCalendar());
    ASSERT_EQ(sidebar.visibleCards().size(), 1u);
}

TEST_F(GeneralSettingsTabTest, AStoreChangeMovesTheTogglesWithoutWritingBack)
{
    GeneralSettingsTab* tab = open();
    // The spies listen from before the first store change. QSignalSpy is a QObject and cannot be
    // copied, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> toggled;
    for (WidgetType widget : kAllWidgetTypes)
        toggled.push_back(std::make_unique<QSignalSpy>(tab->widgetToggle(widget), &QCheckBox::toggled));

    // A card's ✕ (or another window) writes the store.
    widgets().setShowCalendar(false);
    EXPECT_FALSE(tab->widgetToggle(WidgetType::calendar)->isChecked());

    // An import of a file with two widgets off.
    SettingsBackup::SettingsExport backup = m_state->settingsBackup().makeSettingsExport();
    // The export was made from the current settings, in which calendar is already off. Setting it
    // to true below lets the same import switch one widget on and two off.
    backup.showShortcuts = false;
    backup.showSystemStats = false;
    backup.showCalendar = true;
    writeFileBytes(tempPath("backup.json"), backup.toJson());
    m_panels.queueAnswer(tempPath("backup.json"));
    click(tab->importButton());
    EXPECT_FALSE(tab->widgetToggle(WidgetType::shortcuts)->isChecked());
    EXPECT_FALSE(tab->widgetToggle(WidgetType::systemStats)->isChecked());
    EXPECT_TRUE(tab->widgetToggle(WidgetType::calendar)->isChecked());

    // The factory reset, after its confirmation.
    m_alerts.queueButton(QStringLiteral("Reset"));
    click(tab->resetButton());
    // Exactly one request so far, the reset's own question, which also shows that the import
    // before it raised no alert.
    ASSERT_EQ(m_alerts.requests().size(), 1u);
    EXPECT_EQ(m_alerts.requests().front().title, SettingsView::resetTitle());
    for (WidgetType widget : {WidgetType::systemStats, WidgetType::shortcuts, WidgetType::calendar})
        EXPECT_TRUE(tab->widgetToggle(widget)->isChecked()) << toString(widget);

    // None of it came back through a control.
    for (const auto& spy : toggled)
        EXPECT_EQ(spy->count(), 0);
}

TEST_F(GeneralSettingsTabTest, TheFolderRowsStartWithTheDefaultsAndEndWithProjects)
{
    GeneralSettingsTab* tab = open();
    const std::vector<QuickActionFolder>& defaults = QuickActionFolder::defaults();
    ASSERT_EQ(tab->folderRows().size(), defaults.size());
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const SettingsFolderRow* row = tab->folderRows()[i];
        EXPECT_EQ(row->label(), QString::fromStdString(defaults[i].label));
        EXPECT_EQ(row->symbolName(), QString::fromStdString(defaults[i].iconName()));
        EXPECT_EQ(row->pathView()->accessibleName(), QString::fromStdString(defaults[i].path));
    }
    // The number of defaults is not fixed here. Each row must bear one of these four names, and
    // the checks below require Projects to be the last.
    for (const SettingsFolderRow* row : tab->folderRows())
        EXPECT_TRUE(QStringList({"Downloads", "Documents", "Desktop", "Projects"}).contains(row->label()));
    EXPECT_EQ(rowLabels(tab).last(), QStringLiteral("Projects"));
    EXPECT_EQ(tab->folderRows().back()->pathView()->accessibleName(), QDir::homePath() + "/Projects");
}

TEST_F(GeneralSettingsTabTest, AnAddedFolderIsNamedByItsLastComponentAndListedOnce)
{
    GeneralSettingsTab* tab = open();
    const QString folder = tempPath("My Code");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList before = rowLabels(tab);

    // An answer of nullopt stands for a cancelled panel: the question is asked, and the list stays
    // as it was.
    m_panels.queueAnswer(std::nullopt);
    click(tab->addFolderButton());
    EXPECT_EQ(rowLabels(tab), before);
    ASSERT_EQ(m_panels.requests().size(), 1u);
    const auto& asked = m_panels.requests().front();
    EXPECT_EQ(asked.kind, ScriptedFilePanelPresenter::Request::Kind::ChooseFolder);
    EXPECT_EQ(asked.title, QStringLiteral("Add Folder to Quick Actions"));
    EXPECT_EQ(asked.message, QStringLiteral("Choose a folder to add to the Quick Actions sidebar."));

    // The same folder is chosen twice. The first round adds its row, and the second must leave the
    // list equal, not with "My Code" in it a second time.
    for (int round = 0; round < 2; ++round) {
        m_panels.queueAnswer(folder);
        click(tab->addFolderButton());
        EXPECT_EQ(rowLabels(tab), QStringList(before) << QStringLiteral("My Code"));
    }
    EXPECT_EQ(tab->folderRows().back()->symbolName(), QStringLiteral("folder"));
    EXPECT_EQ(widgets().quickActionFolders().back().path, folder.toStdString());
}

TEST_F(GeneralSettingsTabTest, RemovingTheLastFolderKeepsTheDividerTheAddButtonAndTheCaption)
{
    GeneralSettingsTab* tab = open();
    // Each pass fetches the front row afresh, because a click may replace the rows. Label and
    // count are read before the click for the same reason; the row must not be used after it.
    while (!tab->folderRows().empty()) {
        SettingsFolderRow* row = tab->folderRows().front();
        EXPECT_EQ(row->removeButton()->toolTip(), plainToolTip("Remove " + row->label()));
        const std::size_t count = tab->folderRows().size();
        click(row->removeButton());
        EXPECT_EQ(tab->folderRows().size(), count - 1);
    }
    EXPECT_TRUE(widgets().quickActionFolders().empty());
    EXPECT_TRUE(tab->folderDivider()->isVisible());
    EXPECT_TRUE(tab->addFolderButton()->isVisible());
    // Found by object name within this section alone, since other sections have captions of the
    // same name.
    const auto captions =
        tab->section(GeneralSettingsTab::Section::QuickActions)->findChildren<QLabel*>("settingsCaption");
    ASSERT_EQ(captions.size(), 1);
    EXPECT_TRUE(captions.front()->isVisible());
    EXPECT_TRUE(captions.front()->text().startsWith("Manage the folders"));
    // Two lines are kept for it.
    EXPECT_GE(captions.front()->height(), 2 * QFontMetrics(captions.front()->font()).lineSpacing());
}

TEST_F(GeneralSettingsTabTest, ALongPathIsCutInTheMiddleAndANameShowsAsTyped)
{
    // The path is 14 + 6 * 22 + 7 = 153 characters long, far too wide for its column, with a start
    // and an end that can be recognised after the cut.
    const QString longPath = "/home/someone/" + QString("very-long-folder-name/").repeated(6) + "the-end";
    const QString markup = "<b>Bold</b> & <i>co</i>";
    // Set before open(), so the rows are built from these folders from the start. One name holds
    // markup, the other a line break.
    widgets().setQuickActionFolders({{QUuid::createUuid(), markup.toStdString(), longPath.toStdString()},
                                     {QUuid::createUuid(), "two\nlines", "/srv/two"}});
    GeneralSettingsTab* tab = open();
    ASSERT_EQ(tab->folderRows().size(), 2u);

    const SettingsFolderRow* marked = tab->folderRows()[0];
    EXPECT_EQ(marked->labelView()->textFormat(), Qt::PlainText);
    EXPECT_EQ(marked->labelView()->text(), markup);
    EXPECT_EQ(marked->removeButton()->toolTip(), plainToolTip("Remove " + markup));
    const QString shown = marked->pathView()->text();
    EXPECT_EQ(marked->pathView()->textFormat(), Qt::PlainText);
    // U+2026 is the ellipsis. With the start and the end of the path both still there, the cut can
    // only be in between.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("the-end")) << shown.toStdString();
    // Measured with the label's own font, as the same text has another width in another font.
    EXPECT_LE(QFontMetricsF(marked->pathView()->font()).horizontalAdvance(shown), SettingsFolderRow::kPathWidth);
    // The full path stays within reach in the tool tip, though the row shows only part of it.
    EXPECT_EQ(marked->pathView()->toolTip(), plainToolTip(longPath));

    // One line, whatever the name holds.
    const SettingsFolderRow* twoLines = tab->folderRows()[1];
    EXPECT_EQ(twoLines->labelView()->text(), QStringLiteral("two lines"));
    // One pixel less than two lines is the limit: with a line spacing of 17 the label may be 33
    // high, but not 34.
    EXPECT_LE(twoLines->labelView()->height(), 2 * QFontMetrics(twoLines->labelView()->font()).lineSpacing() - 1);
}

TEST_F(GeneralSettingsTabTest, ExportShowsTheToastOnlyForAWrittenFileAndTheErrorOtherwise)
{
    GeneralSettingsTab* tab = open();
    // Cancelled: neither toast nor alert.
    m_panels.queueAnswer(std::nullopt);
    // The null answer cancels the save panel. The panel must still have been asked for, with the
    // proposed name, but nothing may report success or failure.
    click(tab->exportButton());
    ASSERT_EQ(m_panels.requests().size(), 1u);
    EXPECT_EQ(m_panels.requests().front().kind, ScriptedFilePanelPresenter::Request::Kind::SaveJSON);
    EXPECT_EQ(m_panels.requests().front().proposedName, QStringLiteral("vantile-settings.json"));
    EXPECT_FALSE(view()->isShowingExportSuccess());
    EXPECT_FALSE(view()->toast()->isVisible());
    EXPECT_TRUE(m_alerts.requests().empty());

    // Written: the toast, and the file is the indented backup.
    const QString path = tempPath("vantile-settings.json");
    m_panels.queueAnswer(path);
    click(tab->exportButton());
    EXPECT_TRUE(view()->isShowingExportSuccess());
    EXPECT_EQ(view()->toast()->message(), QStringLiteral("Settings exported successfully"));
    EXPECT_TRUE(m_alerts.requests().empty());
    // The bytes are kept as well as the parsed object, because parsing loses the indentation and
    // the order of keys that are checked below.
    const QByteArray written = fileBytes(path);
    const QJsonObject backup = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(backup.value("version").toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(written.contains("\n    \"accentPreset\": "));
    QStringList keysInFile;
    // Takes only the top-level keys: nested ones are indented further and don't start with four
    // spaces and a quote. The key begins at index 5; in a line for "version" the closing quote is
    // at 12, so mid(5, 7) gives the seven letters.
    for (const QByteArray& line : written.split('\n'))
        if (line.startsWith("    \""))
            keysInFile << QString::fromUtf8(line.mid(5, line.indexOf('"', 5) - 5));
    QStringList sorted = keysInFile;
    sorted.sort();
    EXPECT_EQ(keysInFile, sorted);
    // QJsonObject returns its keys sorted and each once, so equality also shows that the file has
    // no key twice and that the line scan missed none.
    EXPECT_EQ(keysInFile, backup.keys());
    // The toast is timed by the test clock; two seconds must be enough for it to go, so the
    // failures below start without one.
    m_clock.advance(2s);
    EXPECT_FALSE(view()->isShowingExportSuccess());

    // A place that cannot be written: "Export Failed", no toast.
    m_panels.queueAnswer(tempPath("missing-folder/vantile-settings.json"));
    click(tab->exportButton());
    ASSERT_EQ(m_alerts.requests().size(), 1u);
    EXPECT_EQ(m_alerts.requests().front().title, QStringLiteral("Export Failed"));
    EXPECT_TRUE(m_alerts.requests().front().message.startsWith("Could not write the settings file.\n\n"))
        << m_alerts.requests().front().message.toStdString();
    // Something has to follow the fixed opening: an alert that says only that the write failed,
    // without a reason, doesn't pass.
    EXPECT_GT(m_alerts.requests().front().message.size(), QString("Could not write the settings file.\n\n").size());
    EXPECT_FALSE(view()->isShowingExportSuccess());

    // Another user's link in a shared folder leading to the user's file: refused, with the reason.
    const QString planted = test::plantForeignLink(tempPath("shared"), "vantile-settings.json", path);
    // An empty path means that no such link could be made. The test then ends here, with the
    // checks above already done.
    if (planted.isEmpty())
        return; // only root can plant another user's link
    // The link leads to the file exported above, so its bytes are kept to show afterwards that the
    // refused export did not write through the link.
    const QByteArray before = fileBytes(path);
    m_panels.queueAnswer(planted);
    click(tab->exportButton());
    // Requests add up over the test: this is the second failure, and back() is the newest.
    ASSERT_EQ(m_alerts.requests().size(), 2u);
    EXPECT_EQ(m_alerts.requests().back().title, QStringLiteral("Export Failed"));
    EXPECT_TRUE(
        m_alerts.requests().back().message.contains("a symbolic link that another user put in the shared folder"))
        << m_alerts.requests().back().message.toStdString();
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(view()->isShowingExportSuccess());
}

TEST_F(GeneralSettingsTabTest, ABadImportSaysSoAndChangesNothing)
{
    GeneralSettingsTab* tab = open();
    m_panels.queueAnswer(std::nullopt);
    click(tab->importButton());
    // A cancelled open panel is asked for like any other, but must end without an alert and
    // without the success toast.
    EXPECT_EQ(m_panels.requests().front().kind, ScriptedFilePanelPresenter::Request::Kind::OpenJSON);
    EXPECT_TRUE(m_alerts.requests().empty());
    EXPECT_FALSE(view()->isShowingImportSuccess());

    // The store has notes off while the file below says on, so an import that applied some values
    // before it failed would be seen.
    widgets().setShowNotes(false);
    // Goes through JSON to leave out one key, which gives a file that parses well but is not a
    // complete backup. The second file doesn't parse at all, and both must end in the same alert.
    QJsonObject withoutNote = QJsonDocument::fromJson(m_state->settingsBackup().makeSettingsExport().toJson()).object();
    withoutNote.remove("noteContent");
    withoutNote.insert("showNotes", true);
    const struct {
        const char* name;
        QByteArray contents;
    } files[] = {
        {"no-note.json", QJsonDocument(withoutNote).toJson()},
        {"not-json.json", "this is { not json"},
    };
    // Writes out what is pending, so the reference bytes already hold the change to notes. Without
    // it, that late write would look like a change made by the import.
    defaults().flush();
    const QByteArray storedBefore = fileBytes(path());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Alerts from the earlier file stay in the list, so the count is compared with the one
        // before this round.
        const std::size_t alertsBefore = m_alerts.requests().size();
        writeFileBytes(tempPath(f.name), f.contents);
        m_panels.queueAnswer(tempPath(f.name));
        click(tab->importButton());
        ASSERT_EQ(m_alerts.requests().size(), alertsBefore + 1);
        const AlertRequest& asked = m_alerts.requests().back();
        EXPECT_EQ(asked.title, QStringLiteral("Import Failed"));
        EXPECT_TRUE(asked.message.startsWith("The selected file is not a valid settings backup.\n"))
            << asked.message.toStdString();
        EXPECT_FALSE(view()->isShowingImportSuccess());
        EXPECT_FALSE(widgets().showNotes());
        EXPECT_FALSE(tab->widgetToggle(WidgetType::notes)->isChecked());
        // Flushed again, so that anything the failed import had left waiting would reach the file
        // before the comparison.
        defaults().flush();
        EXPECT_EQ(fileBytes(path()), storedBefore);
    }
}

TEST_F(GeneralSettingsTabTest, AGoodImportShowsItsToastAndTheImportedValuesAtOnce)
{
    GeneralSettingsTab* tab = open();
    // This folder is created and "gone" is not, which is the only difference that matters between
    // the two entries in the backup.
    const QString folder = tempPath("Music");
    ASSERT_TRUE(QDir().mkpath(folder));
    SettingsBackup::SettingsExport backup = m_state->settingsBackup().makeSettingsExport();
    backup.showNotes = false;
    backup.showSystemStats = false;
    backup.quickActionFolders = std::vector<QuickActionFolder>{
        {QUuid::createUuid(), "Music", folder.toStdString()},
        {QUuid::createUuid(), "Gone", tempPath("gone").toStdString()},
    };
    writeFileBytes(tempPath("good.json"), backup.toJson());
    m_panels.queueAnswer(tempPath("good.json"));
    click(tab->importButton());
    EXPECT_TRUE(m_alerts.requests().empty());
    EXPECT_TRUE(view()->isShowingImportSuccess());
    EXPECT_EQ(view()->toast()->message(), QStringLiteral("Settings imported successfully"));
    EXPECT_FALSE(tab->widgetToggle(WidgetType::notes)->isChecked());
    EXPECT_FALSE(tab->widgetToggle(WidgetType::systemStats)->isChecked());
    EXPECT_TRUE(tab->widgetToggle(WidgetType::calendar)->isChecked());
    // The backup names two folders, but only the one that exists on disk gets a row. The default
    // rows are replaced, not added to.
    EXPECT_EQ(rowLabels(tab), QStringList{"Music"});
    EXPECT_EQ(tab->folderRows().front()->symbolName(), QStringLiteral("music.note"));
}

TEST_F(GeneralSettingsTabTest, TheTabFollowsTheAppearanceInPlace)
{
    GeneralSettingsTab* tab = open();
    // Row and caption are fetched once, before the theme changes. Rows built anew would have
    // another address and fail the comparison in the loop.
    SettingsFolderRow* row = tab->folderRows().front();
    QLabel* caption = tab->section(GeneralSettingsTab::Section::Widgets)->findChild<QLabel*>("settingsCaption");
    ASSERT_NE(caption, nullptr);
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // The mode is set first and announced second, so widgets that recolour on the notice read
        // the new colours.
        AppTheme::setLightMode(light);
        AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
        // The same widgets, recoloured.
        EXPECT_EQ(tab->folderRows().front(), row);
        // The label is compared with the named light or dark colour, which ties the result to the
        // mode; the colours below are asked from AppTheme after the switch and so follow it.
        EXPECT_EQ(row->labelView()->palette().color(QPalette::WindowText),
                  toQColor(light ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary));
        EXPECT_EQ(row->pathView()->palette().color(QPalette::WindowText), toQColor(AppTheme::textMuted()));
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), toQColor(AppTheme::textMuted()));
        EXPECT_EQ(tab->section(GeneralSettingsTab::Section::Data)->header()->palette().color(QPalette::WindowText),
                  toQColor(AppTheme::textSecondary()));
    }
    // The mode is static and the fixture's destructor puts back only the preset, so the test
    // itself has to leave the mode dark.
    AppTheme::setLightMode(false);
}

} // namespace
} // namespace vantile
