/*
 * Wires two panes so a test can send keys and read back which session received which bytes. Index
 * i ties together a pane's id, session, bridge, view and recorded writes. A key goes from a view
 * by way of the shared focus router to the active pane's session, whose sink records it. The
 * router outlives each test, so it is reset before and after, and feed moves a manual clock to let
 * shell output settle.
 */
#pragma once

// Two panes side by side, each a stand-in output with its overlay made by the
// bridge over a session that records its writes instead of a shell, in one
// window with a window shortcut on Ctrl+R. The first pane is active.
#include "StandInOutputView.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputView.h"
#include "input/TerminalInputWidget.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantile::test {

class KeyInputTest : public ::testing::Test {
protected:
    static constexpr int kPanes = 2;
    struct Write {
        std::string bytes;
        bool typed;
        bool operator==(const Write&) const = default;
    };

    void SetUp() override
    {
        TerminalFocusRouter::shared().resetForTesting();
        // Super+V pastes: an empty clipboard makes it send nothing.
        QGuiApplication::clipboard()->clear();
        window = std::make_unique<QWidget>();
        window->resize(kPanes * 420, 320);
        for (int i = 0; i < kPanes; ++i) {
            ids[i] = QUuid::createUuid();
            PTYSession::Options options;
            options.autoSpawn = false;
            options.terminalCols = 200;
            sessions[i] = PTYSession::create(options);
            sessions[i]->outputRoad().setModelSize(24, 200);
            sessions[i]->setDisplayed(true);
            // The bytes are copied because the string_view need not outlive the call. The lock is
            // the one written and clearWrites take.
            sessions[i]->shell().setWriteSink([this, i](std::string_view bytes, bool typed) {
                std::lock_guard guard(lock);
                writes[i].push_back({std::string(bytes), typed});
            });
            bridges[i].session = sessions[i];
            bridges[i].paneID = ids[i];
            bridges[i].defaults = defaults.get();
            bridges[i].gridGeometry = std::make_shared<TerminalGridGeometryBox>();
            bridges[i].onPaneNavigation = [this, i](PaneFocusDirection direction) {
                navigations.push_back({i, direction});
            };
            // panes[i] is still null at this point; the callback reads it when it runs, after the
            // view below is made.
            bridges[i].onSelectionTornDown = [this, i] {
                ++tornDown[i];
                panes[i]->clearSelection();
            };
            // The bridge has to be filled in before this, as the view is built from it. The window
            // is the parent and deletes the view, so panes only borrows it.
            panes[i] = new StandInOutputView(bridges[i], window.get());
            panes[i]->setGeometry(i * 420, 0, 400, 300);
            panes[i]->setPlainText(QStringLiteral("pane %1 output\nsecond line").arg(i));
        }
        windowShortcut = new QAction(window.get());
        windowShortcut->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_R));
        windowShortcut->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(windowShortcut, &QAction::triggered, [this] { ++windowShortcutFired; });
        window->addAction(windowShortcut);
        superShortcut = new QAction(window.get());
        superShortcut->setShortcut(QKeySequence(Qt::MetaModifier | Qt::Key_T));
        QObject::connect(superShortcut, &QAction::triggered, [this] { ++superShortcutFired; });
        window->addAction(superShortcut);
        window->show();
        // A failed ASSERT here makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        activate(0);
    }

    void TearDown() override
    {
        // Goes first: it deletes the views and actions while the sessions, bridges and defaults
        // they were set up with still exist.
        window.reset();
        TerminalFocusRouter::shared().resetForTesting();
        QCoreApplication::processEvents();
    }

    // As the store does on every write of its active pane.
    void activate(int i)
    {
        TerminalFocusRouter::shared().setActivePaneID(ids[i]);
        TerminalFocusRouter::shared().focus(ids[i]);
        QCoreApplication::processEvents();
    }

    TerminalInputWidget* view(int i) const { return panes[i]->inputView(); }

    // Output from the shell, through the session's read queue, settled.
    void feed(int i, std::string_view bytes)
    {
        // sync returns once the ingest has run on the read queue, so the caller's bytes stay valid
        // and the lambda can capture by reference.
        sessions[i]->shell().readQueue().sync(
            [&] { sessions[i]->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        // Each turn delivers posted events, moves the clock 20 ms and waits for the read queue
        // with an empty job, so work started by one step can lead to the next; 60 ms pass in all.
        // The calls after the loop deliver what the third turn posted.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(20));
            sessions[i]->shell().readQueue().sync([] {});
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Everything pane i's session was asked to write, joined.
    std::string written(int i)
    {
        std::lock_guard guard(lock);
        std::string all;
        for (const Write& write : writes[i])
            all += write.bytes;
        return all;
    }
    // Also forgets navigations and torn-down counts, but not the shortcut counters: those run on
    // for the whole test, so compare them with an earlier value.
    void clearWrites()
    {
        std::lock_guard guard(lock);
        for (auto& list : writes)
            list.clear();
        navigations.clear();
        tornDown = {};
    }

    QTemporaryDir dir;
    // Takes its path from dir, so dir has to be declared before it and is removed after it.
    std::unique_ptr<DefaultsStore> defaults = std::make_unique<DefaultsStore>(dir.path() + "/defaults.json");
    ManualClock clock;
    ScopedClock scopedClock{clock};
    std::unique_ptr<QWidget> window;
    std::array<QUuid, kPanes> ids;
    std::array<std::shared_ptr<PTYSession>, kPanes> sessions;
    std::array<TerminalInputView, kPanes> bridges;
    std::array<StandInOutputView*, kPanes> panes{};
    std::mutex lock;
    std::array<std::vector<Write>, kPanes> writes;
    std::vector<std::pair<int, PaneFocusDirection>> navigations;
    std::array<int, kPanes> tornDown{};
    QAction* windowShortcut = nullptr;
    QAction* superShortcut = nullptr;
    int windowShortcutFired = 0;
    int superShortcutFired = 0;
};

} // namespace vantile::test
