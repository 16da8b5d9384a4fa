#pragma once

#include "StandInOutputView.h"
#include "common/TestSupport.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "model/PaneFocusSink.h"
#include "platform/qt/Clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace vantile::test {

// One window holding three panes side by side (stand-in outputs with their
// input views over them) and an editable text field lying over the middle
// pane, below the pane area a strip that belongs to no pane. Clicking a pane
// asks the store to make it active, which the test plays through the focus
// sink as the store does. Mouse events go through the window, as real ones do.
class PaneWindowTest : public ::testing::Test {
protected:
    static constexpr int kPanes = 3;
    static constexpr int kPaneWidth = 300;
    static constexpr int kPaneHeight = 300;

    void SetUp() override
    {
        TerminalFocusRouter::shared().resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(kPanes * (kPaneWidth + 20), kPaneHeight + 60);
        for (int i = 0; i < kPanes; ++i) {
            ids[i] = QUuid::createUuid();
            panes[i] = new StandInOutputView(ids[i], std::make_shared<TerminalGridGeometryBox>(), window.get());
            panes[i]->setGeometry(i * (kPaneWidth + 20), 0, kPaneWidth, kPaneHeight);
            QStringList lines;
            for (int line = 0; line < 200; ++line)
                lines << QStringLiteral("pane %1 line %2 with some text to select").arg(i).arg(line);
            panes[i]->setPlainText(lines.join(QLatin1Char('\n')));
            panes[i]->inputView()->onRequestFocus = [this, i] {
                ++focusRequests[i];
                mirrorActivePaneToFocusSink(ids[i]);
            };
        }
        field = new QLineEdit(window.get());
        field->setGeometry(paneRect(1).left() + 20, 20, 200, 28);
        field->raise();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        TerminalFocusRouter::shared().resetForTesting();
        QCoreApplication::processEvents();
    }

    QWindow* handle() const { return window->windowHandle(); }
    TerminalInputWidget* view(int i) const { return panes[i]->inputView(); }
    QRect paneRect(int i) const { return panes[i]->geometry(); }
    QPoint paneCentre(int i) const { return paneRect(i).center(); }
    QPoint outsidePanes() const { return QPoint(10, kPaneHeight + 30); }
    QWidget* focusWidget() const { return window->focusWidget(); }

    // Runs what the main thread has queued, and the clock's due tasks.
    void settle(std::chrono::milliseconds advance = std::chrono::milliseconds(0)) { test::settle(clock, advance); }

    ManualClock clock;
    ScopedClock scopedClock{clock};
    std::unique_ptr<QWidget> window;
    std::array<QUuid, kPanes> ids;
    std::array<StandInOutputView*, kPanes> panes{};
    std::array<int, kPanes> focusRequests{};
    QLineEdit* field = nullptr;
};

} // namespace vantile::test
