// The mouse half of the input view: reports for programs that asked for the
// mouse, the native fallback, hover and the wheel.
#include "emulation/MouseReport.h"
#include "input/MouseDebugLog.h"
#include "input/TerminalInputWidget.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace vantile {

namespace {

// Routes mouse and wheel input either to the program in the session, as mouse reports, or to the
// native views. A press that goes to the program stores its button in m_trackingPressedButton, and
// that field rather than the current mouse mode decides how the matching release is handled. Mouse
// reports are built and written in sendMouseReport, which checks the mode once more. Each handler
// locks the weak session for itself and takes event positions in window coordinates. The wheel is
// offered to forwardScrollToApp first, and only when that declines is it replayed on the scroll
// view under the pointer.
constexpr int kLeftButton = 0;
constexpr int kMiddleButton = 1;
constexpr int kRightButton = 2;
constexpr int kHoverButton = 3;
constexpr int kWheelUp = 64;
constexpr int kWheelDown = 65;
constexpr int kShiftWheelUp = 66;
constexpr int kShiftWheelDown = 67;
// Caps one wheel event at 10 reports or arrow keys, however large its delta.
constexpr int kWheelStepLimit = 10;
constexpr double kHoverInterval = 1.0 / 60.0;

double seconds(Clock::TimePoint time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

bool optionHeld(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::AltModifier);
}

} // namespace

// mapFrom needs an ancestor of this widget. When the widget is itself the window, the point is
// already local and passes through unchanged.
QPointF TerminalInputWidget::viewPoint(const QPointF& windowPos) const
{
    const QWidget* top = window();
    return top == this ? windowPos : mapFrom(top, windowPos);
}

// Without a session the event is still logged, with both mode flags false.
void TerminalInputWidget::noteMouseEvent(const char* source, const QPointF& windowPos)
{
    if (!MouseDebugLog::isEnabled())
        return;
    const std::shared_ptr<PTYSession> session = m_session.lock();
    const QPointF local = viewPoint(windowPos);
    MouseDebugLog::note(source, session && session->mouseModeMask() != 0, session && session->mouseSGREncoding(), local,
                        local.y(), m_gridGeometry->geometry, mouseCell(windowPos));
}

// With logging on, a report that is not to be sent is still built and logged, so `send` being
// false does not mean that nothing happens here.
void TerminalInputWidget::sendMouseReport(const char* source, int button, bool pressed, bool motion, GridCell cell,
                                          const QPointF& windowPos, bool send)
{
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (!session)
        return;
    // The mode is read at this moment: a program that turned its mouse off between press and
    // release gets no release bytes.
    send = send && session->mouseModeMask() != 0;
    const bool logging = MouseDebugLog::isEnabled();
    if (!send && !logging)
        return;
    // Read once, so the format of the bytes and the way they are written below cannot disagree.
    const bool sgr = session->mouseSGREncoding();
    const std::string bytes = MouseReport::mouseReportString(button, pressed, cell.col, cell.row, motion, sgr);
    if (send) {
        // The normal form's values are raw bytes, never text to be encoded.
        if (sgr)
            session->writeInput(bytes, false);
        else
            session->shell().writeBytes(bytes);
    }
    if (logging)
        MouseDebugLog::log(source, button, pressed, motion, cell, viewPoint(windowPos), m_gridGeometry->geometry,
                           bytes);
}

// Returns true when the press is used up. False means nothing was reported or stored, and the
// caller still has the event to deal with; Alt or Control held leads there even while the program
// has the mouse.
bool TerminalInputWidget::handleTrackedPress(const QWindow& window, const QMouseEvent& event)
{
    const QPointF position = event.position();
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (!session || session->mouseModeMask() == 0 || !isClickInsidePane(window, position)
        || optionHeld(event.modifiers()) || event.modifiers().testFlag(Qt::ControlModifier))
        return false;
    noteMouseEvent("press-monitor", position);
    const std::optional<GridCell> cell = mouseCell(position);
    if (!cell)
        return false;
    // The focus callback may delete this widget. The guard is checked before the next member is
    // touched, and the press then counts as used up.
    QPointer<TerminalInputWidget> self(this);
    if (onRequestFocus)
        onRequestFocus();
    if (!self)
        return true;
    takeKeyboardFocus();
    m_trackingPressedButton = kLeftButton;
    // Kept so that endTrackedPress has a cell to report when the button comes up outside the grid.
    m_trackingPressedCell = cell;
    sendMouseReport("down-monitor", kLeftButton, true, false, *cell, position, true);
    return true;
}

void TerminalInputWidget::handleTrackedMouseDrag(const QMouseEvent& event, const char* source)
{
    // Motion with a button held goes out only for tracking levels above 1001: at 1000 the program
    // hears just the press and release, at 1002 or 1003 the drag as well.
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (!session || !m_trackingPressedButton || session->mouseTrackingLevel() <= 1001)
        return;
    const std::optional<GridCell> cell = mouseCell(event.position());
    if (!cell)
        return;
    sendMouseReport(source, *m_trackingPressedButton, true, true, *cell, event.position(), true);
}

void TerminalInputWidget::endTrackedPress(const QMouseEvent& event)
{
    // Copied before the reset, since the report below still needs the button.
    const int button = m_trackingPressedButton.value_or(kLeftButton);
    m_trackingPressedButton.reset();
    const std::optional<GridCell> cell = mouseCell(event.position());
    // The cell under the pointer wins, and the press cell stands in when the pointer has left the
    // grid. With neither, no release is reported, yet the tracking state is cleared all the same.
    const std::optional<GridCell> target = cell ? cell : m_trackingPressedCell;
    if (target) {
        const std::shared_ptr<PTYSession> session = m_session.lock();
        // Level 9 knows presses only, so its release is passed with `send` false and reaches at
        // most the debug log.
        if (session)
            sendMouseReport("up-monitor", button, false, false, *target, event.position(),
                            session->mouseTrackingLevel() != 9);
    }
    m_trackingPressedCell.reset();
}

void TerminalInputWidget::handleMousePress(const QMouseEvent& event)
{
    noteMouseEvent("press", event.position());
    // Tested before the mouse mode, so a Control-click opens the menu even while a program tracks
    // the mouse.
    if (event.modifiers().testFlag(Qt::ControlModifier)) {
        showContextMenu(event);
        return;
    }
    const std::shared_ptr<PTYSession> session = m_session.lock();
    // Alt held keeps the press native, which lets the user select text while a program has the
    // mouse. A press that hits no cell also falls through to the document view.
    if (session && session->mouseModeMask() != 0 && !optionHeld(event.modifiers())) {
        if (const std::optional<GridCell> cell = mouseCell(event.position())) {
            m_trackingPressedButton = kLeftButton;
            sendMouseReport("down", kLeftButton, true, false, *cell, event.position(), true);
            return;
        }
    }
    forwardToDocumentView(event);
}

void TerminalInputWidget::handleMouseDrag(const QMouseEvent& event)
{
    const std::shared_ptr<PTYSession> session = m_session.lock();
    // Needs a button stored by a tracked press; without one the drag belongs to the document view.
    if (m_trackingPressedButton && session && session->mouseTrackingLevel() > 1001) {
        if (const std::optional<GridCell> cell = mouseCell(event.position())) {
            sendMouseReport("drag", *m_trackingPressedButton, true, true, *cell, event.position(), true);
            return;
        }
    }
    forwardToDocumentView(event);
}

void TerminalInputWidget::handleMouseRelease(const QMouseEvent& event)
{
    noteMouseEvent("release", event.position());
    // No stored button means the press was not reported, so the release goes to the document view
    // too, even if a program has turned its mouse on since.
    if (!m_trackingPressedButton) {
        m_isSelecting = false;
        if (!hasKeyboardFocus())
            takeKeyboardFocus();
        forwardToDocumentView(event);
        return;
    }
    const int button = *m_trackingPressedButton;
    m_trackingPressedButton.reset();
    const std::optional<GridCell> cell = mouseCell(event.position());
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (cell && session)
        sendMouseReport("up", button, false, false, *cell, event.position(), session->mouseTrackingLevel() != 9);
    m_isSelecting = false;
    if (!hasKeyboardFocus())
        takeKeyboardFocus();
}

// Alt works the other way round here than for the left and middle buttons: holding it sends the
// click to the program, and a plain right press opens the menu.
void TerminalInputWidget::handleRightPress(const QMouseEvent& event)
{
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (optionHeld(event.modifiers()) && session && session->mouseModeMask() != 0) {
        if (const std::optional<GridCell> cell = mouseCell(event.position())) {
            sendMouseReport("right-down", kRightButton, true, false, *cell, event.position(), true);
            // The release follows at once at the same cell, so no right button is ever stored for
            // a later event.
            if (const std::shared_ptr<PTYSession> still = m_session.lock())
                sendMouseReport("right-up", kRightButton, false, false, *cell, event.position(),
                                still->mouseTrackingLevel() != 9);
            return;
        }
    }
    showContextMenu(event);
}

void TerminalInputWidget::handleMiddlePress(const QMouseEvent& event)
{
    noteMouseEvent("middle-press", event.position());
    const std::shared_ptr<PTYSession> session = m_session.lock();
    // Without a mouse mode, with Alt held or off the grid, the middle button pastes the primary
    // selection instead.
    if (session && session->mouseModeMask() != 0 && !optionHeld(event.modifiers())) {
        if (const std::optional<GridCell> cell = mouseCell(event.position())) {
            m_trackingPressedButton = kMiddleButton;
            m_trackingPressedCell = cell;
            sendMouseReport("middle-down", kMiddleButton, true, false, *cell, event.position(), true);
            return;
        }
    }
    pastePrimarySelection();
}

void TerminalInputWidget::handleMiddleRelease(const QMouseEvent& event)
{
    // A release after a paste finds no stored middle button and does nothing.
    if (m_trackingPressedButton == kMiddleButton)
        endTrackedPress(event);
}

void TerminalInputWidget::handleMouseMove(const QMouseEvent& event)
{
    sendHoverReport(event);
}

void TerminalInputWidget::handleMouseLeave()
{
    // Forgetting the cell lets a pointer that comes back to the same cell be reported again.
    m_hoverCell.reset();
}

void TerminalInputWidget::sendHoverReport(const QMouseEvent& event)
{
    const std::shared_ptr<PTYSession> session = m_session.lock();
    // Hover needs level 1003, motion without a button, and stays quiet during a selection.
    if (!session || session->mouseTrackingLevel() != 1003 || m_isSelecting)
        return;
    const std::optional<GridCell> cell = mouseCell(event.position());
    if (!cell) {
        m_hoverCell.reset();
        return;
    }
    if (m_hoverCell == cell)
        return;
    // Reports are at least 1/60 s apart, about 16.7 ms. After one at 2.000 s, a new cell at 2.010
    // s is held back and one at 2.020 s is sent.
    const double now = seconds(Clock::shared().now());
    // A later move inside the same new cell may still report.
    if (now - m_lastHoverReportTime < kHoverInterval)
        return;
    m_hoverCell = cell;
    m_lastHoverReportTime = now;
    sendMouseReport("hover", kHoverButton, true, true, *cell, event.position(), true);
}

void TerminalInputWidget::handleWheel(const QWheelEvent& event)
{
    if (forwardScrollToApp(event))
        return;
    // The program did not take this event, so a fraction saved for it must not count towards a
    // later scroll.
    m_wheelAccumulator.reset();
    const QWidget* top = hostWindow();
    const QPointF position = event.position();
    // The window test comes first because mapTo needs `top` to be an ancestor of the scroll view.
    auto covers = [&](const QAbstractScrollArea* scrollView) {
        return scrollView && scrollView->window() == top
            && QRectF(scrollView->mapTo(top, QPointF(0, 0)), QSizeF(scrollView->size())).contains(position);
    };
    // The last scroll view is reused while the pointer stays over it; otherwise a new search runs,
    // and finding none drops the event.
    if (!covers(m_cachedScrollView)) {
        m_cachedScrollView = findScrollView(position);
        if (!m_cachedScrollView)
            return;
    }
    QWidget* viewport = m_cachedScrollView->viewport();
    const QPointF local = viewport->mapFrom(top, position);
    // A fresh event is needed because the position must be local to the viewport; the deltas,
    // phase and global position carry over unchanged.
    QWheelEvent forwarded(local, event.globalPosition(), event.pixelDelta(), event.angleDelta(), event.buttons(),
                          event.modifiers(), event.phase(), event.inverted(), event.source(), event.pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
}

// True means the event is used up, even when nothing was sent. Mouse mode gets wheel reports; the
// alternate screen without it gets arrow keys.
bool TerminalInputWidget::forwardScrollToApp(const QWheelEvent& event)
{
    const std::shared_ptr<PTYSession> session = m_session.lock();
    if (!session || optionHeld(event.modifiers()))
        return false;
    const bool mouseMode = session->mouseModeMask() != 0;
    if (!mouseMode && !session->isAlternateScreen())
        return false;

    // Momentum events carry their own phase here; a new gesture starts
    // without the fraction of the last.
    if (event.phase() == Qt::ScrollBegin)
        m_wheelAccumulator.reset();

    // A Shift-wheel may arrive sideways: its x stands in when y is 0.
    const bool precise = !event.pixelDelta().isNull();
    const QPoint raw = precise ? event.pixelDelta() : event.angleDelta();
    const int vertical = raw.y() != 0 ? raw.y() : raw.x();
    double delta = 0;
    if (precise) {
        // Pixels become rows: 30 pixels over a cell height of 20 give 1.5. A height of 1 or less
        // counts as 1, which also avoids a division by zero.
        const double cellHeight = m_gridGeometry->geometry.cellHeight;
        delta = vertical / (cellHeight > 1 ? cellHeight : 1.0);
    } else {
        // A wheel notch is 120 units, so 240 gives 2 steps.
        delta = vertical / 120.0;
    }

    int steps = m_wheelAccumulator.add(delta, kWheelStepLimit);
    if (steps == 0) {
        if (event.phase() != Qt::ScrollEnd)
            return true; // a fraction, held back
        // Both are read before the reset wipes them. A gesture that ends with 0.4 left and no step
        // sent moves one step up; had it already sent a step, the 0.4 is dropped.
        const double remainder = m_wheelAccumulator.remainder;
        const bool sent = m_wheelAccumulator.gestureSentStep;
        m_wheelAccumulator.reset();
        if (sent || remainder == 0)
            return true;
        // A gesture too short for a whole step still moves one.
        steps = remainder > 0 ? 1 : -1;
    }
    const int count = std::min(std::abs(steps), kWheelStepLimit);

    if (mouseMode) {
        const std::optional<GridCell> cell = mouseCell(event.position());
        if (!cell)
            return true;
        const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
        const int button = steps > 0 ? (shift ? kShiftWheelUp : kWheelUp) : (shift ? kShiftWheelDown : kWheelDown);
        const char* source = shift ? "wheel-h" : "wheel-v";
        // Each step is a press of its own with no release, as wheel buttons have none.
        for (int i = 0; i < count; ++i)
            sendMouseReport(source, button, true, false, *cell, event.position(), true);
        return true;
    }

    std::string keys;
    // Programs in application cursor mode expect ESC O before the letter, others ESC [. Three
    // steps down in normal mode become ESC [ B three times, in a single write.
    const char* arrow = session->isApplicationCursorKeysMode() ? (steps > 0 ? "\x1bOA" : "\x1bOB")
                                                               : (steps > 0 ? "\x1b[A" : "\x1b[B");
    for (int i = 0; i < count; ++i)
        keys += arrow;
    session->writeInput(keys, false);
    return true;
}

} // namespace vantile
