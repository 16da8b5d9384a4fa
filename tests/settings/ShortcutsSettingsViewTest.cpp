/*
 * Exercises the whole Shortcuts tab: its rows and tints, the conflict banner, export, import and
 * reset, and the tab inside the settings window. Bindings are mostly changed through the shortcut
 * store, and the rows, banner and menu are expected to follow without being rebuilt. Export,
 * import and reset ask for a file or a confirmation through scripted presenters, so a test queues
 * the answers before it clicks the button. The outcome is then read from the config, the widgets,
 * the presenters' recorded requests and the files written.
 */
#include "settings/ShortcutsSettingsView.h"

#include "common/TestSupport.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/PlainText.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsToast.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutsTabHarness.h"
#include "theme/ThemePreset.h"
#include "widgets/WidgetColors.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

namespace vantile {
namespace {

using namespace std::chrono_literals;
using M = ShortcutModifier;

// Adds to the tab harness what these tests share: files in the fixture's directory, binding
// changes that go through the store, and short ways to read a label's colour and the latest alert.
class ShortcutsSettingsViewTest : public ShortcutsTabTest {
protected:
    // Builds a path without creating anything, so it also serves for files that are meant to be
    // missing.
    QString file(const QString& name) const { return m_dir.path() + "/" + name; }
    // Returns the path, ready to be queued as the file panel's answer. The content is flushed when
    // the QFile closes at the end of the function, so callers can read it straight away.
    QString writeFile(const QString& name, const QByteArray& content) const
    {
        QFile out(file(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return out.fileName();
    }
    // Takes a pointer to member so that a test or a table can name the action to change. The
    // change goes through the store's own update call, which is how the tab and the menu come to
    // hear of it.
    void bind(ShortcutBinding ShortcutConfig::*field, ShortcutBinding binding)
    {
        m_state->shortcuts().updateShortcutConfig([&](ShortcutConfig& c) { c.*field = binding; });
    }
    QColor labelColor(const char* id) const { return row(id)->labelView()->palette().color(QPalette::WindowText); }
    // Needs at least one request, since back() on an empty container is undefined; tests assert
    // the number of requests before they use it.
    const AlertRequest& lastAlert() const { return m_alertPresenter.requests().back(); }
};

TEST_F(ShortcutsSettingsViewTest, FiveTintedGroupsHoldTheFifteenRowsAndTheCommandsTintFollowsTheAccent)
{
    std::vector<QString> ids;
    for (ShortcutRowView* r : m_tab->rows())
        ids.push_back(r->id());
    // Compared as a whole list, so a new, missing or moved row fails here. A new action has to be
    // added at its place in the tab.
    EXPECT_EQ(ids,
              (std::vector<QString>{"newTab", "closeTab", "switchLeft", "switchRight", "moveLeft", "moveRight",
                                    "moveUp", "moveDown", "renameTab", "clearTerminal", "clearHistory", "toggleSidebar",
                                    "focusNotes", "saveNoteReturn", "saveNoteCmdS"}));
    for (const auto& section : ShortcutsSettingsView::sections())
        EXPECT_TRUE(section.icon.isRegistered()) << section.id;
    EXPECT_EQ(row("saveNoteReturn")->pill()->text(), QStringLiteral("⌘↩"));
    EXPECT_EQ(row("saveNoteCmdS")->label(), QStringLiteral("Save Note (Cmd+S)"));
    EXPECT_EQ(row("newTab")->tint(), toQColor(AppTheme::ansiCyan));
    EXPECT_EQ(row("focusNotes")->tint(), toQColor(AppTheme::ansiMagenta));

    // The commands group has no colour of its own but takes the accent, so its tint changes with
    // the preset while nothing in the shortcut config changes.
    EXPECT_EQ(row("clearTerminal")->tint(), toQColor(accent(ThemePreset::green)));
    AppTheme::setCurrentPreset(ThemePreset::purple);
    EXPECT_EQ(row("clearTerminal")->tint(), toQColor(accent(ThemePreset::purple)));
}

TEST_F(ShortcutsSettingsViewTest, TheBannerCountsActionsAndBothRowsTurnYellow)
{
    EXPECT_FALSE(m_tab->isShowingConflictBanner()) << "the defaults clash nowhere";
    // Either no height or not being visible counts as hidden.
    EXPECT_EQ(m_tab->conflictBanner()->height() > 0 && m_tab->conflictBanner()->isVisible(), false);
    EXPECT_EQ(row("newTab")->pill()->toolTip(), plainToolTip(QStringLiteral("Click to record new shortcut")));
    // The normal label colour, kept to show that uninvolved rows hold it and that the clashing
    // rows return to it.
    const QColor primary = labelColor("newTab");

    bind(&ShortcutConfig::switchLeft, ShortcutBinding::defaultNewTab);
    // The title counts the actions involved, not the pairs: two actions on ⌘T make 2, and a third
    // one below makes 3.
    EXPECT_EQ(m_tab->conflictTitle(), QStringLiteral("2 shortcut conflicts"));
    QStringList lines = m_tab->conflictLines();
    // Sorted because the order of the lines is not what is being checked.
    lines.sort();
    // Each says which of the two the combination runs: the first in the menus.
    EXPECT_EQ(lines, (QStringList{"New Tab × Switch Left: ⌘T runs New Tab", "Switch Left × New Tab: ⌘T runs New Tab"}));
    for (const char* id : {"newTab", "switchLeft"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(labelColor(id), toQColor(AppTheme::ansiYellow));
        EXPECT_TRUE(row(id)->showsConflictSymbol());
        EXPECT_EQ(row(id)->pillTextColor(), toQColor(AppTheme::ansiYellow));
    }
    // The tooltip lists the other actions on the combination, not the row's own, and then says
    // which one runs.
    EXPECT_EQ(row("newTab")->pill()->toolTip(),
              plainToolTip(QStringLiteral("Conflicts with: Switch Left (⌘T runs New Tab) — click to change")));
    EXPECT_EQ(labelColor("closeTab"), primary);
    EXPECT_FALSE(row("closeTab")->showsConflictSymbol());

    bind(&ShortcutConfig::renameTab, ShortcutBinding{"t", {M::command}});
    EXPECT_EQ(m_tab->conflictTitle(), QStringLiteral("3 shortcut conflicts"));
    // The title still gives the full count, so the limit on lines does not hide how many actions
    // are involved.
    EXPECT_EQ(m_tab->conflictLines().size(), 2) << "two lines at most";
    EXPECT_EQ(
        row("newTab")->pill()->toolTip(),
        plainToolTip(QStringLiteral("Conflicts with: Switch Left, Rename Tab (⌘T runs New Tab) — click to change")));

    // Back to the defaults, where nothing clashes, the banner goes and the labels lose their
    // yellow.
    m_state->shortcuts().setShortcutConfig(ShortcutConfig{});
    EXPECT_FALSE(m_tab->isShowingConflictBanner());
    EXPECT_EQ(labelColor("newTab"), primary);
}

// The window's fixed commands share the combinations too: a binding on one
// of them is named with it, and so is the one that runs.
TEST_F(ShortcutsSettingsViewTest, TheBannerNamesTheWindowsOwnCommandsAndWhatRuns)
{
    // One binding put on one action, with the banner line it must produce; the id names the row
    // that has to show the symbol.
    struct Case {
        const char* what;
        ShortcutBinding ShortcutConfig::*field;
        ShortcutBinding binding;
        const char* id;
        QString line;
    };
    // The winner differs by case: Quit and Copy run ahead of a binding on their keys, while Rename
    // Tab runs ahead of the pane's Find. The last case stores "T" and must still clash with New
    // Tab's "t".
    const Case cases[] = {
        {"Quit keeps Super+Q",
         &ShortcutConfig::closeTab,
         {"q", {M::command}},
         "closeTab",
         QStringLiteral("Close Tab × Quit Vantile: ⌘Q runs Quit Vantile")},
        {"the terminal's copy",
         &ShortcutConfig::newTab,
         {"c", {M::command}},
         "newTab",
         QStringLiteral("New Tab × Copy: ⌘C runs Copy")},
        {"a binding on the pane's find runs",
         &ShortcutConfig::renameTab,
         {"f", {M::command}},
         "renameTab",
         QStringLiteral("Rename Tab × Find: ⌘F runs Rename Tab")},
        {"an upper-case key is the same key",
         &ShortcutConfig::closeTab,
         {"T", {M::command}},
         "closeTab",
         QStringLiteral("Close Tab × New Tab: ⌘T runs New Tab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults. A binding left from the case before would add its
        // own conflict, and with two lines at most it could push the expected one out.
        m_state->shortcuts().setShortcutConfig(ShortcutConfig{});
        bind(c.field, c.binding);
        // Looks for the line among the others, because a clash between two actions also lists the
        // pair the other way round.
        EXPECT_TRUE(m_tab->conflictLines().contains(c.line)) << m_tab->conflictLines().join("|").toStdString();
        EXPECT_TRUE(row(c.id)->showsConflictSymbol());
    }
}

TEST_F(ShortcutsSettingsViewTest, RowsChangeInPlaceSoARecordingOutlivesABindingChange)
{
    // The pointer is kept to prove that the row is the same object after the change. A rebuilt row
    // would drop the recording along with its key handler.
    ShortcutRowView* before = row("moveLeft");
    startRecording("moveLeft");
    bind(&ShortcutConfig::moveLeft, ShortcutBinding{"h", {M::command}});
    EXPECT_EQ(row("moveLeft"), before);
    EXPECT_TRUE(before->isRecording());
    // The row takes the new binding even while it is recording, and the press below then replaces
    // it.
    EXPECT_EQ(before->binding(), (ShortcutBinding{"h", {M::command}}));
    press(Qt::Key_G, Qt::MetaModifier);
    EXPECT_EQ(config().moveLeft, (ShortcutBinding{"g", {M::command}}));
}

TEST_F(ShortcutsSettingsViewTest, ExportWritesCompactJsonOfTheFifteenActionsAndShowsItsToast)
{
    // A binding that differs from the default, so the round trip below cannot pass by exporting a
    // default profile.
    bind(&ShortcutConfig::newTab, ShortcutBinding{"n", {M::command, M::option}});
    m_panelPresenter.queueAnswer(file("mine.json"));
    click(m_tab->exportButton());
    ASSERT_EQ(m_panelPresenter.requests().size(), 1u);
    const auto& request = m_panelPresenter.requests().front();
    EXPECT_EQ(request.title, QStringLiteral("Export Shortcuts"));
    EXPECT_EQ(request.message, QStringLiteral("Choose where to save your keyboard shortcut profile."));
    EXPECT_EQ(request.proposedName, QStringLiteral("vantile-shortcuts.json"));

    QFile written(file("mine.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_FALSE(bytes.contains('\n')) << "compact";
    // In the raw string, \r is a backslash and an r: JSON's escape for the carriage return, not
    // the character itself.
    EXPECT_TRUE(bytes.contains(R"("saveNoteReturn":{"key":"\r","modifiers":["command"]})")) << bytes.constData();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(object.size(), 15);
    // Decoding the written bytes must give back the current config, so an exported profile can be
    // imported again.
    EXPECT_EQ(ShortcutConfig::decode(bytes), config());
    // Masks out the read bits of group and others and expects none of them to be set.
    EXPECT_EQ(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    EXPECT_TRUE(m_tab->isShowingExportToast());
    EXPECT_EQ(m_tab->toast()->message(), QStringLiteral("Shortcuts exported successfully"));
    EXPECT_TRUE(m_alertPresenter.requests().empty());
    // The second export comes 1 s after the first. Another second later the first toast's 1.8 s
    // are over, but the latest export is just 1 s old, so the toast stays; the last 800 ms bring
    // it to 1.8 s.
    m_clock.advance(1s);
    m_panelPresenter.queueAnswer(file("again.json"));
    click(m_tab->exportButton());
    m_clock.advance(1s);
    EXPECT_TRUE(m_tab->isShowingExportToast()) << "1.8 s after the latest export";
    m_clock.advance(800ms);
    EXPECT_FALSE(m_tab->isShowingExportToast());

    // Cancelled: nothing at all.
    click(m_tab->exportButton());
    EXPECT_FALSE(m_tab->isShowingExportToast());
    EXPECT_TRUE(m_alertPresenter.requests().empty());
}

TEST_F(ShortcutsSettingsViewTest, AFailedExportSaysWhyAndShowsNoToast)
{
    // The folder does not exist, so the file cannot be created there.
    m_panelPresenter.queueAnswer(file("missing-folder/out.json"));
    click(m_tab->exportButton());
    ASSERT_EQ(m_alertPresenter.requests().size(), 1u);
    EXPECT_EQ(lastAlert().title, QStringLiteral("Export Failed"));
    EXPECT_TRUE(lastAlert().message.startsWith(QStringLiteral("Could not write the shortcuts file.\n\n")));
    // Longer than the fixed opening, which means that a reason follows it.
    EXPECT_GT(lastAlert().message.size(), QStringLiteral("Could not write the shortcuts file.\n\n").size());
    EXPECT_FALSE(m_tab->exportError().has_value()) << "cleared when the alert closed";
    EXPECT_FALSE(m_tab->isShowingExportToast());

    // Another user's link in a shared folder would have the export replace
    // a file of the user's: refused, and the alert says why.
    const QString mine = writeFile("mine.json", "mine");
    const QString planted = test::plantForeignLink(m_dir.path(), "vantile-shortcuts.json", mine);
    // An empty path means that the link could not be made, and the rest of the test is then left
    // out without failing.
    if (planted.isEmpty())
        return; // only root can plant another user's link
    m_panelPresenter.queueAnswer(planted);
    click(m_tab->exportButton());
    // The presenter keeps its earlier requests, so the refusal is the second one.
    ASSERT_EQ(m_alertPresenter.requests().size(), 2u);
    EXPECT_EQ(lastAlert().title, QStringLiteral("Export Failed"));
    EXPECT_TRUE(
        lastAlert().message.contains(QStringLiteral("a symbolic link that another user put in the shared folder")))
        << lastAlert().message.toStdString();
    // The link's target must still hold its old content: the export may neither follow the link
    // nor empty the file before it refuses.
    QFile kept(mine);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    EXPECT_FALSE(m_tab->isShowingExportToast());
}

TEST_F(ShortcutsSettingsViewTest, ABrokenProfileIsRefusedAndNothingIsStaged)
{
    // The encoded defaults are the good profile that most of the broken ones are made from, each
    // with a single thing wrong, so the refusal can be put down to that one change.
    const QByteArray valid = ShortcutConfig{}.encoded();
    QJsonObject withoutFocusNotes = QJsonDocument::fromJson(valid).object();
    withoutFocusNotes.remove("focusNotes");
    QJsonObject withCmd = QJsonDocument::fromJson(valid).object();
    // The name the format knows is "command"; "cmd" must be refused and not dropped, which would
    // leave the key without a modifier.
    withCmd.insert("newTab", QJsonObject{{"key", "t"}, {"modifiers", QJsonArray{"cmd"}}});
    QJsonObject bareKey = QJsonDocument::fromJson(valid).object();
    // An arrow without modifiers is well-formed JSON with known names, so it is the rules for a
    // binding that must turn it down.
    bareKey.insert("moveUp", QJsonObject{{"key", "↑"}, {"modifiers", QJsonArray{}}});
    QJsonObject emptyKey = QJsonDocument::fromJson(valid).object();
    emptyKey.insert("newTab", QJsonObject{{"key", ""}, {"modifiers", QJsonArray{"command"}}});
    // One bad binding among fifteen good ones refuses the whole profile.
    const auto withBinding = [&](const char* action, const QString& key, const QJsonArray& modifiers) {
        QJsonObject profile = QJsonDocument::fromJson(valid).object();
        profile.insert(action, QJsonObject{{"key", key}, {"modifiers", modifiers}});
        return QJsonDocument(profile).toJson(QJsonDocument::Compact);
    };
    QJsonArray manyCommands;
    for (int i = 0; i < 70000; ++i)
        manyCommands.append("command");
    const struct {
        const char* what;
        QByteArray content;
        // A piece of the alert's text that shows the right reason was given. A missing action or
        // an unknown modifier is reported by its JSON name, such as newTab, and a binding that
        // breaks a rule by its label, such as Move Up.
        const char* why;
    } cases[] = {
        {"missing focusNotes", QJsonDocument(withoutFocusNotes).toJson(), "focusNotes"},
        {"the modifier cmd", QJsonDocument(withCmd).toJson(), "newTab"},
        {"not JSON", "this is { not json", "not JSON"},
        {"a JSON array", "[]", "not an object"},
        {"a binding without modifiers", QJsonDocument(bareKey).toJson(), "Move Up"},
        {"a binding without a key", QJsonDocument(emptyKey).toJson(), "New Tab"},
        {"Super twice, hiding a clash with New Tab", withBinding("closeTab", "t", {"command", "command"}),
         "\u201CClose Tab\u201D lists a modifier more than once"},
        {"70,000 modifiers", withBinding("renameTab", "t", manyCommands),
         "\u201CRename Tab\u201D lists a modifier more than once"},
        {"a 900 KB key", withBinding("renameTab", QString(900 * 1024, QLatin1Char('r')), {"command"}),
         "\u201CRename Tab\u201D needs exactly one key"},
        {"a control character", withBinding("renameTab", "\x07", {"command"}),
         "\u201CRename Tab\u201D has a key that is neither"},
        {"a bidi override", withBinding("renameTab", "\u202E", {"command"}),
         "\u201CRename Tab\u201D has a key that is neither"},
        {"Shift+A", withBinding("renameTab", "a", {"shift"}), "\u201CRename Tab\u201D needs Super, Ctrl or Alt"},
    };
    const ShortcutConfig before = config();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh presenter for each case, so that exactly one request means the failure alert and
        // no question before it.
        m_alertPresenter = ScriptedAlertPresenter();
        // The same file serves every case: opening it with WriteOnly truncates it, so nothing of a
        // longer profile is left behind a shorter one.
        m_panelPresenter.queueAnswer(writeFile("broken.json", c.content));
        click(m_tab->importButton());
        ASSERT_EQ(m_alertPresenter.requests().size(), 1u) << "no confirmation";
        EXPECT_EQ(lastAlert().title, QStringLiteral("Import Failed"));
        EXPECT_TRUE(
            lastAlert().message.startsWith(QStringLiteral("The selected file is not a valid shortcut profile.\n\n")));
        EXPECT_TRUE(lastAlert().message.contains(QString::fromUtf8(c.why))) << lastAlert().message.toStdString();
        EXPECT_FALSE(m_tab->hasPendingImport());
        // The refusal must leave the config whole; a profile applied action by action could have
        // changed some of them before it met the bad one.
        EXPECT_EQ(config(), before);
    }

    m_alertPresenter = ScriptedAlertPresenter();
    // A file that cannot be read gets a different opening sentence from one that reads but is no
    // profile.
    m_panelPresenter.queueAnswer(file("not-there.json"));
    click(m_tab->importButton());
    ASSERT_EQ(m_alertPresenter.requests().size(), 1u);
    EXPECT_TRUE(lastAlert().message.startsWith(QStringLiteral("Could not read the selected file.\n\n")));
    EXPECT_FALSE(m_tab->hasPendingImport());
}

TEST_F(ShortcutsSettingsViewTest, AValidProfileAsksFirstAndReplaceAllAppliesIt)
{
    // Starts from the defaults and changes two actions, so applying it must show in both while the
    // other thirteen stay as they are.
    ShortcutConfig imported;
    imported.newTab = ShortcutBinding{"n", {M::command, M::shift}};
    imported.focusNotes = ShortcutBinding{"j", {M::command}};
    const QString path = writeFile("profile.json", imported.encoded());

    m_panelPresenter.queueAnswer(path);
    // Both answers are queued up front, because the click runs through the file panel and then the
    // confirmation.
    m_alertPresenter.queueButton(QStringLiteral("Cancel"));
    click(m_tab->importButton());
    ASSERT_EQ(m_alertPresenter.requests().size(), 1u);
    EXPECT_EQ(lastAlert().title, QStringLiteral("Import Shortcuts"));
    EXPECT_EQ(lastAlert().message,
              QStringLiteral("This will replace all current shortcuts with the imported profile. Continue?"));
    // Stops the test before buttons[1] is read if there are not two buttons.
    ASSERT_EQ(lastAlert().buttons.size(), 2u);
    EXPECT_EQ(lastAlert().buttons[1].text, QStringLiteral("Replace All"));
    EXPECT_EQ(lastAlert().buttons[1].role, AlertButton::Role::Destructive);
    EXPECT_EQ(m_panelPresenter.requests().back().title, QStringLiteral("Import Shortcuts"));
    EXPECT_EQ(m_panelPresenter.requests().back().message,
              QStringLiteral("Choose a JSON file containing a keyboard shortcut profile."));
    EXPECT_FALSE(m_tab->hasPendingImport()) << "Cancel drops it";
    // With nothing pending, applying must change no binding and show no toast.
    m_tab->applyPendingImport();
    EXPECT_EQ(config(), ShortcutConfig{});
    EXPECT_FALSE(m_tab->isShowingImportToast());

    // The first import used up its answer, so the same path is queued again.
    m_panelPresenter.queueAnswer(path);
    m_alertPresenter.queueButton(QStringLiteral("Replace All"));
    click(m_tab->importButton());
    EXPECT_EQ(config(), imported);
    EXPECT_FALSE(m_tab->hasPendingImport());
    EXPECT_EQ(menuItem("New Tab"), QStringLiteral("New Tab (⇧⌘N)"));
    EXPECT_EQ(menuItem("Focus Notes"), QStringLiteral("Focus Notes (⌘J)"));
    EXPECT_EQ(row("newTab")->pill()->text(), QStringLiteral("⇧⌘N"));
    EXPECT_TRUE(m_tab->isShowingImportToast());
    EXPECT_EQ(m_tab->toast()->message(), QStringLiteral("Shortcuts imported successfully"));
    // The stored object is the whole profile, not just the two changed actions.
    EXPECT_EQ(onDisk().value("customShortcuts").toObject(), imported.toJson());
}

TEST_F(ShortcutsSettingsViewTest, ResetAsksThenRestoresEveryDefaultAndStoresOnceWithoutAToast)
{
    bind(&ShortcutConfig::newTab, ShortcutBinding{"n", {M::command}});
    bind(&ShortcutConfig::moveUp, ShortcutBinding{"k", {M::command, M::control}});
    const ShortcutConfig changed = config();
    // Created after the two binds, so their signals are not counted.
    QSignalSpy changes(&m_state->shortcuts(), &ShortcutStore::shortcutConfigChanged);

    m_alertPresenter.queueButton(QStringLiteral("Cancel"));
    click(m_tab->resetButton());
    ASSERT_EQ(m_alertPresenter.requests().size(), 1u);
    EXPECT_EQ(lastAlert().title, QStringLiteral("Reset All Shortcuts"));
    EXPECT_EQ(lastAlert().message,
              QStringLiteral("This will reset all shortcuts to their default values. This action "
                             "cannot be undone."));
    EXPECT_EQ(lastAlert().buttons[1].text, QStringLiteral("Reset"));
    // Cancel leaves both changed bindings in place.
    EXPECT_EQ(config(), changed);

    m_alertPresenter.queueButton(QStringLiteral("Reset"));
    click(m_tab->resetButton());
    EXPECT_EQ(config(), ShortcutConfig{});
    // Two actions return to their defaults with a single signal: the config is replaced as a
    // whole, not action by action.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(onDisk().value("customShortcuts").toObject(), ShortcutConfig{}.toJson());
    EXPECT_FALSE(m_tab->isShowingImportToast());
    EXPECT_FALSE(m_tab->isShowingExportToast());
    // Checked on the toast itself as well, so that a toast with some other message would fail too.
    EXPECT_FALSE(m_tab->toast()->isPresented());
}

TEST_F(ShortcutsSettingsViewTest, TheBannersHeadlineReadsOnTheWindowInItsOwnHue)
{
    // Two actions on ⌘T make the banner appear in the dialog, which reads the same stores.
    bind(&ShortcutConfig::switchLeft, ShortcutBinding::defaultNewTab);
    auto dialog = std::make_unique<SettingsDialog>(SettingsView::Stores::of(*m_state), Qt::NonModal);
    dialog->show();
    // The colours are taken from the window's rendering, so it has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->view()->setSelectedTab(SettingsView::Tab::Shortcuts);
    auto* tab = dialog->view()->tabPage(SettingsView::Tab::Shortcuts)->findChild<ShortcutsSettingsView*>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->isShowingConflictBanner());
    QWidget* banner = tab->conflictBanner();
    QLabel* headline = nullptr;
    // The headline is found by its text, which must equal the title the tab reports.
    for (QLabel* label : banner->findChildren<QLabel*>())
        if (label->text() == tab->conflictTitle())
            headline = label;
    ASSERT_NE(headline, nullptr);
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        AppTheme::setLightMode(light);
        // Switching the mode is followed by a notification, and by a turn of the loop, so that the
        // widgets have taken their new colours before the grab.
        AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
        QCoreApplication::processEvents();
        // What lies behind the words on the screen: the banner's tint on the window.
        const QPoint inside = banner->mapTo(dialog.get(), QPoint(3, banner->height() / 2));
        const QColor behind = dialog->grab().toImage().pixelColor(inside);
        const QColor shown = headline->palette().color(QPalette::WindowText);
        // 4.5 to 1 is the least contrast WCAG level AA asks of normal-size text.
        EXPECT_GE(contrastRatio(shown, behind), 4.5) << shown.name().toStdString() << " on " << behind.name().toStdString();
        // The hue alone is compared, so the headline may be made darker or lighter for contrast as
        // long as it stays the same yellow.
        EXPECT_NEAR(shown.hslHueF(), toQColor(AppTheme::ansiYellow).hslHueF(), 0.01);
    }
    // The mode is set for the whole process, not for this dialog, so it is put back to dark before
    // the test ends.
    AppTheme::setLightMode(false);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
}

TEST_F(ShortcutsSettingsViewTest, TheSettingsWindowShowsTheTabAndARecordingEscapeLeavesTheSheetOpen)
{
    auto* dialog = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The row listens for keys, so the dialog is made the active window before any are sent.
    dialog->activateWindow();
    SettingsView* view = dialog->view();
    view->setSelectedTab(SettingsView::Tab::Shortcuts);
    // The dialog builds its own tab, a different object from the harness's m_tab, so its rows have
    // to be reached from here.
    auto* tab = view->tabPage(SettingsView::Tab::Shortcuts)->findChild<ShortcutsSettingsView*>();
    ASSERT_NE(tab, nullptr);
    click(tab->row(QStringLiteral("closeTab"))->pill());
    // Sent to the native window, as a real key would be, so it passes the recorder before the
    // dialog can take Escape as a request to close.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible()) << "the Escape was the recorder's";
    EXPECT_FALSE(tab->row(QStringLiteral("closeTab"))->isRecording());
    delete dialog;
}

} // namespace
} // namespace vantile
