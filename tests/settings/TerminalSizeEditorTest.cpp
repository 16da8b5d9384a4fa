/*
 * Checks the editor that gives each layout its own terminal size, from its chips, number boxes and
 * reset button through to the size store, the defaults file and running sessions. The fixture
 * opens a settings dialog over a launched state and runs on a manual clock, so delayed saves land
 * when a test advances it. Two layouts matter throughout: the one being edited, which starts as 2
 * Columns, and the one the window shows, Grid 4. A size reaches the panes at once just when the
 * two are the same.
 */
#include "settings/TerminalSizeEditor.h"

#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/QtColor.h"
#include "platform/qt/PlainText.h"
#include "sessions/PTYSessionManager.h"
#include "settings/GeneralSettingsTab.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsView.h"
#include "widgets/SymbolButton.h"

#include <QLabel>
#include <QTest>

namespace vantile {
namespace {

using namespace std::chrono_literals;
using Sizes = TerminalSizeStore::TerminalSizes;

class TerminalSizeEditorTest : public AppStateTest {
protected:
    // The pointer does not own the dialog, so it is deleted here, while the state whose stores it
    // uses still exists.
    ~TerminalSizeEditorTest() override { delete m_dialog.data(); }

    // A settings window over a store launched on `stored`, as the user opens it.
    TerminalSizeEditor* open(QJsonObject stored = {}, bool shells = false)
    {
        // Lets a test open settings again and again: the old dialog goes before the state under it
        // is replaced.
        delete m_dialog.data();
        m_state = shells ? launch(std::move(stored)) : launchWithoutShells(std::move(stored));
        // What the launch itself puts off lands first.
        m_clock.advance(2s);
        onDisk();
        // Counted after the launch's delayed writes have landed, so a later difference comes from
        // the dialog or the test.
        m_writesAtLaunch = defaults().writeCount();
        m_dialog = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.data()));
        auto* editor = m_dialog->view()->findChild<GeneralSettingsTab*>()->terminalSizeEditor();
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    LayoutStore& layouts() { return m_state->layouts(); }
    TerminalSizeStore& terminalSizes() { return m_state->terminalSizes(); }
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }
    static QString shown(const TerminalSizeBox* box) { return box->numberLabel()->text(); }

    std::shared_ptr<AppState> m_state;
    int m_writesAtLaunch = 0;
    QPointer<SettingsDialog> m_dialog;
};

TEST_F(TerminalSizeEditorTest, ANewViewEditsTheFirstLayoutWhateverTheWindowShows)
{
    TerminalSizeEditor* editor = open();
    // The window shows the fourth layout, so an editor that followed the window would fail the
    // checks below.
    ASSERT_EQ(layouts().currentLayout(), LayoutType::grid4);

    // In the order of kAllLayoutTypes, which the loop indexes side by side with this list.
    const char* names[] = {"2 Columns", "2 Rows", "3 Columns", "Grid 4", "Custom"};
    for (std::size_t i = 0; i < kAllLayoutTypes.size(); ++i) {
        QAbstractButton* chip = editor->layoutChip(kAllLayoutTypes[i]);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), QString::fromLatin1(names[i]));
        EXPECT_TRUE(chip->isVisible());
        EXPECT_EQ(chip->isChecked(), i == 0) << names[i];
        if (i > 0) {
            EXPECT_GT(chip->x(), editor->layoutChip(kAllLayoutTypes[i - 1])->x());
        }
    }
    EXPECT_EQ(editor->editingLayout(), LayoutType::twoColumns);
    EXPECT_EQ(editor->sizeTitle()->text(), QStringLiteral("Size for \u201C2 Columns\u201D"));
    EXPECT_EQ(shown(editor->columnsBox()), QStringLiteral("88"));
    EXPECT_EQ(shown(editor->rowsBox()), QStringLiteral("20"));
    EXPECT_TRUE(editor->explanation()->text().startsWith("Each layout can have its own terminal size."));

    // Nothing to reset: dimmed, and a click does nothing.
    SymbolButton* reset = editor->resetButton();
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_NEAR(reset->color().alphaF(), 0.3, 0.01);
    EXPECT_EQ(reset->toolTip(), plainToolTip(QStringLiteral("Reset \u201C2 Columns\u201D to 88\u00D720")));
    // The button is disabled, so the click must leave the store without an entry.
    click(reset);
    EXPECT_TRUE(terminalSizes().layoutTerminalCols().empty());

    // Opening the window wrote nothing.
    m_clock.advance(1s);
    // Saves are delayed, so the clock moves on before the writes are counted; a save set off by
    // opening would land here.
    onDisk();
    EXPECT_EQ(defaults().writeCount(), m_writesAtLaunch);

    // Another chip edits that layout; its tooltip names it.
    click(editor->layoutChip(LayoutType::grid4));
    EXPECT_EQ(editor->editingLayout(), LayoutType::grid4);
    EXPECT_TRUE(editor->layoutChip(LayoutType::grid4)->isChecked());
    EXPECT_FALSE(editor->layoutChip(LayoutType::twoColumns)->isChecked());
    EXPECT_EQ(reset->toolTip(), plainToolTip(QStringLiteral("Reset \u201CGrid 4\u201D to 88\u00D720")));
    EXPECT_EQ(TerminalSizeEditor::resetHelpText(LayoutType::grid4),
              QStringLiteral("Reset \u201CGrid 4\u201D to 88\u00D720"));
    EXPECT_EQ(editor->sizeTitle()->text(), QStringLiteral("Size for \u201CGrid 4\u201D"));
}

TEST_F(TerminalSizeEditorTest, AStepStoresBothNumbersAndTheResetRemovesThem)
{
    TerminalSizeEditor* editor = open();
    click(editor->columnsBox()->upButton());
    EXPECT_EQ(terminalSizes().layoutTerminalCols(), (Sizes{{"2 Columns", 89}}));
    // The rows were not touched, yet their 20 is stored along with the 89 columns: a layout's size
    // is kept as a pair.
    EXPECT_EQ(terminalSizes().layoutTerminalRows(), (Sizes{{"2 Columns", 20}}));
    EXPECT_EQ(shown(editor->columnsBox()), QStringLiteral("89"));
    EXPECT_TRUE(editor->resetButton()->isEnabled());
    EXPECT_NEAR(editor->resetButton()->color().alphaF(), 1.0, 0.01);
    // Written once the steps pause.
    m_clock.advance(TerminalSizeStore::kTerminalDimensionsSaveDelay);
    EXPECT_EQ(onDisk().value("layoutTerminalCols"), (QJsonObject{{"2 Columns", 89}}));

    click(editor->rowsBox()->downButton());
    EXPECT_EQ(terminalSizes().layoutTerminalRows(), (Sizes{{"2 Columns", 19}}));

    // The clock has not moved since the rows went to 19, so that step's save has not landed yet.
    // After the delay the file must show the reset state and not the step.
    click(editor->resetButton());
    EXPECT_TRUE(terminalSizes().layoutTerminalCols().empty());
    EXPECT_TRUE(terminalSizes().layoutTerminalRows().empty());
    EXPECT_EQ(shown(editor->columnsBox()), QStringLiteral("88"));
    EXPECT_EQ(shown(editor->rowsBox()), QStringLiteral("20"));
    EXPECT_FALSE(editor->resetButton()->isEnabled());
    m_clock.advance(TerminalSizeStore::kTerminalDimensionsSaveDelay);
    EXPECT_EQ(onDisk().value("layoutTerminalCols"), QJsonObject());
}

TEST_F(TerminalSizeEditorTest, StepsStayWithinTheBoundsAndASizeOutsideShowsAsStored)
{
    // The table below is written for these bounds, so a change to one of them has to be carried
    // into its rows.
    EXPECT_EQ(TerminalSizeEditor::kMinCols, 40);
    EXPECT_EQ(TerminalSizeEditor::kMinRows, 10);
    EXPECT_EQ(TerminalSizeEditor::kMaxSide, 999);
    struct Row {
        const char* what;
        int cols;
        int rows;
        bool onColumns;
        int delta;
        int expectedCols;
        int expectedRows;
    };
    // The step is added first and the result then brought into the bounds. From 30 columns both
    // arrows therefore lead to 40, since 31 and 29 are each below the minimum, and from 2000 rows
    // one up leads down to 999.
    const Row rows[] = {
        {"columns at their minimum", 40, 20, true, -1, 40, 20},
        {"columns at their maximum", 999, 20, true, +1, 999, 20},
        {"rows at their minimum", 88, 10, false, -1, 88, 10},
        {"rows at their maximum", 88, 999, false, +1, 88, 999},
        {"an imported 30 columns, one up", 30, 20, true, +1, 40, 20},
        {"an imported 30 columns, one down", 30, 20, true, -1, 40, 20},
        {"imported rows past the maximum, one up", 88, 2000, false, +1, 88, 999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TerminalSizeEditor* editor = open({{"layoutTerminalCols", QJsonObject{{"2 Columns", row.cols}}},
                                           {"layoutTerminalRows", QJsonObject{{"2 Columns", row.rows}}}});
        // Shown as stored, however far outside.
        EXPECT_EQ(shown(editor->columnsBox()), QString::number(row.cols));
        EXPECT_EQ(shown(editor->rowsBox()), QString::number(row.rows));
        TerminalSizeBox* box = row.onColumns ? editor->columnsBox() : editor->rowsBox();
        SymbolButton* arrow = row.delta > 0 ? box->upButton() : box->downButton();
        // An arrow is enabled when pressing it would change the number. At 40 columns down is
        // disabled, but at 30 it is enabled because it leads to 40.
        const bool changes = row.onColumns ? row.expectedCols != row.cols : row.expectedRows != row.rows;
        EXPECT_EQ(arrow->isEnabled(), changes);
        click(arrow);
        EXPECT_EQ(terminalSizes().layoutTerminalCols(), (Sizes{{"2 Columns", std::uint16_t(row.expectedCols)}}));
        EXPECT_EQ(terminalSizes().layoutTerminalRows(), (Sizes{{"2 Columns", std::uint16_t(row.expectedRows)}}));
        EXPECT_EQ(shown(editor->columnsBox()), QString::number(row.expectedCols));
        EXPECT_EQ(shown(editor->rowsBox()), QString::number(row.expectedRows));
        // The clock has not moved since the click, so a changed size is still waiting to be saved,
        // and a click on a disabled arrow must not have queued anything.
        EXPECT_EQ(terminalSizes().isTerminalDimensionsSavePending(), changes);
    }
}

TEST_F(TerminalSizeEditorTest, AnotherLayoutsSizeResizesNoPaneUntilItIsShown)
{
    // Real shells are needed here, as the test measures the terminal size of a running session.
    TerminalSizeEditor* editor = open({{"defaultShell", "/bin/sh"}}, true);
    PTYSessionManager& manager = m_state->sessionManager();
    const PTYSessionManager::SessionPtr session = manager.session(layouts().paneList().front().id, std::nullopt);
    using Size = std::pair<std::uint16_t, std::uint16_t>;
    ASSERT_EQ(PTYSessionManager::terminalSize(*session), Size(88, 20));

    click(editor->columnsBox()->upButton());
    EXPECT_EQ(terminalSizes().layoutTerminalCols(), (Sizes{{"2 Columns", 89}}));
    // 89 columns now belong to 2 Columns while the window shows Grid 4, so the manager's default
    // and the pane both stay at 88.
    EXPECT_EQ(manager.defaultCols(), 88);
    EXPECT_EQ(PTYSessionManager::terminalSize(*session), Size(88, 20));

    // The window's own layout takes the size at once.
    click(editor->layoutChip(LayoutType::grid4));
    click(editor->rowsBox()->upButton());
    EXPECT_EQ(manager.defaultRows(), 21);
    // Just the rows grow, from 20 to 21. The columns are still 88, which shows that the 89 stored
    // for the other layout did not leak into this one.
    EXPECT_EQ(PTYSessionManager::terminalSize(*session), Size(88, 21));
    // Ends the session started for this test before the fixture is taken down.
    manager.releaseAll();
}

TEST_F(TerminalSizeEditorTest, TheNumbersFollowTheStore)
{
    TerminalSizeEditor* editor = open();
    // An import or another window.
    terminalSizes().setTerminalDimensions(120, 30, LayoutType::twoColumns);
    EXPECT_EQ(shown(editor->columnsBox()), QStringLiteral("120"));
    EXPECT_EQ(shown(editor->rowsBox()), QStringLiteral("30"));
    EXPECT_TRUE(editor->resetButton()->isEnabled());
    // Another layout's change leaves the numbers alone.
    terminalSizes().setTerminalDimensions(200, 50, LayoutType::custom);
    // 200 would show here if the editor took any change of the store for its own; it has to look
    // up the layout being edited.
    EXPECT_EQ(shown(editor->columnsBox()), QStringLiteral("120"));
    // The factory reset.
    m_state->settingsBackup().resetAllSettings();
    EXPECT_EQ(shown(editor->columnsBox()), QStringLiteral("88"));
    EXPECT_EQ(shown(editor->rowsBox()), QStringLiteral("20"));
    EXPECT_FALSE(editor->resetButton()->isEnabled());
}

TEST_F(TerminalSizeEditorTest, TheEditorFollowsTheAppearanceAndTheAccent)
{
    TerminalSizeEditor* editor = open();
    // Each appearance comes with a different accent, so the numbers have to change colour in both
    // rounds and a tint left over from the first would fail the second.
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        AppTheme::setLightMode(light);
        m_state->appearance().setAccentPreset(light ? ThemePreset::orange : ThemePreset::indigo);
        const QColor tint = toQColor(accent(light ? ThemePreset::orange : ThemePreset::indigo));
        EXPECT_EQ(editor->columnsBox()->numberLabel()->palette().color(QPalette::WindowText), tint);
        EXPECT_EQ(editor->rowsBox()->numberLabel()->palette().color(QPalette::WindowText), tint);
        EXPECT_EQ(editor->explanation()->palette().color(QPalette::WindowText), toQColor(AppTheme::textMuted()));
        // No size is stored, so the reset is disabled and keeps its 0.3 opacity while its base
        // colour follows the appearance.
        EXPECT_EQ(editor->resetButton()->color(), toQColor(AppTheme::textMuted(), 0.3));
    }
    // Light mode is static state, so it is put back to dark explicitly for whatever test runs
    // next.
    AppTheme::setLightMode(false);
}

} // namespace
} // namespace vantile
