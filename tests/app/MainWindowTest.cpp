/*
 * Opens the main window over launched states and checks its title, size and frame, then runs whole
 * launches with real shells. The frame goes round through the defaults: closing a window stores it
 * and restoreFrame() on a later window reads it back. The two shell tests follow the program's
 * order, with the state first, then the window, then the work left until after the first frame,
 * and they kill the shells once the window is gone.
 */
#include "app/MainWindow.h"
#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/MainWindowView.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/SavedSessionState.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QFileInfo>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace vantile {
namespace {

class MainWindowTest : public AppStateTest {};

TEST_F(MainWindowTest, OpensTitledVantile)
{
    auto state = launch();
    MainWindow window(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantile"));
}

TEST_F(MainWindowTest, FirstWindowIsCentredWithFullContentAndHoldsItsMinimum)
{
    auto state = launch();
    // Built as the program builds it: the menus arrive after the window.
    MainWindow window(state);
    AppCommands commands(state);
    // The menu bar takes up height, so adding it after the window was sized must not shrink the
    // content checked below.
    new AppMenus(commands, *window.menuBar());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The size is that of the content; the menu bar comes on top of it.
    EXPECT_EQ(window.centralWidget()->size(), QSize(1280, 800));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A few pixels of slack, summed over both axes, allow for rounding.
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 4);
    // Asks for less than the minimum in both directions; the window must stop at 1100 by 700 of
    // content.
    window.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(window.centralWidget()->width(), 1100);
    EXPECT_GE(window.centralWidget()->height(), 700);
    // The minimum applies to the content, so the window's own hint adds the height of the menu
    // bar.
    EXPECT_EQ(window.minimumSizeHint().height(), 700 + window.menuBarHeight());
}

TEST_F(MainWindowTest, FrameIsSavedAndRestoredAndBadFramesGiveTheFirstFrame)
{
    QRect saved;
    {
        auto state = launch();
        MainWindow window(state);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(QRect(40, 50, 1300, 820));
        QCoreApplication::processEvents();
        // Read back after the events have run, because the platform may grant another frame than
        // the one asked for.
        saved = window.geometry();
        // The frame is written to the defaults by the time the window and state of this block are
        // gone, which the read from disk below depends on.
        window.close();
    }
    const QJsonValue stored = onDisk().value("MainWindow");
    ASSERT_TRUE(stored.isString());
    {
        // A second launch that knows the frame only from the stored value.
        auto state = launch({{"MainWindow", stored}});
        MainWindow window(state);
        EXPECT_TRUE(window.restoreFrame());
        EXPECT_EQ(window.geometry().size(), saved.size());
    }
    // Three kinds of bad value: text that is not base64, base64 text that holds no saved geometry,
    // and a number where a string belongs.
    for (const QJsonValue& bad :
         {QJsonValue(QStringLiteral("not base64 !!")), QJsonValue(QStringLiteral("AAAA")), QJsonValue(12)}) {
        auto state = launch({{"MainWindow", bad}});
        MainWindow window(state);
        EXPECT_FALSE(window.restoreFrame());
        // A refused frame leaves the first-launch size: 1280 by 800 of content, plus the menu bar.
        EXPECT_EQ(window.size(), QSize(1280, 800 + window.menuBarHeight()));
    }
}

// The launch's whole road with real shells: the snapshot read by the store,
// the panes rebuilt under their old ids, the window's views asking for their
// sessions while the welcome layer shows and a warm spare shell (started in
// the home folder) is about. Each shell must start where its pane was left.
TEST_F(MainWindowTest, RestoredPanesStartTheirShellsWhereTheyWereLeft)
{
    // Declared before the state, so the home folder is still there while the shells run.
    test::ScopedHome home;
    QTemporaryDir folders;
    // Really creates the folder, since a folder that does not exist is passed over when a shell is
    // started.
    const auto folder = [&](const char* name) {
        const QString path = folders.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        return path.toStdString();
    };
    // The expected start folder is the last known one if it still exists, else the one the pane
    // was opened in, else the home folder. The fourth row shows the middle step: its last folder
    // is gone, so it starts in opened.
    struct Pane {
        const char* what;
        std::optional<std::string> openedIn;
        std::string lastIn;
        std::string expected;
    };
    const std::string docs = folder("docs"), etc = folder("etc"), opened = folder("opened");
    const Pane panes[] = {
        {"a first pane that moved", std::nullopt, docs, docs},
        // Opened beside the first one while it was in the home folder.
        {"a pane opened in a folder that moved on", opened, etc, etc},
        {"a pane whose shell never said where it was", std::nullopt, "", home.home().toStdString()},
        {"a pane whose last folder is gone", opened, "/gone/for/good", opened},
    };
    SavedSessionState saved;
    // Four panes are saved, one for each place in this grid.
    saved.layoutType = "Grid 4";
    for (const Pane& pane : panes) {
        SavedPaneState entry;
        entry.id = QUuid::createUuid();
        entry.title = entry.sessionName = pane.what;
        entry.workingDirectory = pane.openedIn;
        entry.rawLines = {"$ cd somewhere"};
        entry.currentWorkingDirectory = pane.lastIn;
        saved.panes.push_back(std::move(entry));
    }
    // The active pane is not the first one, so the snapshot differs from a plain default.
    saved.activePaneID = saved.panes[1].id;
    const std::optional<QString> snapshot = SnapshotStore::sessionRestorePath();
    ASSERT_TRUE(snapshot);
    // The snapshot is written before any state exists, so its folder may not be there yet.
    QDir().mkpath(QFileInfo(*snapshot).path());
    {
        // The inner block closes the file, and so flushes it, before the store reads it.
        QFile file(*snapshot);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(saved.toJson()));
    }

    m_defaults->clear();
    // hasLaunchedBefore is left out, unlike in the next test; the assertion below needs the
    // welcome layer to be showing. A plain /bin/sh keeps the shells independent of the user's own.
    store({{"recentCommandsStorageVersion", 1}, {"defaultShell", "/bin/sh"}});
    AppState::Options options;
    // One spare shell is kept ready. It starts in the home folder, so handing it to a restored
    // pane would put that pane in the wrong place.
    options.warmPoolTargetSize = 1;
    auto state = AppState::create(*m_defaults, options);
    ASSERT_TRUE(state->showWelcome());
    {
        MainWindow window(state);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        state->completeLaunchAfterFirstFrame();
        PTYSessionManager& manager = state->sessionManager();
        for (std::size_t i = 0; i < std::size(panes); ++i) {
            SCOPED_TRACE(panes[i].what);
            // The panes must come back in the saved order and under their saved ids, as the
            // session lookup below uses those ids.
            ASSERT_EQ(state->layouts().paneList()[i].id, saved.panes[i].id);
            std::string cwd;
            // Kept outside the lambda so that, if the wait runs out, the comparison below reports
            // the last folder seen.
            test::waitUntil([&] {
                const auto session = manager.registeredSession(saved.panes[i].id);
                // The session can be registered before its shell has a process; a pid below 1
                // means there is nothing to look at yet.
                if (!session || session->shell().childPid() < 1)
                    return false;
                // On Linux this link points to the folder the process is in now, so the answer
                // comes from the kernel and not from the program's own records.
                cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(session->shell().childPid()))
                          .symLinkTarget()
                          .toStdString();
                return cwd == panes[i].expected;
            });
            EXPECT_EQ(cwd, panes[i].expected);
        }
        EXPECT_FALSE(manager.warmPool().empty()) << "the spare stays a spare";
    }
    // The shells are real processes, so they are ended here and not left to outlive the test.
    state->sessionManager().forceKillAll();
}

// Keys typed as soon as the first window shows its prompt, through the
// window as the platform delivers them, reach the active pane's shell whole.
TEST_F(MainWindowTest, TheFirstKeysTypedAtLaunchReachTheShell)
{
    test::ScopedHome home;
    m_defaults->clear();
    store({{"recentCommandsStorageVersion", 1}, {"hasLaunchedBefore", true}, {"defaultShell", "/bin/bash"}});
    AppState::Options options;
    options.warmPoolTargetSize = 1;
    auto state = AppState::create(*m_defaults, options);
    {
        MainWindow window(state);
        AppCommands commands(state);
        new AppMenus(commands, *window.menuBar());
        window.show();
        // Waits for an active window and not just an exposed one, since the keys below need focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        state->completeLaunchAfterFirstFrame();
        // The active pane must exist by now: the optional is read without a check.
        const auto session = state->sessionManager().registeredSession(*state->layouts().activePaneID());
        ASSERT_NE(session, nullptr);
        const auto waitFor = [&](const std::function<bool()>& condition) {
            return test::waitMovingClock(m_clock, condition);
        };
        // Text on the current line is taken as the sign that the shell has printed its prompt.
        ASSERT_TRUE(waitFor([&] { return !session->rawCurrentLine().empty(); })) << "a prompt";
        // The shell must work out 6*7 itself. The typed line shows only the formula, so
        // "first-key-42" can come from nothing but the command's output, and one lost key would
        // spoil it.
        for (const char c : std::string("echo first-key-$((6*7))"))
            QTest::keyClick(window.windowHandle(), c);
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        const auto answered = [&] {
            const auto& lines = session->rawLines();
            return std::any_of(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.find("first-key-42") != std::string::npos; });
        };
        EXPECT_TRUE(waitFor(answered)) << "the shell ran the whole command";
    }
    state->sessionManager().forceKillAll();
}

TEST_F(MainWindowTest, FrameOnNoScreenComesBackOnScreen)
{
    auto state = launch();
    QByteArray farAway;
    {
        MainWindow window(state);
        // Far outside any real screen. The window is never shown; its geometry is saved straight
        // from the object.
        window.setGeometry(QRect(90000, 90000, 1300, 820));
        farAway = window.saveGeometry();
    }
    // Stored as base64 text, the form restoreFrame() reads.
    auto restored = launch({{"MainWindow", QString::fromLatin1(farAway.toBase64())}});
    MainWindow window(restored);
    // The result is ignored: whether the frame is adjusted or refused, all that counts is that the
    // window can be seen.
    window.restoreFrame();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(window.geometry()));
}

} // namespace
} // namespace vantile
