#pragma once

#include "grid/TerminalSizeSync.h"
#include "input/TerminalGridGeometry.h"
#include "input/TerminalInputView.h"
#include "model/PaneInfo.h"
#include "model/SettingsTable.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"

#include <QKeySequence>
#include <QPointer>
#include <QRegion>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QAction;
class QLabel;

namespace vantile {

class AppState;
class LayoutPickerView;
class PaneActionButton;
class SymbolIconView;
class TerminalOutputView;

// One cell of the pane grid: a framed card with a header (running dot,
// title, scroll-lock mark, four action buttons) over the pane's terminal.
// The active pane wears the accent border and a slowly pulsing glow.
//
// Everything about the pane is read from the store when it is needed; the
// pane's session is fetched from the session manager each time (its title
// set first) and never kept, so a restart from anywhere shows up here as a
// different session object, which the pane then shows and sizes. While the
// pane is shown it holds one display count on its session. Main thread only.
class TerminalPaneView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 8;
    // How far the border and the glow rings reach into the card (the 6-pt
    // ring centred 1 pt inside its edge): the terminal sits inside it.
    static constexpr int kRingBand = 4;
    static constexpr std::chrono::milliseconds kGlowStep{1500};
    // Steps of one pulse: two breaths, then the rings rest at their first
    // opacities, so a pane at rest draws nothing new and wakes nothing.
    static constexpr int kGlowPulseSteps = 4;
    static constexpr double kGlowLow = 0.2;
    static constexpr double kGlowHigh = 0.45;
    static constexpr double kSecondaryGlowHigh = 0.35;
    static constexpr double kSecondaryGlowLow = 0.15;
    static constexpr const char* kSuppressCloseAlertKey = SettingsTable::suppressPaneCloseAlert.key;
    // Typing and bursts of output search once this long after the last change.
    static constexpr std::chrono::milliseconds kSearchDebounce{100};
    // How long the "Copied" toast stays after the last automatic copy.
    static constexpr std::chrono::milliseconds kCopiedToastDuration{1500};

    // What the header's buttons and a click on the header do. Each defaults
    // to the store's own operation on this pane.
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void()> onRename;
        std::function<void()> onDuplicate;
        std::function<void()> onCollapseToggle;
        std::function<void()> onFocus;
    };

    // A keyboard shortcut that acts on the pane, live only while it is the
    // active pane.
    struct PaneShortcut {
        QString name;
        QKeySequence key;
        std::function<void()> run;
    };

    TerminalPaneView(std::shared_ptr<AppState> state, QUuid paneID, QWidget* parent = nullptr);
    ~TerminalPaneView() override;

    const QUuid& paneID() const { return m_paneID; }
    // The pane as the store lists it now; nothing once it was closed.
    std::optional<PaneInfo> pane() const;
    bool isActive() const;
    // The pane's session, fetched from the manager with its title set; null
    // for a pane that waits for its layout or is no longer listed.
    std::shared_ptr<PTYSession> session() const;

    // The grid may replace what the buttons do; empty ones keep the defaults.
    void setCallbacks(Callbacks callbacks);
    void setPaneIndex(int index);
    int paneIndex() const { return m_paneIndex; }
    // Where the card sits in its cell when collapsed to its header.
    void setCollapseAlignment(Qt::Alignment alignment);
    // Replaces the pane's shortcuts; the pane sets its own (clear, find, the
    // prompt jumps) from the bindings when made and whenever they change.
    void setPaneShortcuts(std::vector<PaneShortcut> shortcuts);

    // The close button: asks first while the shell runs, unless the user
    // said not to.
    void handleClose();
    // Shows the pane's current session: flushed, marked displayed, rendered.
    void displayCurrentSession();
    void startGlowPulse();
    void stopGlowPulse();
    // The pulse steps only while the program is the one the user works in:
    // in the background the rings hold their first opacities and the pane
    // wakes nothing. Follows QGuiApplication::applicationStateChanged.
    void setApplicationActive(bool isActive);
    // A new shell for the pane, shown and sized at once.
    void restartShell();
    void forceTerminalSizeSync();

    // Search: the pane owns the find bar's state and the matching lines.
    void openSearch();
    void closeSearch();
    // The find field's text changed: the matches follow after the debounce.
    void searchQueryChanged(const QString& query);
    void refreshSearchMatches();
    bool showSearch() const { return m_showSearch; }
    const QString& searchQuery() const { return m_searchQuery; }
    const std::unordered_set<int>& searchMatchIndices() const { return m_searchMatchIndices; }
    // Rows of a screen redrawn in place that hold the query.
    const std::unordered_set<int>& searchRegionMatchIndices() const { return m_searchRegionMatchIndices; }
    bool isSearchFieldFocused() const { return m_isSearchFieldFocused; }
    // Jumps to the previous (direction below 0) or next prompt the shell
    // marked; past the last one, back to the bottom.
    void navigateToPrompt(int direction);
    int promptNavRequest() const { return m_promptNavRequest; }

    // Pane commands.
    // Empties the pane; the shell redraws its prompt when it is idle at it,
    // and a running program gets no keystroke.
    void clearTerminal();
    // The pane's output as plain text: the alternate screen's visible rows,
    // or the committed lines and the live line as shown; no escape bytes.
    QString terminalOutputText() const;
    void copyAllOutput();
    // After a copy the input view made by itself.
    void showCopiedToastBanner();
    bool showCopiedToast() const { return m_showCopiedToast; }
    void addOutputToNotes();

    // What the pane shows, for the grid, the tools and tests.
    QWidget* header() const;
    const std::vector<PaneActionButton*>& buttons() const { return m_buttons; }
    QLabel* titleLabel() const { return m_title; }
    SymbolIconView* lockMark() const { return m_lockMark; }
    QColor runningDotColor() const;
    TerminalOutputView* outputView() const;
    // The area under the header: the terminal, or the layout picker for a pane
    // that waits for its layout; null while collapsed.
    QWidget* body() const;
    // The picker shown while the pane waits for its layout; null otherwise.
    LayoutPickerView* layoutPicker() const;
    QRect cardRect() const;
    QColor borderColor() const;
    double borderWidth() const { return looksFocused() ? 2 : 1; }
    // The accent border, the glow and the tinted header: the active pane,
    // unless Add to Notes handed the keyboard to the note.
    bool looksFocused() const { return isActive() && !m_keyboardInNote; }
    // The terminal takes the keyboard back (a click in it or on the header).
    void reclaimKeyboard();
    double glowOpacity() const { return m_glowOpacity; }
    double secondaryGlowOpacity() const { return m_secondaryGlowOpacity; }
    bool isGlowPulsing() const { return m_pulseTask.isPending(); }
    bool isTerminalFocused() const { return m_isTerminalFocused; }
    bool isScrollLocked() const { return m_isScrollLocked; }
    std::int64_t outputRenderEpoch() const { return m_outputRenderEpoch; }
    const QString& imeMarkedText() const { return m_imeMarkedText; }
    const std::vector<QAction*>& activeShortcutActions() const { return m_shortcutActions; }
    const TerminalSizeSync& sizeSync() const { return m_sizeSync; }
    const std::shared_ptr<TerminalGridGeometryBox>& geometryBox() const { return m_geometry; }
    // The input view's fields as the pane hands them now.
    TerminalInputView inputBridge();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Header;
    class Frame;

    void buildHeader();
    void refreshFromStore();
    void refreshHeader();
    void rebuildBody();
    void relayout();
    void updateOutputFields();
    void updateBridge();
    void activeChanged();
    void checkSessionIdentity();
    void installShortcuts();
    void removeShortcuts();
    std::vector<PaneShortcut> commandShortcuts();
    void updateSearchView();
    std::shared_ptr<PTYSession> shownSession() const;
    void setScrollLocked(bool locked);
    void setMarkedText(const QString& text);
    void updateFrame();
    void schedulePulse();
    // Where the border and glow strokes fall.
    QRegion ringBand() const;
    // All the strokes may cover: the band and the rounded corners.
    QRegion frameArea() const;
    // What the band around the body and under the strips is painted with.
    QColor bodyBackground() const;
    // Hands the output's strips the colour they lie on.
    void updateStripBackdrop();

    std::shared_ptr<AppState> m_state;
    QUuid m_paneID;
    int m_paneIndex = 0;
    Qt::Alignment m_collapseAlignment = Qt::AlignTop;
    Callbacks m_callbacks;

    // The last pane seen, to notice what changed.
    std::optional<PaneInfo> m_lastPane;
    bool m_wasActive = false;
    bool m_isShown = false;
    bool m_bridgeUpdatePending = false;

    // View state.
    bool m_isTerminalFocused = false;
    bool m_keyboardInNote = false;
    std::int64_t m_outputRenderEpoch = 0;
    bool m_isScrollLocked = false;
    double m_glowOpacity = kGlowLow;
    double m_secondaryGlowOpacity = kSecondaryGlowHigh;
    TaskHandle m_pulseTask;
    bool m_pulseWanted = false; // started, and not stopped since
    int m_pulseStepsLeft = 0;
    bool m_applicationActive = true;
    QString m_imeMarkedText;
    std::shared_ptr<TerminalGridGeometryBox> m_geometry;
    TerminalSizeSync m_sizeSync;

    // The session the terminal shows, only to notice a different object.
    std::weak_ptr<PTYSession> m_shownSession;
    PTYSession::DisplayToken m_displayToken;

    Header* m_header = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_title = nullptr;
    SymbolIconView* m_lockMark = nullptr;
    std::vector<PaneActionButton*> m_buttons;
    QPointer<QWidget> m_body;
    QPointer<TerminalOutputView> m_output;
    Frame* m_frame = nullptr;

    std::vector<PaneShortcut> m_shortcuts;
    std::vector<QAction*> m_shortcutActions;

    bool m_showSearch = false;
    QString m_searchQuery;
    std::unordered_set<int> m_searchMatchIndices;
    std::unordered_set<int> m_searchRegionMatchIndices;
    TaskHandle m_searchDebounceTask;
    bool m_isSearchFieldFocused = false;
    int m_promptNavRequest = 0;
    bool m_showCopiedToast = false;
    TaskHandle m_toastDismissTask;
};

} // namespace vantile
