#pragma once

#include <QUuid>

#include <optional>
#include <string>

namespace vantile {

// One pane of the current layout; its id keys the pane's session.
struct PaneInfo {
    QUuid id;
    std::string title;
    std::string sessionName;
    bool isCollapsed = false;
    bool needsLayoutPicker = false;
    std::optional<std::string> workingDirectory;

    bool operator==(const PaneInfo&) const = default;
};

} // namespace vantile
