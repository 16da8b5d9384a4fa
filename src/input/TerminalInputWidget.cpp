/*
 * Implements a see-through overlay that takes the keyboard for a pane while ordinary mouse events
 * fall through to the widgets below. Mouse input reaches it through event monitors instead: each
 * filters by button and returns true to consume the event or false to let it travel on. Presses
 * can move the focus, and a left release settles the selection and hands the keyboard back through
 * the focus router. Callbacks may destroy the widget, so code that continues after one checks a
 * weak pointer first. The widget also keeps its router registration in step with the window it
 * sits in.
 */
#include "input/TerminalInputWidget.h"

#include "input/TerminalFocusRouter.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/Clock.h"
#include "platform/qt/MainThread.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantile {

namespace {

constexpr std::chrono::milliseconds kReclaimDelay{50};

// Gathers scroll areas depth first. The caller scans one ancestor after another, so the same
// subtrees come up repeatedly; seen keeps each area from being listed twice.
void collectScrollViews(QWidget* root, std::vector<QAbstractScrollArea*>& into,
                        std::unordered_set<const QObject*>& seen)
{
    for (QObject* child : root->children()) {
        if (!child->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        if (auto* scrollArea = qobject_cast<QAbstractScrollArea*>(widget); scrollArea && seen.insert(scrollArea).second)
            into.push_back(scrollArea);
        collectScrollViews(widget, into, seen);
    }
}

} // namespace

TerminalInputWidget::TerminalInputWidget(QWidget* parent)
    : QWidget(parent)
    , m_gridGeometry(std::make_shared<TerminalGridGeometryBox>())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt skips this widget when delivering mouse events, which is why presses, drags and hovering
    // are picked up through monitors.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_registeredWindow = hostWindow();
    installMonitors();
}

// The weak pointers in the handlers are cleared only by the base class destructors. Removing the
// monitors first means no handler can meet a view whose own members are already gone.
TerminalInputWidget::~TerminalInputWidget()
{
    m_releaseMonitor.reset();
    m_dragMonitor.reset();
    m_pressMonitor.reset();
    m_rightPressMonitor.reset();
    m_middlePressMonitor.reset();
    m_middleReleaseMonitor.reset();
    m_wheelMonitor.reset();
    m_hoverMonitor.reset();
}

void TerminalInputWidget::installMonitors()
{
    // Each handler holds the view weakly; a gone view passes the event on.
    using EventMonitors::Kind;
    QPointer<TerminalInputWidget> self(this);
    m_pressMonitor = EventMonitors::addMouseMonitor(Kind::MousePress, [self](QWindow& window, QMouseEvent& event) {
        return self && event.button() == Qt::LeftButton && self->leftPressMonitor(window, event);
    });
    // A program that asked for the mouse gets drags of the middle button too.
    m_dragMonitor = EventMonitors::addMouseMonitor(Kind::MouseMove, [self](QWindow& window, QMouseEvent& event) {
        // A move event reports NoButton from button(), so the held buttons have to be read from
        // buttons().
        return self && (event.buttons() & (Qt::LeftButton | Qt::MiddleButton)) && self->leftDragMonitor(window, event);
    });
    m_releaseMonitor = EventMonitors::addMouseMonitor(Kind::MouseRelease, [self](QWindow& window, QMouseEvent& event) {
        return self && event.button() == Qt::LeftButton && self->leftReleaseMonitor(window, event);
    });
    m_wheelMonitor = EventMonitors::addWheelMonitor(
        [self](QWindow& window, QWheelEvent& event) { return self && self->wheelMonitor(window, event); });
    m_rightPressMonitor = EventMonitors::addMouseMonitor(Kind::MousePress, [self](QWindow& window, QMouseEvent& event) {
        return self && event.button() == Qt::RightButton && self->rightPressMonitor(window, event);
    });
    m_middlePressMonitor = EventMonitors::addMouseMonitor(
        Kind::MousePress, [self](QWindow& window, QMouseEvent& event) {
            return self && event.button() == Qt::MiddleButton && self->middlePressMonitor(window, event);
        });
    m_middleReleaseMonitor = EventMonitors::addMouseMonitor(
        Kind::MouseRelease, [self](QWindow& window, QMouseEvent& event) {
            return self && event.button() == Qt::MiddleButton && self->middleReleaseMonitor(window, event);
        });
    // Hover stands in for a tracking area over the visible view.
    m_hoverMonitor = EventMonitors::addMouseMonitor(Kind::MouseMove, [self](QWindow& window, QMouseEvent& event) {
        return self && event.buttons() == Qt::NoButton && self->hoverMonitor(window, event);
    });
}

// Tries three meanings in order: a press taken by mouse tracking, a Control click that opens the
// context menu, and the start of a selection. Only the last returns false, so the press goes on to
// the widget below.
bool TerminalInputWidget::leftPressMonitor(QWindow& window, QMouseEvent& event)
{
    if (handleTrackedPress(window, event))
        return true;
    const QPointF position = event.position();
    if ((event.modifiers() & Qt::ControlModifier) && isClickInsidePane(window, position)) {
        QPointer<TerminalInputWidget> self(this);
        focusOnPress(window, position);
        if (self)
            showContextMenu(event);
        return true;
    }
    // Every pane that sees the press marks it, also when it lies outside,
    // so that its release, seen by the same panes, ends the selection.
    m_isSelecting = true;
    // Comes last because the focus callback may destroy this view; no member is used afterwards.
    focusOnPress(window, position);
    return false;
}

// Consumes a drag only while a tracked press is held; otherwise the drag passes on, so that a
// selection below can grow.
bool TerminalInputWidget::leftDragMonitor(QWindow&, QMouseEvent& event)
{
    if (!m_trackingPressedButton)
        return false;
    handleTrackedMouseDrag(event, "drag-monitor");
    return true;
}

bool TerminalInputWidget::leftReleaseMonitor(QWindow&, QMouseEvent& event)
{
    // Cleared before any branch, so a release outside the pane or one ending a tracked press also
    // ends the selecting state.
    m_isSelecting = false;
    if (m_trackingPressedButton) {
        endTrackedPress(event);
        return true;
    }
    if (containsWindowPoint(event.position())) {
        // Deferred because returning false lets this release travel on; the selection text is read
        // only after the current event has had its turn.
        MainThread::async([self = QPointer<TerminalInputWidget>(this)] {
            if (!self)
                return;
            self->publishPrimarySelection();
            if (self->selectToCopyEnabled)
                self->autoCopySelection();
            else
                self->reclaimKeyboardFocus();
        });
    }
    return false;
}

bool TerminalInputWidget::wheelMonitor(QWindow& window, QWheelEvent& event)
{
    // Outside the pane the wheel event is left for others; inside it is consumed whatever
    // handleWheel makes of it.
    if (!isClickInsidePane(window, event.position()))
        return false;
    handleWheel(event);
    return true;
}

bool TerminalInputWidget::rightPressMonitor(QWindow& window, QMouseEvent& event)
{
    if (!isClickInsidePane(window, event.position()))
        return false;
    // Moving the focus can destroy the view. The press is consumed either way, but the menu step
    // runs only if the view survives.
    QPointer<TerminalInputWidget> self(this);
    focusOnPress(window, event.position());
    if (self)
        handleRightPress(event);
    return true;
}

bool TerminalInputWidget::middlePressMonitor(QWindow& window, QMouseEvent& event)
{
    // Reset on every middle press, so a flag left by a press whose release never arrived cannot
    // swallow a later release.
    m_middlePressTaken = false;
    if (!isClickInsidePane(window, event.position()))
        return false;
    QPointer<TerminalInputWidget> self(this);
    focusOnPress(window, event.position());
    if (!self)
        return true;
    m_middlePressTaken = true;
    handleMiddlePress(event);
    return true;
}

bool TerminalInputWidget::middleReleaseMonitor(QWindow&, QMouseEvent& event)
{
    // The release follows its press: it is consumed exactly when the press was taken, wherever the
    // pointer is now, and the flag is cleared in the same step.
    if (!std::exchange(m_middlePressTaken, false))
        return false;
    handleMiddleRelease(event);
    return true;
}

// Watches without consuming, so other views see the same move. m_pointerInside makes the leave
// handler run once on the way out instead of on every move outside.
bool TerminalInputWidget::hoverMonitor(QWindow& window, QMouseEvent& event)
{
    if (!window.isActive())
        return false;
    const bool inside = isClickInsidePane(window, event.position());
    if (inside) {
        m_pointerInside = true;
        handleMouseMove(event);
    } else if (m_pointerInside) {
        m_pointerInside = false;
        handleMouseLeave();
    }
    return false;
}

// Null when this widget is itself the top level, which callers treat as not being in a window.
QWidget* TerminalInputWidget::hostWindow() const
{
    QWidget* top = window();
    return top == this ? nullptr : top;
}

// Asks the window for its focus widget instead of using hasFocus(), so the answer stays true while
// the window is inactive or a popup is open.
bool TerminalInputWidget::hasKeyboardFocus() const
{
    const QWidget* top = hostWindow();
    return top && top->focusWidget() == this;
}

void TerminalInputWidget::takeKeyboardFocus()
{
    setFocus(Qt::OtherFocusReason);
}

// The right and bottom edges are excluded: at width 100, x = 99.5 is inside and x = 100 is not, so
// two panes side by side never both claim a point on their border.
bool TerminalInputWidget::containsWindowPoint(const QPointF& windowPos) const
{
    const QWidget* top = window();
    const QPointF local = top == this ? windowPos : mapFrom(top, windowPos);
    return local.x() >= 0 && local.y() >= 0 && local.x() < width() && local.y() < height();
}

bool TerminalInputWidget::isClickInsidePane(const QWindow& eventWindow, const QPointF& windowPos) const
{
    // The position is relative to the event's own window, so it means something here only if that
    // is also this view's window.
    const QWidget* top = hostWindow();
    if (!top || top->windowHandle() != &eventWindow || !isVisible())
        return false;
    return containsWindowPoint(windowPos);
}

void TerminalInputWidget::focusOnPress(const QWindow& eventWindow, const QPointF& windowPos)
{
    // A press on an editable text field leaves the focus alone, so the field can take it.
    if (!isClickInsidePane(eventWindow, windowPos) || isEditableTextHit(windowPos, hostWindow()))
        return;
    QPointer<TerminalInputWidget> self(this);
    if (onRequestFocus)
        onRequestFocus();
    // The callback may have destroyed the view or already given it the focus; both are checked
    // before asking for it.
    if (self && !self->hasKeyboardFocus())
        self->takeKeyboardFocus();
}

bool TerminalInputWidget::isEditableTextHit(const QPointF& windowPos, const QWidget* window)
{
    if (!window)
        return false;
    // Climbs from the deepest child under the point, since the hit may land on an inner part of an
    // editor and not on the editor itself.
    for (const QWidget* widget = window->childAt(windowPos.toPoint()); widget; widget = widget->parentWidget()) {
        if (TerminalFocusRouter::isEditableText(widget))
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

// Both conditions are tested when the delay ends, not when it starts, so a press within those 50
// ms cancels the refocus.
void TerminalInputWidget::reclaimKeyboardFocus()
{
    // Only the keyboard comes back: the selection is the output view's and
    // stays highlighted until the user clears it, as in other terminals.
    QPointer<TerminalInputWidget> self(this);
    Clock::shared()
        .schedule(kReclaimDelay,
                  [self] {
                      // A new selection has started meanwhile: it settles itself.
                      if (!self || self->m_isSelecting)
                          return;
                      TerminalFocusRouter::shared().focusActivePane(self);
                  })
        .detach();
}

// A null box is replaced by a fresh one, so m_gridGeometry is never null and mouseCell can use it
// unchecked.
void TerminalInputWidget::setGridGeometry(std::shared_ptr<TerminalGridGeometryBox> box)
{
    m_gridGeometry = box ? std::move(box) : std::make_shared<TerminalGridGeometryBox>();
}

void TerminalInputWidget::setMarkedText(const QString& text, MarkedRange selected)
{
    m_markedText = text;
    m_markedSelectedRange = selected;
    if (onMarkedTextChange)
        onMarkedTextChange(m_markedText);
}

// The state is emptied before the callback runs, and the callback is skipped when there was no
// text, so repeated clears stay silent.
void TerminalInputWidget::clearMarkedText()
{
    const bool hadText = !m_markedText.isEmpty();
    m_markedText.clear();
    m_markedSelectedRange = MarkedRange();
    if (hadText && onMarkedTextChange)
        onMarkedTextChange(QString());
}

// Collects scroll areas around this view, from itself up to its window, and returns the smallest
// visible one containing the point. Of an 800x600 area and a 400x300 one inside it, the inner wins
// with 120000 against 480000. On equal areas the one found first stays.
QAbstractScrollArea* TerminalInputWidget::findScrollView(std::optional<QPointF> windowPoint) const
{
    QWidget* top = hostWindow();
    if (!top)
        return nullptr;
    // Without a point, the centre of this view is used, in window coordinates like the frames
    // below.
    const QPointF point = windowPoint ? *windowPoint : mapTo(top, QRectF(rect()).center());

    std::vector<QAbstractScrollArea*> candidates;
    std::unordered_set<const QObject*> seen;
    for (QWidget* widget = const_cast<TerminalInputWidget*>(this); widget;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (auto* scrollArea = qobject_cast<QAbstractScrollArea*>(widget); scrollArea && seen.insert(scrollArea).second)
            candidates.push_back(scrollArea);
        collectScrollViews(widget, candidates, seen);
    }

    QAbstractScrollArea* best = nullptr;
    double bestArea = 0;
    for (QAbstractScrollArea* candidate : candidates) {
        // A hidden scroll area (another page of a stack) is never the one under the pointer.
        if (candidate->window() != top || !candidate->isVisible())
            continue;
        const QRectF frame(candidate->mapTo(top, QPointF(0, 0)), QSizeF(candidate->size()));
        if (!frame.contains(point))
            continue;
        const double area = frame.width() * frame.height();
        if (!best || area < bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

// Returns the scroll area's viewport, searching only when nothing is cached. A failed search is
// not remembered, so the next call tries again.
QWidget* TerminalInputWidget::documentView()
{
    if (m_cachedDocumentView)
        return m_cachedDocumentView;
    QAbstractScrollArea* scrollView = m_cachedScrollView ? m_cachedScrollView.data() : findScrollView(std::nullopt);
    if (!scrollView)
        return nullptr;
    QWidget* document = scrollView->viewport();
    if (!document)
        return nullptr;
    m_cachedDocumentView = document;
    m_cachedScrollView = scrollView;
    return document;
}

// Gives no cell once the session has gone or when the point lies outside the grid. The geometry is
// read from the shared box on each call, so updates to the box take effect at once.
std::optional<GridCell> TerminalInputWidget::mouseCell(const QPointF& windowPos) const
{
    if (m_session.expired())
        return std::nullopt;
    const QWidget* top = window();
    // Widget coordinates grow downwards: the y of a point is its yFromTop.
    const QPointF local = top == this ? windowPos : mapFrom(top, windowPos);
    const TerminalGridGeometry& geometry = m_gridGeometry->geometry;
    if (!geometry.contains(local.x(), local.y()))
        return std::nullopt;
    return geometry.cell(local.x(), local.y());
}

void TerminalInputWidget::forwardToDocumentView(const QMouseEvent& event)
{
    QWidget* document = documentView();
    if (!document)
        return;
    const QWidget* top = window();
    const QPointF local = document->mapFrom(top, event.position());
    // Only the local position is recomputed for the target; scene and global positions carry over.
    // sendEvent delivers before returning, so an event on the stack is enough.
    QMouseEvent forwarded(event.type(), local, event.scenePosition(), event.globalPosition(), event.button(),
                          event.buttons(), event.modifiers(), event.pointingDevice());
    QCoreApplication::sendEvent(document, &forwarded);
}

bool TerminalInputWidget::event(QEvent* event)
{
    // Accepting the override delivers the key here instead of to a window
    // shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        // Delivered here, the key was not taken ahead.
        m_keyTakenAhead.reset();
        if (handlesKeyItself(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        // Under a new parent another scroll area may lie beneath the view, so both cached widgets
        // are dropped and looked up again on demand.
        m_cachedScrollView.clear();
        m_cachedDocumentView.clear();
        syncWindowRegistration();
        break;
    case QEvent::Show:
        // An ancestor may have moved to another window without telling us.
        syncWindowRegistration();
        break;
    default: break;
    }
    return handled;
}

// Acts only when the window really changed. The new window is recorded even without a pane id, but
// the router is told only once there is one; losing the window unregisters the view.
void TerminalInputWidget::syncWindowRegistration()
{
    QWidget* top = hostWindow();
    if (top == m_registeredWindow)
        return;
    m_registeredWindow = top;
    if (!m_paneID)
        return;
    if (top)
        TerminalFocusRouter::shared().registerView(this, *m_paneID);
    else
        TerminalFocusRouter::shared().unregisterView(this, *m_paneID);
}

// Draws nothing on purpose: with no background either, the output below shows through.
void TerminalInputWidget::paintEvent(QPaintEvent*)
{
}

void TerminalInputWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Returning to an active window brings another focus-in without a recorded loss; the flag
    // keeps onFocusChange to one report per real change.
    if (m_hasKeyboardFocus)
        return;
    m_hasKeyboardFocus = true;
    if (onFocusChange)
        onFocusChange(true);
}

void TerminalInputWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The window going inactive or a popup opening leaves this view the
    // window's focus widget: it has not resigned.
    if (!m_hasKeyboardFocus || hasKeyboardFocus())
        return;
    m_hasKeyboardFocus = false;
    // Half-composed text is dropped on a real focus loss, and the input method is reset as well so
    // that it does not go on composing text this view has discarded.
    if (!m_markedText.isEmpty()) {
        clearMarkedText();
        QGuiApplication::inputMethod()->reset();
    }
    if (onFocusChange)
        onFocusChange(false);
}

} // namespace vantile
