/*
 * Checks which placeholder an output view puts up for its session's state, and what each one shows
 * and does: a starting screen, a screen for a shell that is not running, or a banner below the
 * output. One fixture pairs a view with either a real, silent script or a session without a shell,
 * and feeds bytes to move it between states. The other builds the starting screen and its dots
 * alone. Animations run on a manual clock, while the real process is awaited with waitUntil. The
 * accessibility snapshot is shared state, so both fixtures reset it before each test.
 */
#include "output/ShellPlaceholders.h"

#include "theme/AppTheme.h"
#include "model/AppState.h"
#include "model/QtColor.h"
#include "output/OutputViewFixture.h"
#include "output/PaneStatusStrip.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/ElidedLabel.h"
#include "widgets/SymbolIcon.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

namespace vantile {
namespace {

using test::OutputViewFixture;

// Every label text under a widget, in layout order (depth first).
QStringList labelTexts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // An elided label is asked for its full text, so the expected strings do not depend on how
        // wide the widget happens to be.
        if (auto* elided = qobject_cast<const ElidedLabel*>(label))
            texts << elided->fullText();
        else
            texts << label->text();
    }
    return texts;
}

// Searches the descendants, not root itself, and returns nullptr when none matches; the tests use
// that to show that a section was not built.
QWidget* childNamed(const QWidget* root, const QString& accessibleName)
{
    for (QWidget* child : root->findChildren<QWidget*>())
        if (child->accessibleName() == accessibleName)
            return child;
    return nullptr;
}

std::vector<QuickActionFolder> folders(int count)
{
    std::vector<QuickActionFolder> list;
    // The index starts at 0 but names and paths count from 1, so folders(7) gives "Folder 1" to
    // "Folder 7".
    for (int i = 0; i < count; ++i)
        list.push_back({QUuid::createUuid(), "Folder " + std::to_string(i + 1), "/srv/folder" + std::to_string(i + 1)});
    return list;
}

// which view shows

// A session whose shell runs but prints nothing: a script that sleeps.
class ShellPlaceholderView : public OutputViewFixture {
protected:
    void SetUp() override
    {
        // The base class has already made a session without a shell; tests that need a live
        // process replace it through makeRunningSession().
        OutputViewFixture::SetUp();
        AccessibilityEnvironment::shared().store({});
    }

    void makeRunningSession()
    {
        // The old view goes before the session it shows is replaced, so callers must call
        // makeView() again afterwards.
        view.reset();
        const QString script = m_dir.path() + "/quietsh";
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // exec puts sleep in place of sh, so the session has a single process and ending it leaves
        // no child behind.
        file.write("#!/bin/sh\nexec sleep 60\n");
        // The script is closed before it is run: its bytes must be on disk, and a system may
        // refuse to execute a file still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        PTYSession::Options options;
        options.shellPath = script.toStdString();
        options.autoSpawn = true;
        session = PTYSession::create(options);
        session->outputRoad().setModelSize(24, 80);
        session->setDisplayed(true);
        // The process starts in real time, which the manual clock cannot move, so this polls. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    }

    void stopSession()
    {
        session->shell().terminate();
        ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }));
        // Once the process has ended, settling lets the session's hand-offs reach the view, so the
        // placeholder can be checked straight away.
        settle();
    }

    enum class Shown { Nothing, Welcome, Exited, Banner };
    // Reads the state from which placeholder pointers are set. The count check does not stop the
    // test: with two set, it records a failure and returns the first in the order below.
    Shown shown() const
    {
        const int count = int(view->shellStartingPlaceholder() != nullptr)
            + int(view->shellNotRunningPlaceholder() != nullptr) + int(view->shellExitedBanner() != nullptr);
        EXPECT_LE(count, 1) << "one placeholder at a time";
        if (view->shellStartingPlaceholder())
            return Shown::Welcome;
        if (view->shellNotRunningPlaceholder())
            return Shown::Exited;
        if (view->shellExitedBanner())
            return Shown::Banner;
        return Shown::Nothing;
    }

    // Holds the script and the defaults file, and is deleted along with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(ShellPlaceholderView, EachSessionStateShowsItsView)
{
    struct Case {
        const char* name;
        bool running;
        std::function<void()> act;
        Shown expected;
    };
    // The closure keeps only the pointer, which is enough because each case passes a string
    // literal.
    const auto feedBytes = [this](const char* bytes) { return [this, bytes] { feed(bytes); }; };
    // A running shell keeps the welcome screen only until something happens: a bare escape
    // sequence or a clear is enough to end it. A session without a shell gets the full exited
    // screen if it never had output, and the banner otherwise, even after a clear has left nothing
    // to read.
    const std::vector<Case> cases = {
        {"running, no output", true, {}, Shown::Welcome},
        {"running, a first prompt only", true, feedBytes("$ "), Shown::Nothing},
        {"running, a committed line", true, feedBytes("hello\r\n"), Shown::Nothing},
        {"running, a raw fragment only", true, feedBytes("\x1b[1m"), Shown::Nothing},
        {"running, the alternate screen", true, feedBytes("\x1b[?1049h"), Shown::Nothing},
        {"running, cleared", true, [this] { session->outputRoad().clearAllScrollback(); }, Shown::Nothing},
        {"ended, no output", false, {}, Shown::Exited},
        {"ended, a prompt only", false, feedBytes("$ "), Shown::Banner},
        {"ended, with output", false, feedBytes("hello\r\nworld\r\n"), Shown::Banner},
        {"ended, the alternate screen", false, feedBytes("\x1b[?1049hfull screen"), Shown::Banner},
        {"ended, cleared", false, [this] { session->outputRoad().clearAllScrollback(); }, Shown::Banner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.running)
            makeRunningSession();
        else
            makeSession(1000);
        // The view exists before the act runs, so a case with an act tests the switch between
        // placeholders and not just the first choice.
        makeView();
        if (c.act)
            c.act();
        // Bold on its own prints nothing: the parsed line is empty while the raw one holds bytes.
        // Without this check the case could pass for another reason, such as visible text.
        if (std::string_view(c.name) == "running, a raw fragment only") {
            ASSERT_TRUE(session->currentLine().empty());
            ASSERT_FALSE(session->rawCurrentLine().empty());
        }
        EXPECT_EQ(shown(), c.expected);
        view.reset();
        session.reset();
    }
}

TEST_F(ShellPlaceholderView, TheWelcomeScreenGivesWayToTheFirstPromptAndNeverReturnsAfterAClear)
{
    makeRunningSession();
    makeView();
    ASSERT_EQ(shown(), Shown::Welcome);
    ASSERT_TRUE(view->shellStartingPlaceholder()->isVisible());
    // The prompt comes as a live line alone, no newline.
    feed("user@host:~$ ");
    EXPECT_EQ(shown(), Shown::Nothing);
    EXPECT_TRUE(session->lines().empty());

    // A clear leaves no lines and no live line, just like a fresh session, so the contents alone
    // cannot tell the two apart. The welcome screen must still stay away.
    session->outputRoad().clearAllScrollback();
    settle();
    EXPECT_TRUE(session->lines().empty());
    EXPECT_TRUE(session->currentLine().empty());
    EXPECT_EQ(shown(), Shown::Nothing);
    // The second clear comes after a committed line, where the first came after a live line alone.
    feed("\r\n");
    session->outputRoad().clearAllScrollback();
    settle();
    EXPECT_EQ(shown(), Shown::Nothing);

    stopSession();
    EXPECT_EQ(shown(), Shown::Banner);
}

TEST_F(ShellPlaceholderView, TheWelcomeScreenNamesTheShellAndItsDirectoryAndTheDotsRunOnlyWhileShown)
{
    makeRunningSession();
    makeView();
    // OSC 7 reports the working directory as a file URL, here with this machine's own host name.
    // It prints nothing, so the welcome screen is still up for the checks below.
    feed("\x1b]7;file://" + SessionShell::localHostName() + "/tmp/work\x07");
    ShellStartingPlaceholder* welcome = view->shellStartingPlaceholder();
    ASSERT_NE(welcome, nullptr);
    const QStringList texts = labelTexts(welcome);
    EXPECT_TRUE(texts.contains("Starting"));
    EXPECT_TRUE(texts.contains("/quietsh"));
    EXPECT_TRUE(texts.contains("/tmp/work"));

    AnimatedDots* dots = welcome->dots();
    ASSERT_NE(dots, nullptr);
    ASSERT_TRUE(dots->isVisible());
    EXPECT_TRUE(dots->isAnimating());
    const int first = dots->activeIndex();
    clock.advance(AnimatedDots::kStepInterval);
    // The modulo covers the step from the last dot back to dot 0, whichever dot was active first.
    EXPECT_EQ(dots->activeIndex(), (first + 1) % AnimatedDots::kDotCount);
    EXPECT_DOUBLE_EQ(dots->dotOpacity(dots->activeIndex()), 1.0);
    EXPECT_DOUBLE_EQ(dots->dotOpacity((dots->activeIndex() + 1) % AnimatedDots::kDotCount), 0.25);

    // The first output hides the screen; the dots' task goes with it.
    feed("$ ");
    EXPECT_FALSE(dots->isVisible());
    EXPECT_FALSE(dots->isAnimating());
    const int stopped = dots->activeIndex();
    // Five more intervals pass. A timer still running would have moved the active dot by now.
    clock.advance(AnimatedDots::kStepInterval * 5);
    EXPECT_EQ(dots->activeIndex(), stopped);
}

// The pane's store lists the quick folders; a change of them shows at once.
TEST_F(ShellPlaceholderView, TheWelcomeScreenFollowsTheStoresQuickFolders)
{
    test::ScopedXdgHome xdg;
    DefaultsStore defaults(m_dir.path() + "/defaults.json");
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    auto state = AppState::create(defaults, options);
    // Locals are destroyed in reverse order, so this guard, declared after the state, drops the
    // view while the stores it reads still exist, even if an ASSERT returns early.
    const auto viewGoesFirst = dropViewFirst();
    state->sessionManager().setSpawnsShells(false);
    // Seven folders are stored but five are expected below, so this also covers the limit.
    state->widgetData().setQuickActionFolders(folders(7));

    makeRunningSession();
    makeView();
    view->setPaneContext(state->widgetData(), state->layouts(), state->appearance(), QUuid::createUuid(), 0);
    // Looks the screen up afresh on each call and gives an empty list when there is none.
    auto quickLabels = [&] {
        QStringList labels;
        if (ShellStartingPlaceholder* welcome = view->shellStartingPlaceholder())
            for (const QString& text : labelTexts(welcome))
                if (text.startsWith("Folder ") || text == "QUICK ACCESS")
                    labels << text;
        return labels;
    };
    EXPECT_EQ(quickLabels(), (QStringList{"QUICK ACCESS", "Folder 1", "Folder 2", "Folder 3", "Folder 4", "Folder 5"}));
    state->widgetData().setQuickActionFolders({});
    // The change may reach the screen through posted events, so they are run before the labels are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(quickLabels(), QStringList());
    // An empty list would also result if the whole screen had gone, so this confirms that only the
    // section went.
    ASSERT_NE(view->shellStartingPlaceholder(), nullptr);
    view.reset();
}

// A short pane scrolls its welcome screen with the wheel, as the window
// delivers it.
TEST_F(ShellPlaceholderView, AShortPaneScrollsTheWelcomeScreen)
{
    makeRunningSession();
    // At 160 pixels high the welcome screen does not fit, which gives its scroll bar a range to
    // move in.
    makeView(QSize(500, 160));
    ShellStartingPlaceholder* welcome = view->shellStartingPlaceholder();
    ASSERT_NE(welcome, nullptr);
    // The native window exists only once the view has been shown. Sending the event there lets Qt
    // find the widget under the pointer, so a child that swallowed the wheel would fail the test.
    QWindow* window = view->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(welcome->verticalScrollBar()->value(), 0);
    const QPointF at(250, 80);
    // Wheel angles count 120 to a notch, so -240 is two notches down; no pixel delta is given.
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_GT(welcome->verticalScrollBar()->value(), 0);
}

TEST_F(ShellPlaceholderView, TheRestartButtonsCallTheCallbackOncePerClick)
{
    int restarts = 0;
    makeSession(1000);
    makeView();
    TerminalOutputView::Callbacks callbacks;
    // The callback only counts and starts no shell, so the session stays ended and the same view
    // can go on to show the banner.
    callbacks.onRestartShell = [&] { ++restarts; };
    view->setCallbacks(callbacks);
    ASSERT_EQ(shown(), Shown::Exited);
    RestartShellButton* large = view->shellNotRunningPlaceholder()->restartButton();
    EXPECT_EQ(large->form(), RestartShellButton::Form::Large);
    QTest::mouseClick(large, Qt::LeftButton);
    EXPECT_EQ(restarts, 1);

    feed("output\r\n");
    ASSERT_EQ(shown(), Shown::Banner);
    ShellExitedBanner* banner = view->shellExitedBanner();
    // QRect's bottom() is the last row inside the rectangle, so the first row below it is one
    // more.
    EXPECT_EQ(banner->geometry().top(), view->outputArea().bottom() + 1) << "the banner stands below the output";
    EXPECT_LT(banner->height(), view->height() / 4);
    RestartShellButton* small = banner->restartButton();
    EXPECT_EQ(small->form(), RestartShellButton::Form::Small);
    EXPECT_EQ(small->toolTip(), QStringLiteral("Start a new shell in this pane"));
    QTest::mouseClick(small, Qt::LeftButton);
    // One click on the large button and two here make three, so quick repeated clicks are not
    // merged.
    QTest::mouseClick(small, Qt::LeftButton);
    EXPECT_EQ(restarts, 3);
    // A press taken off the button before release is no click.
    QTest::mousePress(small, Qt::LeftButton);
    // The release is sent to the button itself with a point outside it, as happens when a widget
    // holds the mouse after a press.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-5, -5), small->mapToGlobal(QPointF(-5, -5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(small, &release);
    EXPECT_EQ(restarts, 3);
}

// The banner takes its own room between the output and the status strip:
// the last row of output stays in view above it, and the room goes back to
// the rows when a new shell runs.
TEST_F(ShellPlaceholderView, TheExitedBannerTakesItsOwnRoomBelowTheLastRow)
{
    makeRunningSession();
    std::string bytes;
    for (int i = 0; i < 60; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    // Sixty lines overflow the view, and "last row" has no newline, so it is the live line at the
    // very bottom, the first to be covered if the banner took no room.
    feed(bytes + "last row");
    makeView(QSize(500, 400));
    // Taken while the shell still runs, so it is the height without a banner.
    const QRect before = view->outputArea();
    stopSession();
    ASSERT_EQ(shown(), Shown::Banner);
    // The layout may need time to settle, so the clock moves in steps of 17 ms until the banner
    // meets the rows, for at most 100 steps, or 1.7 s. If they never meet, the checks below fail.
    for (int i = 0; i < 100 && view->shellExitedBanner()->geometry().top() != view->outputArea().bottom() + 1; ++i)
        clock.advance(std::chrono::milliseconds(17));
    const QRect banner = view->shellExitedBanner()->geometry();
    const QRect area = view->outputArea();
    EXPECT_LT(area.height(), before.height());
    EXPECT_EQ(banner.top(), area.bottom() + 1);
    // Output, banner and status strip must follow one another with no gap and no overlap.
    EXPECT_EQ(banner.bottom() + 1, view->statusStrip()->geometry().top());
    // The last row is on view, inside the output area.
    const std::vector<TerminalOutputView::VisibleTextRow> rows = view->visibleTextRows();
    const auto last = std::find_if(rows.begin(), rows.end(),
                                   [](const auto& row) { return row.text == QStringLiteral("last row"); });
    ASSERT_NE(last, rows.end());
    // The row's top is measured from the top of the output area, so adding a row height gives its
    // lower edge, which must not pass the area's end.
    EXPECT_LE(last->top + view->rowHeight(), area.height());
}

TEST_F(ShellPlaceholderView, TheExitedTextsReadOnTheDarkAndLightBackgrounds)
{
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // The mode is set before the session and view are made, so both are built with its
        // colours. TearDown puts the dark mode back.
        AppTheme::setLightMode(light);
        makeSession(1000);
        makeView();
        ASSERT_EQ(shown(), Shown::Exited);
        const QImage image = view->shellNotRunningPlaceholder()->grab().toImage();
        const QColor background = toQColor(AppTheme::terminalBackground());
        EXPECT_EQ(image.pixelColor(2, 2), background);
        for (QLabel* label : view->shellNotRunningPlaceholder()->findChildren<QLabel*>()) {
            const QColor text = label->palette().color(QPalette::WindowText);
            // Lightness runs from 0 to 255, and the distance counts in either direction: on a
            // background of 30, text has to be above 120.
            EXPECT_GT(std::abs(text.lightness() - background.lightness()), 90) << label->text().toStdString();
        }
        view.reset();
    }
}

// The welcome and exited screens paint the terminal background opaque, even
// when the terminal is translucent.
TEST_F(ShellPlaceholderView, ThePlaceholdersStayOpaqueUnderATranslucentTerminal)
{
    for (bool running : {true, false}) {
        SCOPED_TRACE(running ? "welcome" : "exited");
        if (running)
            makeRunningSession();
        else
            makeSession(1000);
        makeView();
        view->setTerminalOpacity(0.5);
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from a transparent image, any translucency left in the view shows up as alpha
        // below 255.
        image.fill(Qt::transparent);
        view->render(&image);
        // A point 3 pixels from the left edge, halfway down, lies clear of the centred text.
        const QColor pixel = image.pixelColor(3, view->height() / 2);
        EXPECT_EQ(pixel.alpha(), 255);
        EXPECT_EQ(pixel.rgb(), toQColor(AppTheme::terminalBackground()).rgb());
        // The rows behind stay translucent once the placeholder is gone.
        feed("$ ");
        image.fill(Qt::transparent);
        view->render(&image);
        // Only the running session is left with bare rows after the prompt; the other now shows
        // the banner. At opacity 0.5 alpha is about 128, well under the limit of 200.
        if (running) {
            EXPECT_LT(image.pixelColor(3, view->height() / 2).alpha(), 200);
        }
        view.reset();
    }
}

// the welcome screen's sections

class WelcomeScreen : public ::testing::Test {
protected:
    void SetUp() override { AccessibilityEnvironment::shared().store({}); }
    // The reduce-motion test stores its own snapshot, which would otherwise carry over into later
    // tests.
    void TearDown() override { AccessibilityEnvironment::shared().store({}); }

    // The clock is declared before the scope that refers to it, so it is also destroyed after it.
    ManualClock clock;
    ScopedClock clockScope{clock};
};

TEST_F(WelcomeScreen, QuickAccessShowsTheFirstFiveFoldersOrNothing)
{
    const QString home = QDir::homePath();
    struct Case {
        int folders;
        QStringList expectedLabels;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {"Folder 1"}},
        {7, {"Folder 1", "Folder 2", "Folder 3", "Folder 4", "Folder 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders);
        ShellStartingPlaceholder welcome;
        ShellStartingContent content{QStringLiteral("zsh"), QStringLiteral("~/src"), folders(c.folders)};
        if (!content.folders.empty())
            content.folders.front().path = (home + "/Projects").toStdString();
        welcome.setContent(content);
        welcome.resize(600, 500);
        welcome.show();
        QWidget* quickAccess = childNamed(&welcome, "Quick Access");
        // Without folders the section must be absent altogether, not merely empty.
        EXPECT_EQ(quickAccess != nullptr, c.folders > 0);
        if (quickAccess) {
            QStringList labels;
            for (const QString& text : labelTexts(quickAccess))
                if (text.startsWith("Folder "))
                    labels << text;
            EXPECT_EQ(labels, c.expectedLabels);
            EXPECT_TRUE(labelTexts(quickAccess).contains("~/Projects"));
            EXPECT_TRUE(labelTexts(quickAccess).contains("QUICK ACCESS"));
        }
        const QStringList texts = labelTexts(&welcome);
        EXPECT_FALSE(texts.contains("Folder 6"));
        EXPECT_TRUE(texts.contains("/zsh"));
        EXPECT_TRUE(texts.contains("~/src"));
        // Common Commands follows 32 pt under the status rows either way.
        QWidget* commands = childNamed(&welcome, "Common Commands");
        QWidget* directory = childNamed(&welcome, "Directory");
        ASSERT_TRUE(commands && directory);
        const QWidget* next = quickAccess ? quickAccess : commands;
        // bottom() is the last row inside, hence the extra 1: a directory row ending at 119 with
        // the next section at 152 leaves 152 - 119 - 1 = 32 free pixels.
        EXPECT_EQ(next->geometry().top() - directory->geometry().bottom() - 1, 32);
        if (quickAccess) {
            EXPECT_EQ(commands->geometry().top() - quickAccess->geometry().bottom() - 1, 24);
        }
    }
}

TEST_F(WelcomeScreen, CommandsAndShortcutsAreTheFixedTexts)
{
    ShellStartingPlaceholder welcome;
    welcome.setContent({QStringLiteral("bash"), QString(), {}});
    welcome.resize(600, 500);
    welcome.show();
    EXPECT_EQ(childNamed(&welcome, "Directory"), nullptr) << "no directory, no row";
    const QStringList commands = labelTexts(childNamed(&welcome, "Common Commands"));
    for (const char* text :
         {"COMMON COMMANDS", "ls", "List directory contents", "cd ~/Desktop", "Go to Desktop", "pwd",
          "Print working directory", "clear", "Clear the terminal", "Cmd+K", "cat <file>", "View file contents"})
        EXPECT_TRUE(commands.contains(text)) << text;
    // count() matches whole texts, one prompt sign for each of the five commands, while filter()
    // below matches any text containing "Cmd+".
    EXPECT_EQ(commands.count("$"), 5);
    EXPECT_EQ(commands.filter("Cmd+").size(), 1) << "only clear has a key";
    const QStringList shortcuts = labelTexts(childNamed(&welcome, "Shortcuts"));
    EXPECT_EQ(shortcuts, (QStringList{"SHORTCUTS", "New Tab", "Cmd+T", "Split Pane", "Cmd+D", "Find", "Cmd+F"}));
    // Shell text is never read as markup.
    welcome.setContent({QStringLiteral("<b>sh</b>"), QStringLiteral("~/<i>x</i>"), {}});
    // By default a QLabel guesses the format and would render these tags, so each label has to be
    // set to plain text. The second setContent() also shows that the screen can be refilled.
    for (QLabel* label : welcome.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_TRUE(labelTexts(&welcome).contains("/<b>sh</b>"));
}

TEST_F(WelcomeScreen, TheDotsStandStillUnderReduceMotion)
{
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        AccessibilityEnvironment::Snapshot snapshot;
        snapshot.reduceMotion = reduce;
        // Stored before the dots are built and shown, so they meet the setting from the start.
        AccessibilityEnvironment::shared().store(snapshot);
        AnimatedDots dots;
        EXPECT_FALSE(dots.isAnimating()) << "nothing runs before it is shown";
        dots.show();
        EXPECT_EQ(dots.isAnimating(), !reduce);
        for (int step = 1; step <= 4; ++step) {
            clock.advance(AnimatedDots::kStepInterval);
            // With motion the active dot follows the step count and wraps at the end; with reduced
            // motion it stays at 0 however far the clock moves.
            EXPECT_EQ(dots.activeIndex(), reduce ? 0 : step % AnimatedDots::kDotCount);
        }
        for (int i = 0; i < AnimatedDots::kDotCount; ++i) {
            // Standing still, the dots all look alike: the same middling opacity and full size,
            // with none picked out as active.
            if (reduce) {
                EXPECT_DOUBLE_EQ(dots.dotOpacity(i), 0.6);
                EXPECT_DOUBLE_EQ(dots.dotScale(i), 1.0);
            }
        }
        dots.hide();
        EXPECT_FALSE(dots.isAnimating());
        // Hiding must cancel the timer itself, not just ignore it, so nothing may be left waiting
        // on the clock.
        EXPECT_EQ(clock.pendingCount(), 0u);
        dots.show();
        EXPECT_EQ(dots.isAnimating(), !reduce) << "shown again, it runs again";
    }
}

} // namespace
} // namespace vantile
