#pragma once

#include "common/TestSupport.h"
#include "theme/AppTheme.h"
#include "output/TerminalOutputView.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantile::test {

// A session without a shell, fed as its read queue would be on a clock the
// test moves, shown by an output view of a given size.
class OutputViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::setLightMode(false);
        makeSession(1000);
    }

    void TearDown() override
    {
        view.reset();
        AppTheme::setLightMode(false);
    }

    void makeSession(int maxLines)
    {
        view.reset();
        PTYSession::Options options;
        options.autoSpawn = false;
        options.maxLines = maxLines;
        session = PTYSession::create(options);
        session->outputRoad().setModelSize(24, 80);
        session->outputRoad().flushNow();
        session->setDisplayed(true);
    }

    TerminalOutputView& makeView(QSize size = QSize(640, 400))
    {
        TerminalInputView bridge;
        bridge.paneID = QUuid::createUuid();
        view = std::make_unique<TerminalOutputView>(session, bridge);
        view->setTerminalFont(QStringLiteral("SF Mono"), 12);
        view->resize(size);
        view->show();
        settle();
        return *view;
    }

    void feed(const std::string& bytes)
    {
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        settle();
    }

    // Hand-offs, flush delays and the alternate screen's batches, until
    // nothing is under way.
    void settle() { settleSession(clock, *session); }

    // The centre of a cell of a committed line's wrapped row, in viewport
    // coordinates.
    QPointF cellCentre(int lineIndex, int wrappedRow, int cell) const
    {
        int row = wrappedRow;
        for (int i = 0; i < lineIndex; ++i)
            row += view->wrappedRows(i);
        return {TerminalOutputView::kContentInset + (cell + 0.5) * view->cellWidth(),
                TerminalOutputView::kContentInset + (row + 0.5) * view->rowHeight() - view->scrollY()};
    }

    // Just inside a cell's left edge: the boundary before it.
    QPointF cellLeft(int lineIndex, int wrappedRow, int cell) const
    {
        return cellCentre(lineIndex, wrappedRow, cell) - QPointF(view->cellWidth() / 2 - 1, 0);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }

    void drag(QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }

    void clicks(QPointF at, int count)
    {
        for (int i = 0; i < count; ++i) {
            mouse(i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at);
            mouse(QEvent::MouseButtonRelease, at);
        }
    }

    // The view reads the stores it is handed without holding them: a test
    // whose store is a local keeps this guard after it, so the view goes
    // first however the test ends.
    [[nodiscard]] auto dropViewFirst()
    {
        return qScopeGuard([this] { view.reset(); });
    }

    ManualClock clock;
    ScopedClock clockScope{clock};
    std::shared_ptr<PTYSession> session;
    std::unique_ptr<TerminalOutputView> view;
};

} // namespace vantile::test
