#pragma once

#include "emulation/TerminalKeyEncoder.h"
#include "input/TerminalContextMenuActions.h"
#include "input/TerminalGridGeometry.h"
#include "model/PaneFocusDirection.h"
#include "model/SettingsTable.h"
#include "model/ShortcutBinding.h"
#include "platform/qt/EventMonitors.h"

#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QAction;
class QKeyEvent;

class QMouseEvent;
class QWheelEvent;
class QWindow;

namespace vantile {

class DefaultsStore;
struct KeyEventInput;
class PTYSession;
class TerminalOutputSelection;

// The invisible view over a pane's output: it holds the keyboard for the pane
// and sees every mouse and wheel event over the pane before anything else
// does, through handlers in the application's event monitors. It paints
// nothing and lets the mouse through to the output underneath, which selects
// text itself. Main thread only.
class TerminalInputWidget : public QWidget {
    Q_OBJECT
public:
    struct MarkedRange {
        int location = 0;
        int length = 0;
        bool operator==(const MarkedRange&) const = default;
    };

    explicit TerminalInputWidget(QWidget* parent = nullptr);
    ~TerminalInputWidget() override;

    // Wiring done by the pane's output view.
    std::optional<QUuid> paneID() const { return m_paneID; }
    void setPaneID(std::optional<QUuid> paneID) { m_paneID = paneID; }
    std::shared_ptr<PTYSession> session() const { return m_session.lock(); }
    // The input method hears of cursor moves while the view has the keyboard.
    void setSession(const std::shared_ptr<PTYSession>& session);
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

    // Keyboard: every string of bytes for the shell goes to onInput. Keys
    // reaching a view that is not the active pane's go to that pane's view.
    std::function<void(const std::string&)> onInput;
    ShortcutBinding moveUpShortcut = ShortcutBinding::defaultMoveUp;
    ShortcutBinding moveDownShortcut = ShortcutBinding::defaultMoveDown;
    std::function<void(PaneFocusDirection)> onPaneNavigation;
    TerminalContextMenuActions contextMenuActions;
    // Where "useOptionAsMetaKey" is read, at every key press; the program's
    // standard store unless set. It must outlive the view.
    static constexpr const char* kOptionAsMetaKey = SettingsTable::useOptionAsMetaKey.key;
    void setDefaultsStore(DefaultsStore* defaults) { m_defaults = defaults; }
    DefaultsStore& defaultsStore() const;
    // Alt sends ESC and the key: on unless a stored value says otherwise.
    bool isOptionAsMeta() const { return isOptionAsMeta(defaultsStore()); }
    static bool isOptionAsMeta(const DefaultsStore& defaults);

    // The key decision. False when the key is passed on to the window (a
    // Super key other than the view's own, or a Ctrl key without a control
    // byte).
    bool handleKeyPress(const QKeyEvent& event);
    // An editing command: the bytes a terminal sends for it.
    void sendEditingCommand(EditingCommand command);
    // Committed text: clears the composition, drops private-use characters.
    void commitText(const QString& text);
    bool hasMarkedText() const { return !m_markedText.isEmpty(); }
    // Commits the composition to the shell.
    void unmarkText();
    // Where the input method's candidates go: the cursor cell (1-based
    // column and row) and its rectangle in this view's coordinates.
    GridCell cursorCell() const;
    QRectF cursorRect() const;
    // The output has text selected that a copy would take.
    bool hasSelectionForCopy() const;
    // What a copy would take (the selection as it was when the context menu
    // opened, else the current one), without the rows' padding; none without
    // a selection.
    std::optional<QString> selectionForCopy() const;

    // Clipboard and menu actions. Copies put plain text only on the
    // clipboard, without the grid's padding spaces at the ends of rows.
    void copySelection();
    void copyAllOutput();
    // The clipboard's text to the shell, as typed or escaped for the shell.
    void paste();
    void pasteEscaped();
    // The primary selection's text to the shell, as a paste sends it (what a
    // middle click does).
    void pastePrimarySelection();
    void selectAll();
    void restartShellFromMenu();
    void addToNotesFromMenu();
    // Every line without its trailing spaces (U+0020 only).
    static QString trimmingRowPadding(const QString& text);

    // The context menu: the state captured at its opening, then a new menu
    // "Terminal" with its items enabled as they stand now.
    void prepareMenuState();
    QMenu* makeContextMenu();
    // The menu last popped up, while it exists.
    QMenu* contextMenu() const { return m_contextMenu; }
    const std::optional<QString>& contextSelectionText() const { return m_contextSelectionText; }
    // The view takes the key itself rather than leaving it to the window's
    // shortcuts: every key without Super, Super+V and the two move keys.
    bool handlesKeyItself(const QKeyEvent& event) const;
    // The window's key-ahead handler: a key whose override reaches the
    // window is acted on there when the press will go to a view that takes
    // it itself (no popup, grab or modal window in the way) and the key only
    // types or scrolls, a pass through the widget tree sooner; the press that
    // follows is only answered.
    static bool takeKeyAhead(QWindow& window, QKeyEvent& event);
    // The cursor cell's rectangle for Qt::ImCursorRectangle.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // A left press was passed on for native selection and its release has
    // not been seen yet.
    bool isSelecting() const { return m_isSelecting; }
    std::optional<int> trackingPressedButton() const { return m_trackingPressedButton; }
    const WheelScrollAccumulator& wheelAccumulator() const { return m_wheelAccumulator; }
    std::optional<GridCell> hoverCell() const { return m_hoverCell; }

    // Text being composed by an input method.
    const QString& markedText() const { return m_markedText; }
    MarkedRange markedSelectedRange() const { return m_markedSelectedRange; }
    void setMarkedText(const QString& text, MarkedRange selected);
    void clearMarkedText();

    // The top-level window this view lies in; null while it has none.
    QWidget* hostWindow() const;
    // The window's focus widget is this view.
    bool hasKeyboardFocus() const;
    void takeKeyboardFocus();

    // The press lies on this view, in its own visible window.
    bool isClickInsidePane(const QWindow& eventWindow, const QPointF& windowPos) const;
    // Click-to-focus: asks for the pane to become active and takes the
    // keyboard, unless the click lands on editable text.
    void focusOnPress(const QWindow& eventWindow, const QPointF& windowPos);
    // The widget under the point, or one of its ancestors, is editable text.
    static bool isEditableTextHit(const QPointF& windowPos, const QWidget* window);
    // After a selection settles the active pane's view takes the keyboard back.
    void reclaimKeyboardFocus();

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
    void handleMousePress(const QMouseEvent& event);
    void handleMouseDrag(const QMouseEvent& event);
    void handleMouseRelease(const QMouseEvent& event);
    void handleRightPress(const QMouseEvent& event);
    // A program that asked for the mouse gets the middle button (unless Alt
    // is held); otherwise the press pastes the primary selection.
    void handleMiddlePress(const QMouseEvent& event);
    void handleMiddleRelease(const QMouseEvent& event);
    void handleWheel(const QWheelEvent& event);
    void handleMouseMove(const QMouseEvent& event);
    void handleMouseLeave();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Tab and Shift+Tab are keys for the shell, never focus moves.
    bool focusNextPrevChild(bool next) override;

private:
    void installMonitors();
    bool leftPressMonitor(QWindow& window, QMouseEvent& event);
    bool leftDragMonitor(QWindow& window, QMouseEvent& event);
    bool leftReleaseMonitor(QWindow& window, QMouseEvent& event);
    bool wheelMonitor(QWindow& window, QWheelEvent& event);
    bool rightPressMonitor(QWindow& window, QMouseEvent& event);
    bool middlePressMonitor(QWindow& window, QMouseEvent& event);
    bool middleReleaseMonitor(QWindow& window, QMouseEvent& event);
    bool hoverMonitor(QWindow& window, QMouseEvent& event);
    void syncWindowRegistration();
    bool containsWindowPoint(const QPointF& windowPos) const;
    // Hands a mouse event to the document view, in its own coordinates.
    void forwardToDocumentView(const QMouseEvent& event);

    // Mouse reports for the program in the pane.
    bool handleTrackedPress(const QWindow& window, const QMouseEvent& event);
    void handleTrackedMouseDrag(const QMouseEvent& event, const char* source);
    void endTrackedPress(const QMouseEvent& event);
    // Builds one report and sends it when `send` and mouse mode is on; logs
    // it when the log is on. Nothing without a session.
    void sendMouseReport(const char* source, int button, bool pressed, bool motion, GridCell cell,
                         const QPointF& windowPos, bool send);
    void noteMouseEvent(const char* source, const QPointF& windowPos);
    QPointF viewPoint(const QPointF& windowPos) const;
    void showContextMenu(const QMouseEvent& event);
    bool forwardScrollToApp(const QWheelEvent& event);
    void sendHoverReport(const QMouseEvent& event);
    void autoCopySelection();
    // A mouse selection in the output becomes the primary selection, as in
    // every X11 and Wayland program.
    void publishPrimarySelection();
    std::optional<QString> selectedText() const;
    void sanitizeClipboardToPlainText();
    void pasteText(const std::optional<QString>& text, bool escapeShell);
    void validateMenuItems(QMenu& menu);

    // A move shortcut: the up or down arrow with exactly the listed modifiers.
    static bool matches(const ShortcutBinding& binding, const KeyEventInput& key);
    void sendInput(const std::string& bytes);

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
    // A middle press over the pane was taken, so its release is too.
    bool m_middlePressTaken = false;
    std::optional<QString> m_contextSelectionText;
    QPointer<QMenu> m_contextMenu;
    WheelScrollAccumulator m_wheelAccumulator;

    DefaultsStore* m_defaults = nullptr;
    std::vector<QMetaObject::Connection> m_sessionConnections;
    QString m_markedText;
    MarkedRange m_markedSelectedRange;
    // A key acted on at its override, until its press comes: the press gets
    // the same answer and is not acted on again.
    struct KeyTakenAhead {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        quint32 nativeScanCode = 0;
        quint64 timestamp = 0;
        bool autoRepeat = false;
        bool accepted = false;
        static KeyTakenAhead of(const QKeyEvent& event, bool accepted);
        bool operator==(const KeyTakenAhead&) const = default;
    };
    std::optional<KeyTakenAhead> m_keyTakenAhead;
    bool m_hasKeyboardFocus = false;

    QPointer<QAbstractScrollArea> m_cachedScrollView;
    QPointer<QWidget> m_cachedDocumentView;
    // The window the view was last registered for; null while it had none.
    QPointer<QWidget> m_registeredWindow;

    EventMonitors::Token m_releaseMonitor;
    EventMonitors::Token m_pressMonitor;
    EventMonitors::Token m_dragMonitor;
    EventMonitors::Token m_rightPressMonitor;
    EventMonitors::Token m_middlePressMonitor;
    EventMonitors::Token m_middleReleaseMonitor;
    EventMonitors::Token m_wheelMonitor;
    EventMonitors::Token m_hoverMonitor;
};

} // namespace vantile
