/*
 * Exercises the output view together with its find bar, its status and shell strips and the
 * overlay for text being composed. FindBarTest records what the view reports through its callbacks
 * and what the session would write to a shell, so a test can show both that a key did its work and
 * that it went nowhere else. StripsTest adds an application state whose pane list feeds the status
 * strip. One test runs a real /bin/sh instead, to follow the strips from a running shell to an
 * ended one.
 */
#include "input/TerminalCellMetrics.h"
#include "input/TerminalInputWidget.h"
#include "model/AppState.h"
#include "output/OutputFindBar.h"
#include "output/OutputViewFixture.h"
#include "output/PaneStatusStrip.h"
#include "output/ShellPlaceholders.h"
#include "output/TerminalStatsChip.h"
#include "output/ViewColors.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/DotView.h"
#include "platform/qt/PlainText.h"
#include "sessions/PTYSessionManager.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <mutex>
#include <vector>

namespace vantile {
namespace {

using test::OutputViewFixture;

// The output view as the pane drives it: callbacks recorded, the session's
// writes recorded instead of going to a shell.
class FindBarTest : public OutputViewFixture {
protected:
    void SetUp() override
    {
        OutputViewFixture::SetUp();
        recordWrites();
    }

    // The sink is set on the session held at this moment, so a session that takes its place later
    // is not recorded unless this is called again.
    void recordWrites()
    {
        session->shell().setWriteSink([this](std::string_view bytes, bool) {
            std::lock_guard guard(lock);
            written += std::string(bytes);
        });
    }

    std::string sent()
    {
        // The empty job waits until the work queued before it has run, so earlier writes are in
        // the string by then. The lock is taken only afterwards: held during the wait, it could
        // block a sink call on that queue and neither side would go on.
        session->shell().readQueue().sync([] {});
        std::lock_guard guard(lock);
        return written;
    }

    void wire()
    {
        // The callbacks are set on the view itself, so makeView() has to come first, and a new
        // view needs them again. They capture the fixture and only record: nothing here answers a
        // change or closes the bar.
        view->setCallbacks({.onRestartShell = {},
                            .onSearchQueryChanged = [this](const QString& query) { changes.push_back(query); },
                            .onCloseSearch = [this] { ++closes; }});
    }

    // The bar opened by the pane, its window active and the field focused.
    OutputFindBar& openBar(const QString& query = {})
    {
        makeView();
        wire();
        view->setSearch(true, query, {});
        // Qt gives keyboard focus only within the active window, so the activation has to be
        // complete before the field asks for focus; otherwise hasFocus() below would be false.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->focusFindField();
        QCoreApplication::processEvents();
        auto* bar = view->findChild<OutputFindBar*>();
        EXPECT_NE(bar, nullptr);
        EXPECT_EQ(view->findField(), bar->field());
        EXPECT_TRUE(view->findField()->hasFocus());
        return *bar;
    }

    // Guards written alone. The two records after it are filled by the view's callbacks and read
    // by the tests without it.
    std::mutex lock;
    std::string written;
    std::vector<QString> changes;
    int closes = 0;
};

TEST_F(FindBarTest, EveryChangeOfTheQueryIsReportedOnceAndTheClearButtonFollowsTheText)
{
    OutputFindBar& bar = openBar();
    QLineEdit* field = view->findField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Find\u2026"));
    EXPECT_FALSE(field->hasFrame());
    EXPECT_TRUE(bar.clearButton()->isHidden());

    // keyClicks() sends one key per character, so four characters must give four reports, each
    // with the whole text so far. The third, "ls ", keeps its trailing space: the query is passed
    // on untrimmed.
    QTest::keyClicks(field, QStringLiteral("ls -"));
    EXPECT_EQ(changes, (std::vector<QString>{"l", "ls", "ls ", "ls -"}));
    EXPECT_FALSE(bar.clearButton()->isHidden());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(changes.back(), QStringLiteral("ls "));
    EXPECT_EQ(changes.size(), 5u);

    // The pane answers with the same query: nothing more is reported.
    view->setSearch(true, QStringLiteral("ls "), {});
    EXPECT_EQ(changes.size(), 5u);

    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(changes.size(), 6u);
    EXPECT_EQ(changes.back(), QString());
    EXPECT_TRUE(bar.clearButton()->isHidden());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sent(), "");
}

TEST_F(FindBarTest, TheBarLiesAtTheTopOfTheOutputAreaAndTheViewNeverClosesItItself)
{
    OutputFindBar& bar = openBar(QStringLiteral("error"));
    EXPECT_EQ(view->findField()->text(), QStringLiteral("error"));
    // Text set through setSearch() is not reported back; only edits made in the field are. Without
    // this rule the pane would hear its own query as a new change.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(bar.geometry().topLeft(), view->outputArea().topLeft());
    EXPECT_EQ(bar.width(), view->outputArea().width());
    EXPECT_EQ(bar.doneButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(bar.doneButton()->cursor().shape(), Qt::ArrowCursor); // pointing hand only while hovered
    EXPECT_EQ(bar.doneButton()->color(), ViewColors::accent());

    QTest::mouseClick(bar.doneButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(bar.isHidden()); // until the pane closes it
    view->setSearch(false, QStringLiteral("error"), {});
    EXPECT_TRUE(bar.isHidden());
    // The keyboard went back to this pane's terminal.
    EXPECT_TRUE(view->inputView()->hasFocus());
    // With the search closed this call must do nothing, or the keyboard would leave the terminal
    // for a hidden field.
    view->focusFindField();
    EXPECT_FALSE(view->findField()->hasFocus());
}

TEST_F(FindBarTest, EscapeAndCancelCloseThroughThePaneAndGoNoFurther)
{
    // Every key the platform binds to cancel, and the plain Escape key.
    std::vector<QKeySequence> keys{QKeySequence(Qt::Key_Escape)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Cancel))
        keys.push_back(key);
    OutputFindBar& bar = openBar(QStringLiteral("x"));
    // A window shortcut on each key, and the terminal's own reaction as a
    // control: a key typed into it is sent.
    int shortcutFired = 0;
    for (const QKeySequence& key : keys) {
        auto* action = new QAction(view.get());
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, [&] { ++shortcutFired; });
        view->addAction(action);
    }
    QTest::keyClick(view->inputView(), Qt::Key_A);
    ASSERT_EQ(sent(), "a");

    int expectedCloses = 0;
    for (const QKeySequence& key : keys) {
        // The pane in this test never closes the bar, so it stays open for every key. Focus is
        // asked for again each time, because a close request might have moved it and the next key
        // would then go elsewhere.
        view->focusFindField();
        ASSERT_TRUE(view->findField()->hasFocus());
        QTest::keySequence(view->findField(), key);
        EXPECT_EQ(closes, ++expectedCloses) << key.toString().toStdString();
    }
    EXPECT_EQ(shortcutFired, 0);
    // Still just the control key: no cancel key was passed on to the terminal. The query stays "x"
    // as well, so cancelling does not clear it.
    EXPECT_EQ(sent(), "a");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(view->findField()->text(), QStringLiteral("x"));
    EXPECT_FALSE(bar.isHidden());
}

TEST_F(FindBarTest, NewLinesSearchAgainOnlyWhileTheBarIsOpenWithAQuery)
{
    struct Case {
        const char* name;
        bool open;
        const char* query;
        int maxLines;
        std::size_t calls; // after two batches of new lines
    };
    const Case cases[] = {
        {"open with a query", true, "b", 1000, 2},
        {"open, empty query", true, "", 1000, 0},
        {"closed with a query", false, "b", 1000, 0},
        {"open with a query at the line cap", true, "b", 5, 2},
    };
    for (const Case& c : cases) {
        makeSession(c.maxLines);
        makeView();
        wire();
        // Six lines already exceed the cap of 5, so in that case the buffer is full before the
        // search starts. New lines then replace old ones and the line count stays the same, which
        // means that a search triggered by a growing count would miss them.
        feed("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
        view->setSearch(c.open, QString::fromUtf8(c.query), {});
        const std::size_t countBefore = session->lines().size();
        // Drops whatever was reported so far, so that just the two feeds below count. The second
        // carries two lines but may cause only one search, hence 2 calls and not 3.
        changes.clear();
        feed("g\r\n");
        feed("h\r\nb2\r\n");
        EXPECT_EQ(changes.size(), c.calls) << c.name;
        for (const QString& query : changes)
            EXPECT_EQ(query, QString::fromUtf8(c.query)) << c.name;
        if (c.maxLines == 5) { // the count stayed; the lines were replaced
            EXPECT_EQ(session->lines().size(), countBefore) << c.name;
        }
    }
}

// strips

class StripsTest : public FindBarTest {
protected:
    // Only 4 selects the grid; any other number gives two columns. The fixture owns the store that
    // the state is created on, so the store outlives a state held as a local of the test.
    std::shared_ptr<AppState> makeState(int panes)
    {
        defaults = std::make_unique<DefaultsStore>(dir.path() + QStringLiteral("/defaults.json"));
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        auto state = AppState::create(*defaults, options);
        state->layouts().selectLayout(panes == 4 ? LayoutType::grid4 : LayoutType::twoColumns, false);
        return state;
    }

    // Declared before the store and so destroyed after it: the directory is removed only once the
    // store that has its file there is gone.
    QTemporaryDir dir;
    std::unique_ptr<DefaultsStore> defaults;
};

TEST_F(StripsTest, PaneNumberSessionNameAndSizeAreRead)
{
    auto state = makeState(4);
    // Locals are destroyed in reverse order, so this guard, declared after the state, goes before
    // it. The view is handed parts of the state by setPaneContext() and must not outlast them.
    const auto viewGoesFirst = dropViewFirst();
    ASSERT_EQ(state->layouts().paneList().size(), 4u);
    makeView();
    const PaneInfo third = state->layouts().paneList()[2];
    // The index counts from 0 and the label from 1: index 2 in a list of four reads "Pane 3 of 4".
    view->setPaneContext(state->widgetData(), state->layouts(), state->appearance(), third.id, 2);
    view->setTerminalSize(120, 40);
    PaneStatusStrip* strip = view->statusStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->paneLabel()->text(), QStringLiteral("Pane 3 of 4"));
    EXPECT_EQ(strip->paneLabel()->toolTip(), QStringLiteral("Pane 3 of 4"));
    EXPECT_EQ(strip->sizeLabel()->text(), QStringLiteral("120\u00D740"));
    EXPECT_EQ(strip->sessionLabel()->text(), QString::fromStdString(third.sessionName));
    EXPECT_EQ(strip->sessionLabel()->toolTip(),
              plainToolTip(QStringLiteral("Session: ") + QString::fromStdString(third.sessionName)));
    // The pane list changes: the count follows.
    state->layouts().selectLayout(LayoutType::twoColumns, false);
    view->setPaneContext(state->widgetData(), state->layouts(), state->appearance(), state->layouts().paneList()[1].id,
                         1);
    EXPECT_EQ(strip->paneLabel()->text(), QStringLiteral("Pane 2 of 2"));

    // Session names are shown as typed.
    auto panes = state->layouts().paneList();
    panes[1].sessionName = "<b>bold</b> & co";
    // No second setPaneContext() follows, so the strip has to pick up the new name from the
    // layouts by itself. The name contains markup to show that the label does not interpret it.
    state->layouts().setPanes(panes);
    EXPECT_EQ(strip->sessionLabel()->text(), QStringLiteral("<b>bold</b> & co"));
    EXPECT_EQ(strip->sessionLabel()->textFormat(), Qt::PlainText);
}

TEST_F(StripsTest, TheDirectoryIsShortenedCutInTheMiddleAndHiddenWhenEmpty)
{
    makeView();
    PaneStatusStrip* strip = view->statusStrip();
    EXPECT_TRUE(strip->directoryItem()->isHidden());
    EXPECT_TRUE(strip->directorySeparator()->isHidden());

    const QString home = QDir::homePath();
    // OSC 7 is the escape sequence by which a shell reports its working directory: a file URL,
    // here with an empty host, ended by BEL. The home directory becomes "~" in the label, while
    // the tooltip keeps the full path.
    feed("\x1b]7;file://" + (home + "/src").toStdString() + "\x07");
    EXPECT_EQ(strip->directoryLabel()->text(), QStringLiteral("~/src"));
    EXPECT_EQ(strip->directoryItem()->toolTip(), plainToolTip(home + QStringLiteral("/src")));
    EXPECT_FALSE(strip->directoryItem()->isHidden());
    EXPECT_FALSE(strip->directorySeparator()->isHidden());

    const QString deep = QStringLiteral("/var/lib/some-very-long-project-name/with/many/nested/folders/at-the-end");
    strip->setDirectory(deep);
    // The start and the end of a path say the most, so both must survive and the ellipsis stands
    // between them. The full path remains available in the tooltip.
    const QString shown = strip->directoryLabel()->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/var"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(strip->directoryItem()->toolTip(), plainToolTip(deep));
    QCoreApplication::processEvents();
    // The limit is checked twice: on the width the item asks for and on the width the layout gave
    // it once pending events were handled.
    EXPECT_LE(strip->directoryItem()->sizeHint().width(), int(PaneStatusStrip::kDirectoryWidth));
    EXPECT_LE(strip->directoryItem()->width(), int(PaneStatusStrip::kDirectoryWidth));

    strip->setDirectory(QString());
    EXPECT_TRUE(strip->directoryItem()->isHidden());
    EXPECT_TRUE(strip->directorySeparator()->isHidden());
    EXPECT_FALSE(strip->paneLabel()->isHidden()); // the separator after stays
}

TEST_F(StripsTest, ANarrowStripDropsTheLeastImportantItemsFirstAndCutsNoGlyph)
{
    auto state = makeState(4);
    const auto viewGoesFirst = dropViewFirst();
    makeView(QSize(640, 400));
    const PaneInfo third = state->layouts().paneList()[2];
    view->setPaneContext(state->widgetData(), state->layouts(), state->appearance(), third.id, 2);
    view->setTerminalSize(128, 40);
    feed("\x1b]7;file://" + (QDir::homePath() + "/src/some-project").toStdString() + "\x07");
    PaneStatusStrip* strip = view->statusStrip();
    const QString name = QString::fromStdString(third.sessionName);
    // Most important first: what goes, goes from the end of this list.
    const std::vector<QWidget*> byImportance = {strip->sessionLabel(), strip->directoryItem(), strip->paneLabel(),
                                                strip->sizeLabel(), strip->statsChip()->memoryGroup()};
    struct Case {
        int width;
        std::size_t shown; // items of the list above on view
    };
    for (const Case c :
         {Case{640, 5}, Case{420, 4}, Case{300, 3}, Case{260, 2}, Case{160, 2}, Case{120, 1}, Case{60, 1}}) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, 400);
        QCoreApplication::processEvents();
        std::size_t shown = 0;
        // Counting stops at the first hidden item and the next loop requires the rest to be
        // hidden, so the items on view form an unbroken run from the front. At width 300 that is
        // the session, the directory and the pane number, without the size and the memory group.
        for (QWidget* item : byImportance) {
            if (!item->isVisibleTo(strip))
                break;
            ++shown;
        }
        EXPECT_EQ(shown, c.shown) << "at " << c.width;
        for (std::size_t i = shown; i < byImportance.size(); ++i)
            EXPECT_FALSE(byImportance[i]->isVisibleTo(strip)) << "a less important item outlived a more important one";
        // Every text on view lies inside the strip, drawn whole.
        for (QLabel* label : strip->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(strip))
                continue;
            const QRect inStrip(label->mapTo(strip, QPoint()), label->size());
            // QRect::right() is the last column inside the rectangle, so in a strip 300 wide it
            // may be 299 at most.
            EXPECT_LE(inStrip.right(), strip->width() - 1) << label->text().toStdString();
            // Widget widths are whole pixels while the text's advance is fractional; the extra
            // pixel absorbs that rounding. A label more than a pixel too narrow for its text still
            // fails.
            EXPECT_GE(label->width() + 1, QFontMetricsF(label->font()).horizontalAdvance(label->text()))
                << "cut mid-glyph: " << label->text().toStdString() << " in " << strip->width();
        }
        const QString shownName = strip->sessionLabel()->text();
        // The session name may be shortened, but only at its end and with an ellipsis: without
        // that last character, what is left must be a beginning of the full name. The accessible
        // name stays complete at every width.
        EXPECT_TRUE(shownName == name || (shownName.endsWith(QChar(0x2026)) && name.startsWith(shownName.chopped(1))))
            << shownName.toStdString();
        EXPECT_EQ(strip->sessionLabel()->accessibleName(), name);
    }
}

TEST_F(StripsTest, TheStripsTakeTheirRoomFromTheOutputArea)
{
    QSizeF reported;
    makeView(QSize(640, 400));
    // Connected after the view was made, so the size it started with is not recorded; the value
    // compared below comes from the resize.
    QObject::connect(view.get(), &TerminalOutputView::outputAreaSizeChanged, [&](QSizeF size) { reported = size; });
    const QRect area = view->outputArea();
    const PaneStatusStrip* strip = view->statusStrip();
    // QRect::bottom() is the last row inside, so one more is the row where the strip must begin.
    // Area and strip meet without a gap or an overlap.
    EXPECT_EQ(area.bottom() + 1, strip->geometry().top());
    EXPECT_EQ(strip->geometry().bottom(), view->height() - 1);
    EXPECT_EQ(view->inputView()->geometry(), area);
    view->resize(700, 420);
    QCoreApplication::processEvents();
    // The strip keeps its height and the area takes the rest: with a strip of, say, 24 pixels, a
    // view 420 high would report 396.
    EXPECT_EQ(reported, QSizeF(700, 420 - strip->height()));
    // The grid the input view maps with is the area's.
    const auto grid = TerminalCellMetrics::gridSize(reported, QSizeF(view->cellWidth(), view->rowHeight()),
                                                    TerminalOutputView::kContentInset);
    EXPECT_EQ(view->geometryBox()->geometry.rows, grid.rows);
}

TEST(ShellStrips, RunningAndEndedShells)
{
    if (::access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    const test::ScopedHome home;
    PTYSession::Options options;
    options.shellPath = "/bin/sh";
    options.workingDirectory = QDir::tempPath().toStdString();
    auto session = PTYSession::create(options);
    session->outputRoad().flushNow();
    session->setDisplayed(true);
    TerminalInputView bridge;
    bridge.paneID = QUuid::createUuid();
    // The session and the bridge are declared before the view that uses them, so they are
    // destroyed after it.
    TerminalOutputView view(session, bridge);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }, 10000));
    QCoreApplication::processEvents();

    QWidget* shell = view.shellStrip();
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->isHidden());
    auto* name = static_cast<ShellStrip*>(shell)->nameLabel();
    EXPECT_EQ(name->text(), QStringLiteral("sh"));
    EXPECT_EQ(name->toolTip(), plainToolTip(QStringLiteral("Shell: /sh")));
    PaneStatusStrip* strip = view.statusStrip();
    EXPECT_EQ(strip->dot()->color(), ViewColors::accent());
    EXPECT_EQ(strip->dot()->toolTip(), QStringLiteral("Session running"));
    // Measured while the shell strip is on view. Both heights are kept because the strip is hidden
    // once the shell ends, and the last check needs them as they were.
    const int runningArea = view.outputArea().height();
    const int shellHeight = shell->height();
    EXPECT_GT(shellHeight, 0);
    EXPECT_EQ(runningArea + shellHeight + strip->height(), view.height());

    // The carriage return is what the Enter key sends to a terminal. The exit comes later and from
    // another process, so the test waits up to ten seconds for it and then lets the view handle
    // its events.
    session->writeInput("exit\r", false);
    ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell->isHidden());
    EXPECT_EQ(strip->dot()->color(), toQColor(AppTheme::ansiRed));
    EXPECT_EQ(strip->dot()->toolTip(), QStringLiteral("Session stopped"));
    // The rows take back the shell strip's room, less the exit banner's.
    ASSERT_NE(view.shellExitedBanner(), nullptr);
    // With example heights of 240 for the area, 20 for the shell strip and 30 for the banner, the
    // area must end at 240 + 20 - 30 = 230.
    EXPECT_EQ(view.outputArea().height(), runningArea + shellHeight - view.shellExitedBanner()->height());
}

// composition overlay

TEST_F(FindBarTest, TheCompositionOverlaySitsBottomLeadingAndLetsClicksThrough)
{
    makeView();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(view->compositionOverlay(), nullptr);
    // The overlay exists only while there is marked text: the pointer is null before this call and
    // null again once the text is empty. Pointers to it must therefore be fetched anew after each
    // change.
    view->setImeMarkedText(QStringLiteral("にほ"));
    QWidget* overlay = view->compositionOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->accessibleName(), QStringLiteral("Composing にほ"));
    const QRect area = view->outputArea();
    // Both edges are inclusive, so exactly ten pixels stay free on the left and ten below.
    EXPECT_EQ(overlay->geometry().left(), area.left() + 10);
    EXPECT_EQ(overlay->geometry().bottom(), area.bottom() - 10);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A real click at its centre, through the window: the rows get it.
    QSignalSpy focus(view.get(), &TerminalOutputView::focusRequested);
    const QPoint centre = overlay->geometry().center();
    // widgetAt() skips widgets that are transparent for mouse events, so it has to find something
    // other than the overlay at the overlay's own centre.
    EXPECT_NE(QApplication::widgetAt(view->mapToGlobal(centre)), overlay);
    // Sent to the window and in its coordinates, so that Qt chooses the receiver as for a real
    // click. A click sent straight to a widget would reach it whatever lay on top and prove
    // nothing.
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, view->mapTo(view->window(), centre));
    EXPECT_EQ(focus.count(), 1);

    view->setImeMarkedText(QString());
    EXPECT_EQ(view->compositionOverlay(), nullptr);
}

} // namespace
} // namespace vantile
