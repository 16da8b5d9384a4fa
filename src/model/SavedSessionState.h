#pragma once

#include "platform/JsonStream.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

// One pane as the session snapshot keeps it: the pane's own fields and what
// its terminal showed. JSON keys are the field names, in this order.
struct SavedPaneState {
    QUuid id;
    std::string title;
    std::string sessionName;
    std::optional<std::string> workingDirectory; // left out when absent
    std::vector<std::string> rawLines; // oldest first, at most 100, each cut
    std::string rawCurrentLine;
    std::string currentWorkingDirectory;
    std::string terminalTitle;
    int cursorStyle = 0;
    std::vector<std::string> altRawLines; // always written empty
    std::string altRawCurrentLine; // always written empty

    bool operator==(const SavedPaneState&) const = default;
};

// What the next launch rebuilds: the layout, the custom grid, the active
// pane, the panes in order and the sidebar flags. Written at quit, read and
// deleted at launch.
struct SavedSessionState {
    std::string layoutType;
    std::int64_t customGridRows = 1;
    std::int64_t customGridColumns = 1;
    std::optional<QUuid> activePaneID; // left out when absent
    std::vector<SavedPaneState> panes;
    bool showLeftSidebar = true;
    bool showRightSidebar = true;
    bool isLayoutsCollapsed = false;
    bool isQuickActionsCollapsed = true;

    bool operator==(const SavedSessionState&) const = default;

    // What decoding keeps of a damaged or hand-made file, so that no file can
    // take more memory than the largest one a quit writes: the first 64
    // panes (the most a pane list holds), of each the last 100 lines (500 of
    // the alternate screen) cut to 16384 bytes plus "…" as saving cuts them,
    // a live line cut to 256000 bytes, other texts to 65536. A path longer
    // than that names no directory and is dropped, never cut.
    static constexpr std::size_t kMaxPanes = 64;
    static constexpr std::size_t kMaxLines = 100;
    static constexpr std::size_t kMaxAltLines = 500;
    static constexpr std::size_t kMaxLineBytes = 16384;
    static constexpr std::size_t kMaxLiveLineBytes = 256000;
    static constexpr std::size_t kMaxTextBytes = 65536;

    // Compact JSON, streamed: no tree of the whole snapshot is built.
    void encode(JsonStream::Writer& writer) const;
    std::string toJson() const;

    // Strict: every required key present with its JSON type (integers as
    // JSON integers, ids as 36-character UUID text in either case); an
    // optional may be absent or null; other keys are ignored; panes past the
    // 64th are checked and dropped. `error` names what failed.
    static std::optional<SavedSessionState> decode(JsonStream::Reader& reader, std::string* error = nullptr);
    static std::optional<SavedSessionState> fromJson(std::string_view text, std::string* error = nullptr);
};

// The 36-character form in capitals, as every stored id is written.
std::string uuidText(const QUuid& id);
// Only the 36-character form with hyphens, either case; no braces.
std::optional<QUuid> uuidFromText(std::string_view text);

} // namespace vantile
