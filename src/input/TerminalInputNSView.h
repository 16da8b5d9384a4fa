#pragma once

#include "input/TerminalGridGeometry.h"
#include "platform/qt/EventMonitors.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QMouseEvent;
class QWheelEvent;
class QWindow;

namespace vantile {

class PTYSession;
class TerminalOutputSelection;

// The invisible view over a pane's output: it holds the keyboard for the pane
// and sees every mouse and wheel event over the pane before anything else
// does, through handlers in the application's event monitors. It paints
// nothing and lets the mouse through to the output underneath, which selects
// text itself. Main thread only.
class TerminalInputNSView : public QWidget {
    Q_OBJECT
public:
    struct MarkedRange {
        int location = 0;
        int length = 0;
        bool operator==(const MarkedRange&) const = default;
    };

    explicit TerminalInputNSView(QWidget* parent = nullptr);
    ~TerminalInputNSView() override;

    // Wiring done by the pane's output view.
    std::optional<QUuid> paneID() const { return m_paneID; }
    void setPaneID(std::optional<QUuid> paneID) { m_paneID = paneID; }
    std::shared_ptr<PTYSession> session() const { return m_session.lock(); }
    void setSession(const std::shared_ptr<PTYSession>& session) { m_session = session; }
    const std::shared_ptr<TerminalGridGeometryBox>& gridGeometry() const { return m_gridGeometry; }
    // The pane's shared box; null restores a private default one.
    void setGridGeometry(std::shared_ptr<TerminalGridGeometryBox> box);
    TerminalOutputSelection* outputSelection() const { return m_outputSelection; }
    // The output view that hosts this view; it outlives it.
    void setOutputSelection(TerminalOutputSelection* output) { m_outputSelection = output; }

    std::function<void(bool)> onFocusChange;
    std::function<void()> onRequestFocus;
    std::function<void()> onCopyAllOutput;
    std::function<void()> onAutoCopy;
    std::function<void()> onSelectionTornDown;
    std::function<void(const QString&)> onMarkedTextChange;
    bool selectToCopyEnabled = true;

    // A left press was passed on for native selection and its release has
    // not been seen yet.
    bool isSelecting() const { return m_isSelecting; }
    std::optional<int> trackingPressedButton() const { return m_trackingPressedButton; }
    const WheelScrollAccumulator& wheelAccumulator() const { return m_wheelAccumulator; }

    // Text being composed by an input method.
    const QString& markedText() const { return m_markedText; }
    MarkedRange markedSelectedRange() const { return m_markedSelectedRange; }
    void setMarkedText(const QString& text, MarkedRange selected);
    void clearMarkedText();

    // The top-level window this view lies in; null while it has none.
    QWidget* hostWindow() const;
    // The window's focus widget is this view.
    bool isFirstResponder() const;
    void makeFirstResponder();

    // The press lies on this view, in its own visible window.
    bool isClickInsidePane(const QWindow& eventWindow, const QPointF& windowPos) const;
    // Click-to-focus: asks for the pane to become active and takes the
    // keyboard, unless the click lands on editable text.
    void focusOnMouseDown(const QWindow& eventWindow, const QPointF& windowPos);
    // The widget under the point, or one of its ancestors, is editable text.
    static bool isEditableTextHit(const QPointF& windowPos, const QWidget* window);
    // After a selection settles the active pane's view takes the keyboard back.
    void reclaimFirstResponder();

    // The scroll area under the point (the view's centre by default) that is
    // smallest, searched on the view's ancestors and their subtrees.
    QAbstractScrollArea* findScrollView(std::optional<QPointF> windowPoint) const;
    // The viewport of that scroll area, where the output's rows select text.
    QWidget* documentView();
    // The cell under a window point while the pane has a session and the
    // point lies on the grid.
    std::optional<GridCell> mouseCell(const QPointF& windowPos) const;

    // Event methods. Normal dispatch never brings mouse events here (the
    // view is transparent to the mouse); the monitors and tests call them.
    // Positions are those of the window the event was delivered to.
    void mouseDown(const QMouseEvent& event);
    void mouseDragged(const QMouseEvent& event);
    void mouseUp(const QMouseEvent& event);
    void rightMouseDown(const QMouseEvent& event);
    void scrollWheel(const QWheelEvent& event);
    void mouseMoved(const QMouseEvent& event);
    void mouseExited();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void installMonitors();
    bool leftMouseDownMonitor(QWindow& window, QMouseEvent& event);
    bool leftMouseDraggedMonitor(QWindow& window, QMouseEvent& event);
    bool leftMouseUpMonitor(QWindow& window, QMouseEvent& event);
    bool scrollWheelMonitor(QWindow& window, QWheelEvent& event);
    bool rightMouseDownMonitor(QWindow& window, QMouseEvent& event);
    bool hoverMonitor(QWindow& window, QMouseEvent& event);
    void syncWindowRegistration();
    bool containsWindowPoint(const QPointF& windowPos) const;
    // Hands a mouse event to the document view, in its own coordinates.
    void forwardToDocumentView(const QMouseEvent& event);

    // Reported presses, the context menu, copies and wheel reports arrive
    // with the mouse, clipboard and wheel work; until then these take nothing.
    bool handleTrackedMouseDown(const QMouseEvent& event);
    void handleTrackedMouseDrag(const QMouseEvent& event);
    void endTrackedPress(const QMouseEvent& event);
    void showContextMenu(const QMouseEvent& event);
    bool forwardScrollToApp(const QWheelEvent& event);
    void sendHoverReport(const QMouseEvent& event);
    void notifyIfSelectionWasCopiedThenTornDown();
    void autoCopySelection();

    std::optional<QUuid> m_paneID;
    std::weak_ptr<PTYSession> m_session;
    std::shared_ptr<TerminalGridGeometryBox> m_gridGeometry;
    TerminalOutputSelection* m_outputSelection = nullptr;

    bool m_isSelecting = false;
    std::optional<GridCell> m_hoverCell;
    double m_lastHoverReportTime = 0;
    bool m_pointerInside = false;
    std::optional<int> m_trackingPressedButton;
    std::optional<GridCell> m_trackingPressedCell;
    WheelScrollAccumulator m_wheelAccumulator;

    QString m_markedText;
    MarkedRange m_markedSelectedRange;
    bool m_isFirstResponder = false;

    QPointer<QAbstractScrollArea> m_cachedScrollView;
    QPointer<QWidget> m_cachedDocumentView;
    // The window the view was last registered for; null while it had none.
    QPointer<QWidget> m_registeredWindow;

    EventMonitors::Token m_mouseUpMonitor;
    EventMonitors::Token m_mouseDownMonitor;
    EventMonitors::Token m_mouseDragMonitor;
    EventMonitors::Token m_rightMouseDownMonitor;
    EventMonitors::Token m_scrollWheelMonitor;
    EventMonitors::Token m_hoverMonitor;
};

} // namespace vantile
