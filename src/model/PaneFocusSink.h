#pragma once

#include <QUuid>

#include <optional>

namespace vantile {

// Where the store's active pane goes to move the keyboard focus. The input
// layer installs the one sink; the store reaches it only through this seam.
class PaneFocusSink {
public:
    virtual ~PaneFocusSink() = default;
    virtual void setActivePaneID(std::optional<QUuid> paneID) = 0;
    virtual void focus(const QUuid& paneID) = 0;
};

// Installs the process-wide sink (null removes it). A sink installed after the
// store wrote its active pane is handed the last value written at once, as if
// it had been installed before.
void installPaneFocusSink(PaneFocusSink* sink);
PaneFocusSink* paneFocusSink();

// The store's side, for every write of its active pane, also of an equal
// value: the sink takes the value, then focuses the pane when there is one.
void mirrorActivePaneToFocusSink(const std::optional<QUuid>& paneID);

} // namespace vantile
