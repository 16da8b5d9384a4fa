#pragma once

#include "model/PaneFocusSink.h"
#include "platform/qt/EventMonitors.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vantile {

class TerminalInputWidget;

// Maps each pane to its input view and keeps the keyboard with the active
// pane: a focus request for a view that is missing or not in a window waits
// for its registration, and keys that reach another pane's view are re-sent to
// the active pane's view, or queued for it. One instance for the process,
// main thread only.
class TerminalFocusRouter final : public PaneFocusSink {
public:
    using Action = std::function<void(TerminalInputWidget&)>;
    static constexpr std::size_t kMaxQueuedActions = 128;

    // Created on first use and installed as the store's focus sink.
    static TerminalFocusRouter& shared();

    std::optional<QUuid> activePaneID() const { return m_activePaneID; }
    // Written by the store only, on every write of its active pane.
    void setActivePaneID(std::optional<QUuid> paneID) override;

    void focus(const QUuid& paneID) override;
    // Replaces any earlier view of the pane, replays the actions queued for
    // it on the next main-thread turn, and focuses it when the pane is active
    // or its focus was requested.
    void registerView(TerminalInputWidget* view, const QUuid& paneID);
    // Removes the pane's entry only while it still holds this very view.
    void unregisterView(TerminalInputWidget* view, const QUuid& paneID);
    TerminalInputWidget* view(const QUuid& paneID) const;
    // After a paste, copy or selection: the active pane's view takes the
    // keyboard, or the fallback when no pane is active.
    void focusActivePane(TerminalInputWidget* fallback);
    // True when the event was taken over: performed on the active pane's view
    // or queued for it. False when the source must handle it itself.
    bool route(TerminalInputWidget* source, Action action);

    std::optional<QUuid> pendingFocusPaneID() const { return m_pendingFocusPaneID; }
    std::size_t queuedActionCount(const QUuid& paneID) const;

    // Editable text keeps the keyboard: a line edit, text edit, plain text
    // edit or spin box that is not read-only.
    static bool isEditableText(const QWidget* widget);

    // Tests start from an empty router; the program never clears it.
    void resetForTesting();

private:
    TerminalFocusRouter() = default;
    void replayQueuedActions(const QUuid& paneID, TerminalInputWidget* view);
    void queue(Action action, const QUuid& paneID);

    std::optional<QUuid> m_activePaneID;
    QHash<QUuid, QPointer<TerminalInputWidget>> m_views;
    std::optional<QUuid> m_pendingFocusPaneID;
    QHash<QUuid, std::vector<Action>> m_queuedActions;
    // Set with the first view: keys typed into a view are acted on at their
    // override.
    EventMonitors::Token m_keyAhead;
};

} // namespace vantile
