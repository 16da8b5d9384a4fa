#pragma once

#include "grid/TerminalPaneView.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vantile::test {

// A window holding one pane view that fills it; made the active window when
// asked, so the pane's window shortcuts and the keyboard reach it.
struct PaneViewWindow {
    enum class Activate { No, Yes };

    PaneViewWindow(std::shared_ptr<AppState> state, QUuid id, QSize size = QSize(600, 400),
                   Activate activate = Activate::No)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new TerminalPaneView(std::move(state), id, &window);
        layout->addWidget(pane);
        window.resize(size);
        window.show();
        if (activate == Activate::Yes) {
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        QCoreApplication::processEvents();
    }
    // A key typed where the keyboard is, through the window's shortcuts.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    QWidget window;
    TerminalPaneView* pane = nullptr;
};

} // namespace vantile::test
