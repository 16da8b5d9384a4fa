#include "LeftSidebarFixture.h"
#include "SidebarViewFixture.h"

#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/FilePanelPresenter.h"
#include "sidebars/GridPresetRows.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <climits>
#include <memory>

namespace vantile {
namespace {

using namespace std::chrono_literals;

const QUuid kA("{0a1b2c3d-0000-4000-8000-00000000000a}");
const QUuid kB("{0a1b2c3d-0000-4000-8000-00000000000b}");
const QUuid kC("{0a1b2c3d-0000-4000-8000-00000000000c}");

// Keeps order and duplicates, so comparing the result with a list checks the sequence and the
// count as well as the names.
std::vector<std::string> names(const std::vector<GridPreset>& presets)
{
    std::vector<std::string> result;
    for (const GridPreset& preset : presets)
        result.push_back(preset.name);
    return result;
}

// Puts a drag runner in place for one test, then the real one back.
class ScopedDragRunner {
public:
    explicit ScopedDragRunner(GridPresetControls::DragRunner runner)
    {
        GridPresetControls::setDragRunner(std::move(runner));
    }
    // An empty runner brings back the real drag, not whichever runner was set before. Two of these
    // must therefore not overlap in scope.
    ~ScopedDragRunner() { GridPresetControls::setDragRunner({}); }
};

// Fixture for the preset rows. A test calls open() first, because m_controls is null and there is
// no state or sidebar until then. Each further open() replaces all three, so rows and controls
// fetched earlier must not be used afterwards.
class GridPresetRowsTest : public AppStateTest {
protected:
    // The Custom layout at 1 x 1 with the presets stored, in a shown sidebar.
    void open(std::vector<GridPreset> presets)
    {
        QJsonObject stored;
        // With no presets the key is left out altogether, so the app starts as if nothing had ever
        // been saved, rather than with a stored empty list.
        if (!presets.empty())
            stored.insert("savedGridPresets", GridPreset::encodeList(presets));
        m_state = launchWithoutShells(stored);
        // The grid starts at 1 x 1 so that applying a larger preset shows in the row and column
        // counts.
        test::showCustomGrid(*m_state, 1, 1);
        m_sidebar = test::makeLeftSidebarView(*m_state);
        m_sidebar->resize(m_sidebar->width(), 900);
        m_sidebar->show();
        m_controls = m_sidebar->presetControls();
        ASSERT_NE(m_controls, nullptr);
    }
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> result;
        for (const PresetRowView* row : m_controls->rows())
            result.push_back(row->preset().name);
        return result;
    }
    // Reads the defaults and not the store, which proves that a change was written out. Data that
    // cannot be decoded gives a marker name, so it cannot pass for an empty list.
    std::vector<std::string> storedNames()
    {
        const auto decoded = GridPreset::decodeList(defaults().value("savedGridPresets"));
        return decoded ? names(*decoded) : std::vector<std::string>{"<undecodable>"};
    }
    // Looks the row up anew on each call, since a change to the presets may replace the row
    // widgets. An index past the end throws from at() instead of reading beyond the list.
    PresetRowView* row(std::size_t index) const { return m_controls->rows().at(index); }
    static QPoint onRow(const PresetRowView* row) { return {20, row->height() / 2}; }
    void click(PresetRowView* row) { QTest::mouseClick(row, Qt::LeftButton, {}, onRow(row)); }
    // What a real double click delivers: a click, then the second press as a
    // double click, then its release.
    static void doubleClick(PresetRowView* row)
    {
        QTest::mouseClick(row, Qt::LeftButton, {}, onRow(row));
        QTest::mouseDClick(row, Qt::LeftButton, {}, onRow(row));
        QTest::mouseRelease(row, Qt::LeftButton, {}, onRow(row));
    }
    // Past the double-click interval: a single click is applied now.
    void waitOutDoubleClick() { m_clock.advance(std::chrono::milliseconds(QApplication::doubleClickInterval() + 1)); }
    // Press on the row and move past the drag distance: the drag runs.
    static void dragFrom(PresetRowView* row)
    {
        const QPoint start = onRow(row);
        QTest::mousePress(row, Qt::LeftButton, {}, start);
        // Four pixels more than the drag distance, straight down: with a distance of 10 the
        // pointer ends 14 pixels below the press.
        const QPoint end = start + QPoint(0, QApplication::startDragDistance() + 4);
        // A move has no button of its own, so the first button argument is NoButton; the held left
        // button goes in the second. Without it the row would see a plain hover. The drag runner
        // is called inside sendEvent(), so the whole drag is over when this helper returns.
        QMouseEvent move(QEvent::MouseMove, end, row->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row, &move);
    }
    static QAction* menuAction(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    void typeInto(QLineEdit* field, const QString& text)
    {
        // The field may still hold an old name or an earlier attempt, and typed keys would be
        // added to it.
        field->clear();
        QTest::keyClicks(field, text);
    }

    std::shared_ptr<AppState> m_state;
    std::unique_ptr<LeftSidebarView> m_sidebar;
    GridPresetControls* m_controls = nullptr;
    ScriptedAlertPresenter m_alerts;
    // The scope refers to the presenter above it. Members are destroyed in reverse order, so the
    // scope ends while its presenter still exists; the file panel pair below needs the same order.
    ScopedAlertPresenter m_alertScope{m_alerts};
    ScriptedFilePanelPresenter m_panels;
    ScopedFilePanelPresenter m_panelScope{m_panels};
};

TEST_F(GridPresetRowsTest, SavingTrimsTheNameKeepsOnePresetPerNameAndIgnoresBlanks)
{
    open({});
    // A saved preset takes the size of the current grid, so this must come before the first save.
    // The sizes differ, so swapped rows and columns would be noticed below.
    m_state->layouts().requestCustomGridSize(3, 2);
    // No presets: only the toggle and "Import Presets…".
    EXPECT_FALSE(m_controls->saveField()->isVisible());
    EXPECT_FALSE(m_controls->list()->isVisible());
    EXPECT_FALSE(m_controls->exportButton()->isVisible());
    EXPECT_TRUE(m_controls->importPresetsButton()->isVisible());
    EXPECT_EQ(m_controls->toggleButton()->text(), QStringLiteral("Save as Preset\u2026"));

    struct Case {
        const char* what;
        QString typed;
        bool bySaveButton;
        std::vector<std::string> presets;
        bool fieldStaysOpen;
    };
    // The cases build on each other and must keep this order: the second finds "Dev" taken because
    // the first saved it, and the fourth starts with the field the third left open.
    const Case cases[] = {
        {"surrounding spaces are trimmed", QStringLiteral(" Dev "), false, {"Dev"}, false},
        {"a taken name closes the field and adds nothing", QStringLiteral("Dev"), true, {"Dev"}, false},
        {"blank keeps the field open", QStringLiteral("   "), false, {"Dev"}, true},
        {"blank by the button too", QStringLiteral("  "), true, {"Dev"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The toggle opens a closed field but cancels an open one, so it is clicked only when the
        // last case closed the field.
        if (!m_controls->saveField()->isVisible())
            QTest::mouseClick(m_controls->toggleButton(), Qt::LeftButton);
        ASSERT_TRUE(m_controls->saveField()->isVisible());
        EXPECT_EQ(m_controls->toggleButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(m_controls->toggleButton()->symbolName(), QStringLiteral("xmark"));
        typeInto(m_controls->nameField(), c.typed);
        if (c.bySaveButton)
            QTest::mouseClick(m_controls->saveButton(), Qt::LeftButton);
        else
            QTest::keyClick(m_controls->nameField(), Qt::Key_Return);
        EXPECT_EQ(names(m_state->presets().savedPresets()), c.presets);
        EXPECT_EQ(m_controls->saveField()->isVisible(), c.fieldStaysOpen);
        if (c.fieldStaysOpen) {
            // A refused blank stays exactly as typed, spaces included, so trimming is applied to
            // the saved name and not to the field.
            EXPECT_EQ(m_controls->nameField()->text(), c.typed);
        }
    }
    // "Dev" was entered twice, yet there is one preset, with the 3 rows and 2 columns the grid had
    // at the first save.
    ASSERT_EQ(m_state->presets().savedPresets().size(), 1u);
    EXPECT_EQ(m_state->presets().savedPresets()[0].rows, 3);
    EXPECT_EQ(m_state->presets().savedPresets()[0].columns, 2);
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Dev"});
    // After the first save: divider, list and the Export | Import row.
    EXPECT_TRUE(m_controls->divider()->isVisible());
    EXPECT_EQ(shownNames(), std::vector<std::string>{"Dev"});
    EXPECT_TRUE(m_controls->exportButton()->isVisible());
    EXPECT_TRUE(m_controls->importButton()->isVisible());
    EXPECT_FALSE(m_controls->importPresetsButton()->isVisible());
    // The line gives rows, columns and their product: 3 times 2 is 6 terminals.
    EXPECT_EQ(row(0)->sizeText(), QStringLiteral("3\u00D72 \u2014 6 terminals"));

    // "Cancel" hides the field and keeps its text; opening it again empties it.
    typeInto(m_controls->nameField(), QStringLiteral("half"));
    // The last blank case left the field open, so this first click cancels; the next one opens the
    // field again.
    QTest::mouseClick(m_controls->toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(m_controls->saveField()->isVisible());
    EXPECT_EQ(m_controls->nameField()->text(), QStringLiteral("half"));
    QTest::mouseClick(m_controls->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(m_controls->nameField()->text().isEmpty());
}

TEST_F(GridPresetRowsTest, DraggingOneRowOntoAnotherReordersAndWritesAtOnce)
{
    struct Case {
        const char* what;
        std::size_t from;
        std::size_t onto;
        std::vector<std::string> order;
    };
    // The dragged preset takes the place its target had. Moving down it lands after the target: A
    // onto C gives B, C, A. Moving up it lands before it: C onto A gives C, A, B. A drop onto
    // itself is accepted and leaves the order alone.
    const Case cases[] = {
        {"first onto third", 0, 2, {"B", "C", "A"}},
        {"third onto first", 2, 0, {"C", "A", "B"}},
        {"onto itself", 1, 1, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open({{kA, "A", 1, 2}, {kB, "B", 2, 2}, {kC, "C", 2, 3}});
        // Both ids are read before the drag, because an index names a different preset once the
        // order has changed.
        const QUuid target = row(c.onto)->preset().id;
        const QUuid dragged = row(c.from)->preset().id;
        int runs = 0;
        // Takes the place of the drag loop: it is called while the drag is running, plays the drop
        // and returns the action the drag ended with. Checks in here see the state during the
        // drag, those after dragFrom() the state once it is over.
        ScopedDragRunner runner([&](QDrag* drag) {
            ++runs;
            // The drag carries the id as plain text, and its row is marked.
            EXPECT_EQ(QUuid(drag->mimeData()->text()), dragged);
            EXPECT_EQ(drag->mimeData()->text(), dragged.toString(QUuid::WithoutBraces).toUpper());
            EXPECT_EQ(m_controls->draggedPresetID(), dragged);
            EXPECT_EQ(m_controls->row(dragged)->rowOpacity(), 0.5);
            EXPECT_TRUE(m_controls->handleDrop(target, *drag->mimeData(), drag->source()));
            // Written before the drag is even over.
            EXPECT_EQ(storedNames(), c.order);
            return Qt::MoveAction;
        });
        dragFrom(row(c.from));
        // Without this count the test could skip every check in the runner unnoticed, should the
        // drag not start at all.
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(names(m_state->presets().savedPresets()), c.order);
        EXPECT_EQ(m_controls->draggedPresetID(), std::nullopt);
        // The store is checked at once, but the rows only after pending events have run. The drag
        // ends inside the dragged row's own mouse handling, so the test leaves the list until then
        // to show the new order.
        QCoreApplication::processEvents();
        EXPECT_EQ(shownNames(), c.order);
        for (const PresetRowView* shown : m_controls->rows())
            EXPECT_EQ(shown->rowOpacity(), 1.0);
        // A drag is not a click: nothing was applied.
        waitOutDoubleClick();
        EXPECT_EQ(m_state->layouts().customGridRows(), 1);
    }
}

TEST_F(GridPresetRowsTest, DropsNotFromThisListChangeNothingAndEveryDragEndClearsTheMark)
{
    open({{kA, "A", 1, 2}, {kB, "B", 2, 2}, {kC, "C", 2, 3}});
    const std::vector<std::string> order{"A", "B", "C"};
    // The caller must keep the returned data alive while it is used, since the drag events hold
    // only a pointer to it.
    const auto mime = [](const QUuid& id) {
        auto data = std::make_unique<QMimeData>();
        data->setText(id.toString(QUuid::WithoutBraces));
        return data;
    };

    // Text dropped on the third row as the window delivers it: the row sees
    // the drag enter first, and the drop only when it took the enter.
    test::EventCounter enters(row(2), QEvent::DragEnter);
    const auto dropOnRow = [&](const QMimeData& data) {
        QDragEnterEvent enter(onRow(row(2)), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(row(2), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(onRow(row(2))), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(row(2), &drop);
        return drop.isAccepted();
    };

    // Another program's text dropped on a row, with no drag of ours running:
    // the row refuses it.
    {
        // Both ways in are tried: events sent to the row, and a direct call that names a row of
        // this list as the source. Even the second fails, because a known id and a matching source
        // are not enough without a running drag.
        const auto data = mime(kA);
        EXPECT_FALSE(dropOnRow(*data));
        EXPECT_FALSE(m_controls->handleDrop(kC, *data, row(0)));
    }
    // A refusal would look the same if the event had not arrived, so the counter proves that the
    // row itself turned it down.
    ASSERT_EQ(enters.count, 1) << "the drag reached the row";

    // During a drag of A, drops that are not that drag are refused and the
    // drag ends cancelled outside the list: the mark goes.
    int runs = 0;
    // A drop counts only if a drag is running, its source belongs to this list and its text is the
    // id of the dragged preset. Each attempt below breaks one of the last two conditions while the
    // first holds.
    ScopedDragRunner runner([&](QDrag* drag) {
        ++runs;
        EXPECT_EQ(m_controls->row(kA)->rowOpacity(), 0.5);
        // The dragged id, from outside the list (a real drop event has no
        // source of ours).
        const auto same = mime(kA);
        EXPECT_FALSE(dropOnRow(*same));
        EXPECT_FALSE(m_controls->handleDrop(kC, *same, nullptr));
        // From this list but with another id or no id at all.
        EXPECT_FALSE(m_controls->handleDrop(kC, *mime(kB), drag->source()));
        QMimeData plain;
        // Text that is not an id parses to a null id, which differs from that of the dragged
        // preset.
        plain.setText(QStringLiteral("rm -rf ~"));
        EXPECT_FALSE(m_controls->handleDrop(kC, plain, drag->source()));
        EXPECT_EQ(names(m_state->presets().savedPresets()), order);
        // A refused drop on a row leaves the drag and its mark in place; they go when the runner
        // returns and the drag is over.
        EXPECT_EQ(m_controls->draggedPresetID(), kA);
        return Qt::IgnoreAction;
    });
    dragFrom(row(0));
    EXPECT_EQ(runs, 1);
    // One enter came before the drag and one during it, so the second refusal too was the row's
    // own decision.
    EXPECT_EQ(enters.count, 2) << "the drag during ours reached the row";
    EXPECT_EQ(m_controls->draggedPresetID(), std::nullopt);
    EXPECT_EQ(m_controls->row(kA)->rowOpacity(), 1.0);
    EXPECT_EQ(names(m_state->presets().savedPresets()), order);
    EXPECT_EQ(storedNames(), order);

    // Later text with A's id, even claiming to come from the list, finds no
    // drag to complete.
    EXPECT_FALSE(m_controls->handleDrop(kC, *mime(kA), row(1)));
    EXPECT_EQ(names(m_state->presets().savedPresets()), order);
}

TEST_F(GridPresetRowsTest, ADropOnTheListBesideTheRowsIsRefusedAndClearsTheMark)
{
    open({{kA, "A", 1, 2}, {kB, "B", 2, 2}});
    int runs = 0;
    ScopedDragRunner runner([&](QDrag*) {
        ++runs;
        EXPECT_EQ(m_controls->draggedPresetID(), kA) << "the drag is marked before the drop";
        EXPECT_FALSE(m_controls->handleDropOutsideRows());
        // Here the mark goes as soon as the drop is refused, while the drag is still running. A
        // refused drop on a row keeps it until the drag ends.
        EXPECT_EQ(m_controls->draggedPresetID(), std::nullopt);
        EXPECT_EQ(m_controls->row(kA)->rowOpacity(), 1.0);
        return Qt::IgnoreAction;
    });
    dragFrom(row(0));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(GridPresetRowsTest, AClickAppliesThePresetOnceNoDoubleClickFollows)
{
    open({{kA, "Three by four", 3, 4}, {kB, "One", 1, 1}});
    click(row(0));
    // A double click may still follow.
    EXPECT_EQ(m_state->layouts().customGridRows(), 1);
    // Moves the test's clock one millisecond past the interval instead of sleeping. The click's
    // delayed apply takes effect here.
    waitOutDoubleClick();
    EXPECT_EQ(m_state->layouts().customGridRows(), 3);
    EXPECT_EQ(m_state->layouts().customGridColumns(), 4);

    // Typed-in panes that would close: the store asks first.
    const auto session = test::typedIntoSession(*m_state, m_state->layouts().paneList().at(5).id);
    click(row(1));
    waitOutDoubleClick();
    EXPECT_TRUE(m_state->layouts().showLayoutSwitchAlert());
    // While the question is open the old grid stays: still 3 rows, not the 1 of the clicked
    // preset.
    EXPECT_EQ(m_state->layouts().customGridRows(), 3);
}

TEST_F(GridPresetRowsTest, RenamingInPlace)
{
    open({{kA, "A", 3, 4}, {kB, "B", 2, 2}});
    // A double click renames and does not apply.
    doubleClick(row(0));
    // The double click began with an ordinary click, whose apply was already waiting. Running past
    // the interval shows that the second press called it off; otherwise the grid would now have 3
    // rows.
    waitOutDoubleClick();
    EXPECT_EQ(m_state->layouts().customGridRows(), 1);
    EXPECT_EQ(m_controls->renamingPresetID(), kA);
    ASSERT_TRUE(row(0)->isRenaming());
    EXPECT_EQ(row(0)->renameField()->text(), QStringLiteral("A"));
    EXPECT_EQ(row(0)->renameField()->placeholderText(), QStringLiteral("Preset name"));

    // A click on the row being renamed does not apply it; "Apply" in its menu does.
    click(row(0));
    waitOutDoubleClick();
    EXPECT_EQ(m_state->layouts().customGridRows(), 1);
    {
        // With no parent given, the test owns the menu and must delete it. The menu is not shown;
        // its actions are triggered directly.
        std::unique_ptr<QMenu> menu(row(0)->makeContextMenu(nullptr));
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(texts, (QStringList{"Apply", "-", "Rename", "Delete"}));
        menuAction(*menu, "Apply")->trigger();
    }
    EXPECT_EQ(m_state->layouts().customGridRows(), 3);
    EXPECT_EQ(m_state->layouts().customGridColumns(), 4);
    // Applying from the menu does not end the rename, and the first case below relies on the field
    // still being open.
    EXPECT_TRUE(row(0)->isRenaming());

    struct Case {
        const char* what;
        QString typed;
        Qt::Key key;
        std::string name;
    };
    // The cases share one preset and run in order. "Wide" from the first is the old name that the
    // blank and the Escape case must leave in place.
    const Case cases[] = {
        {"Return saves the trimmed name", QStringLiteral("  Wide  "), Qt::Key_Return, "Wide"},
        {"a blank name keeps the old one", QStringLiteral("   "), Qt::Key_Return, "Wide"},
        {"Escape ends the rename unsaved", QStringLiteral("Lost"), Qt::Key_Escape, "Wide"},
        {"markup is a name like any other", QStringLiteral("<b>x</b> & y"), Qt::Key_Return, "<b>x</b> & y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!row(0)->isRenaming()) {
            // "Rename" in the menu starts it again.
            std::unique_ptr<QMenu> menu(row(0)->makeContextMenu(nullptr));
            menuAction(*menu, "Rename")->trigger();
        }
        ASSERT_TRUE(row(0)->isRenaming());
        QLineEdit* field = row(0)->renameField();
        typeInto(field, c.typed);
        QTest::keyClick(field, c.key);
        EXPECT_EQ(m_state->presets().savedPresets().at(0).name, c.name);
        EXPECT_EQ(m_controls->renamingPresetID(), std::nullopt);
        EXPECT_FALSE(row(0)->isRenaming());
        // A label left to detect the format by itself would render the name "<b>x</b> & y" as bold
        // text. Plain text shows it as typed.
        EXPECT_EQ(row(0)->nameLabel()->textFormat(), Qt::PlainText);
    }

    // Starting a rename on another row ends the first without saving it.
    m_controls->startRename(kA);
    typeInto(row(0)->renameField(), QStringLiteral("Unsaved"));
    // The first row still holds the typed but unconfirmed "Unsaved". Only one preset can be in
    // rename at a time, so starting on B drops that text instead of storing it.
    doubleClick(row(1));
    EXPECT_EQ(m_controls->renamingPresetID(), kB);
    EXPECT_FALSE(row(0)->isRenaming());
    EXPECT_EQ(m_state->presets().savedPresets().at(0).name, "<b>x</b> & y");
}

TEST_F(GridPresetRowsTest, DeletingByTheCrossOrTheMenu)
{
    open({{kA, "A", 1, 2}, {kB, "B", 2, 2}, {kC, "C", 2, 3}});
    EXPECT_EQ(row(0)->deleteButton()->toolTip().contains(QStringLiteral("Delete preset")), true);
    QTest::mouseClick(row(1)->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(names(m_state->presets().savedPresets()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A", "C"}));
    // The deleted preset was not applied by the click on its cross.
    waitOutDoubleClick();
    // B has 2 rows, so an apply set off by the click on its cross would show here.
    EXPECT_EQ(m_state->layouts().customGridRows(), 1);

    // The menu's "Delete", also of the row being renamed.
    m_controls->startRename(kC);
    std::unique_ptr<QMenu> menu(row(1)->makeContextMenu(nullptr));
    menuAction(*menu, "Delete")->trigger();
    EXPECT_EQ(names(m_state->presets().savedPresets()), std::vector<std::string>{"A"});
    EXPECT_EQ(m_controls->renamingPresetID(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old rows go
    // Replaced rows stay children of the list until their deferred deletion is handled, so
    // counting earlier could include them. One preset is left and therefore one row.
    EXPECT_EQ(m_controls->list()->findChildren<PresetRowView*>().size(), 1u);

    // The last one: back to the toggle and "Import Presets…".
    QTest::mouseClick(row(0)->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(m_state->presets().savedPresets().empty());
    EXPECT_FALSE(m_controls->list()->isVisible());
    EXPECT_TRUE(m_controls->importPresetsButton()->isVisible());
}

TEST_F(GridPresetRowsTest, AnOversizedPresetWarnsAndAppliesClamped)
{
    // Only the 12 rows are over the limit of 8; the 4 columns fit. Clamping works on each number
    // by itself, so the applied grid is 8 x 4.
    open({{kA, "Big <i>one</i>", 12, 4}});
    EXPECT_EQ(row(0)->sizeLabel()->text(), QStringLiteral("12\u00D74 \u2014 48 terminals"));
    const QString message = QStringLiteral(
        "The \"Big <i>one</i>\" preset is 12\u00D74, which exceeds the maximum grid size of 8\u00D78.\n\n"
        "It will be clamped to fit within the limits when applied.");

    // The answer must be queued before the click is applied, as the alert is raised during
    // waitOutDoubleClick() and takes its answer from the queue.
    m_alerts.queueButton(QStringLiteral("Cancel"));
    click(row(0));
    waitOutDoubleClick();
    ASSERT_EQ(m_alerts.requests().size(), 1u);
    EXPECT_EQ(m_alerts.requests()[0].title, QStringLiteral("Preset Exceeds Grid Limits"));
    EXPECT_EQ(m_alerts.requests()[0].message, message);
    ASSERT_EQ(m_alerts.requests()[0].buttons.size(), 2u);
    EXPECT_EQ(m_alerts.requests()[0].buttons[0].text, QStringLiteral("Cancel"));
    EXPECT_EQ(m_alerts.requests()[0].buttons[0].role, AlertButton::Role::Cancel);
    EXPECT_EQ(m_alerts.requests()[0].buttons[1].text, QStringLiteral("Apply (Clamped)"));
    // Cancel leaves the grid as open() made it, and the next click asks again: the answer is not
    // remembered.
    EXPECT_EQ(m_state->layouts().customGridRows(), 1);
    EXPECT_EQ(m_state->layouts().customGridColumns(), 1);

    m_alerts.queueButton(QStringLiteral("Apply (Clamped)"));
    click(row(0));
    waitOutDoubleClick();
    EXPECT_EQ(m_alerts.requests().size(), 2u);
    EXPECT_EQ(m_state->layouts().customGridRows(), 8);
    EXPECT_EQ(m_state->layouts().customGridColumns(), 4);
    // The preset itself keeps its size.
    EXPECT_EQ(m_state->presets().savedPresets().at(0).rows, 12);

    // With no preset to name, the message falls back to a general sentence without name or size.
    EXPECT_EQ(presetLimitMessage(std::nullopt),
              QStringLiteral("This preset exceeds the maximum grid size of 8\u00D78."));
}

TEST_F(GridPresetRowsTest, TheSizeLineNeverOverflows)
{
    struct Case {
        GridPreset preset;
        QString line;
    };
    // The product of two int values needs 64 bits: INT_MAX squared is 4611686014132420609, and
    // INT_MIN squared is 2 to the power of 62, both below INT64_MAX. Two negative sizes give a
    // positive count and mixed signs a negative one, so the line states the plain product without
    // correcting odd sizes.
    const Case cases[] = {
        {{kA, "max", INT_MAX, INT_MAX},
         QStringLiteral("2147483647\u00D72147483647 \u2014 4611686014132420609 terminals")},
        {{kA, "min", INT_MIN, INT_MIN},
         QStringLiteral("-2147483648\u00D7-2147483648 \u2014 4611686018427387904 terminals")},
        {{kA, "mixed", INT_MIN, INT_MAX},
         QStringLiteral("-2147483648\u00D72147483647 \u2014 -4611686016279904256 terminals")},
        {{kA, "zero", 0, 5}, QStringLiteral("0\u00D75 \u2014 0 terminals")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presetSizeLine(c.preset), c.line) << c.preset.name;

    // Wider numbers than a preset holds saturate at the ends of the range.
    EXPECT_EQ(saturatingProduct(INT64_MAX, 2), INT64_MAX);
    EXPECT_EQ(saturatingProduct(INT64_MIN, 2), INT64_MIN);
    // The exact result would be one more than INT64_MAX, so it stops at INT64_MAX. This is the
    // case in which merely changing the sign overflows.
    EXPECT_EQ(saturatingProduct(INT64_MIN, -1), INT64_MAX);
    EXPECT_EQ(saturatingProduct(-3, INT64_MAX), INT64_MIN);
    // A product that lands exactly on the limit is a correct result and comes back unchanged.
    EXPECT_EQ(saturatingProduct(INT64_MAX, 1), INT64_MAX);

    // Shown as such in a row.
    // In a row it is cut to the sidebar's width (whole in its help text), and
    // the row, its cross included, stays inside the sidebar.
    open({{kA, "max", INT_MAX, INT_MAX}});
    // sizeText() keeps the full line, while the label's own text is the shortened one ending in an
    // ellipsis.
    EXPECT_EQ(row(0)->sizeText(), cases[0].line);
    EXPECT_TRUE(row(0)->sizeLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(row(0)->sizeLabel()->toolTip().contains(QStringLiteral("4611686014132420609")));
    // The button's corner is converted to sidebar coordinates, because its own position is
    // relative to its parent and could not be compared with the sidebar's rectangle.
    const QRect cross(row(0)->deleteButton()->mapTo(m_sidebar.get(), QPoint(0, 0)), row(0)->deleteButton()->size());
    EXPECT_TRUE(m_sidebar->rect().contains(cross));
}

TEST_F(GridPresetRowsTest, ImportingWarnsAboutOversizedNewPresetsOnly)
{
    open({{kA, "Kept", 2, 2}});
    const QString file = m_dir.path() + "/presets.json";
    // The file is closed when the lambda returns, so the data is on disk before the import reads
    // it. Truncating removes the presets of the case before.
    const auto write = [&](const std::vector<GridPreset>& presets) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(GridPreset::toJson(presets));
    };

    struct Case {
        const char* what;
        std::vector<GridPreset> file;
        std::vector<std::string> after;
        QString message; // empty: no alert
    };
    // Imports add up from case to case, so each expected list includes the earlier ones. "Kept"
    // comes with a new id and is still skipped, because the name decides; the stored 2 x 2 preset
    // stays. One side over 8 is enough to be counted, as with 10 x 1, while 8 x 8 is exactly at
    // the limit and raises no alert.
    const Case cases[] = {
        {"one oversized of two; a taken oversized name is not counted",
         {{QUuid::createUuid(), "Nine", 9, 9},
          {QUuid::createUuid(), "Two", 2, 2},
          {QUuid::createUuid(), "Kept", 20, 20}},
         {"Kept", "Nine", "Two"},
         QStringLiteral("1 imported preset has rows or columns exceeding the maximum grid size of 8\u00D78.\n\n"
                        "These presets will be clamped when applied.")},
        {"two oversized",
         {{QUuid::createUuid(), "Tall", 10, 1}, {QUuid::createUuid(), "Wide", 1, 10}},
         {"Kept", "Nine", "Two", "Tall", "Wide"},
         QStringLiteral("2 imported presets have rows or columns exceeding the maximum grid size of 8\u00D78.\n\n"
                        "These presets will be clamped when applied.")},
        {"none oversized",
         {{QUuid::createUuid(), "Small", 8, 8}},
         {"Kept", "Nine", "Two", "Tall", "Wide", "Small"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        m_panels.queueAnswer(file);
        // The presenter keeps all requests of the test, so each case compares with the count
        // before its own import.
        const std::size_t asked = m_alerts.requests().size();
        QTest::mouseClick(m_controls->importButton(), Qt::LeftButton);
        EXPECT_EQ(m_panels.requests().back().title, QStringLiteral("Import Presets"));
        EXPECT_EQ(names(m_state->presets().savedPresets()), c.after);
        EXPECT_EQ(shownNames(), c.after);
        if (c.message.isEmpty()) {
            EXPECT_EQ(m_alerts.requests().size(), asked);
        } else {
            ASSERT_EQ(m_alerts.requests().size(), asked + 1);
            EXPECT_EQ(m_alerts.requests().back().title, QStringLiteral("Oversized Presets Imported"));
            EXPECT_EQ(m_alerts.requests().back().message, c.message);
            ASSERT_EQ(m_alerts.requests().back().buttons.size(), 1u);
            EXPECT_EQ(m_alerts.requests().back().buttons[0].text, QStringLiteral("OK"));
        }
    }
    // A cancelled panel: nothing added, nothing said.
    const std::size_t asked = m_alerts.requests().size();
    // No answer was queued for this panel, and so it counts as cancelled. The six presets are
    // "Kept" and the five imported above.
    QTest::mouseClick(m_controls->importButton(), Qt::LeftButton);
    EXPECT_EQ(m_alerts.requests().size(), asked);
    EXPECT_EQ(m_state->presets().savedPresets().size(), 6u);

    // Export goes through the store's save panel.
    m_panels.queueAnswer(m_dir.path() + "/out.json");
    QTest::mouseClick(m_controls->exportButton(), Qt::LeftButton);
    EXPECT_EQ(m_panels.requests().back().title, QStringLiteral("Export Presets"));
    QFile out(m_dir.path() + "/out.json");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Reading the file back through the import parser shows that the export can be imported again,
    // with the names in the same order.
    EXPECT_EQ(names(GridPreset::fromJson(out.readAll()).value()), names(m_state->presets().savedPresets()));
    out.close();

    // A failed export says so, with the reason: here another user's link in
    // a shared folder leading to the file just written.
    const std::size_t alertsBefore = m_alerts.requests().size();
    const QString planted = test::plantForeignLink(m_dir.path(), "out.json", out.fileName());
    // If no link could be planted, a path in a folder that does not exist makes the export fail
    // instead. Title and opening sentence are the same for both; only the reason after them
    // differs, so it is checked for the link alone.
    m_panels.queueAnswer(planted.isEmpty() ? m_dir.path() + "/missing-folder/out.json" : planted);
    QTest::mouseClick(m_controls->exportButton(), Qt::LeftButton);
    ASSERT_EQ(m_alerts.requests().size(), alertsBefore + 1);
    EXPECT_EQ(m_alerts.requests().back().title, QStringLiteral("Export Failed"));
    EXPECT_TRUE(m_alerts.requests().back().message.startsWith("Could not write the presets file.\n\n"));
    if (!planted.isEmpty()) {
        EXPECT_TRUE(m_alerts.requests().back().message.contains("another user put in the shared folder"));
    }
}

} // namespace
} // namespace vantile
