#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace vantile {

// What of a session's state decides which rows and layers a pane shows.
struct OutputCompositionState {
    bool isAlternateScreen = false;
    bool hasScreenBuffer = false;
    std::size_t screenBufferLineCount = 0;
    std::size_t lineCount = 0;
    // Committed lines as read, rendered or not: a pane shown again renders
    // them a moment later, and they are output all the same.
    std::size_t rawLineCount = 0;
    bool currentLineEmpty = true;
    bool rawCurrentLineEmpty = true;
    std::size_t inlineRegionLineCount = 0;
    bool suppressShellPlaceholder = false;
    bool hasProducedOutput = false;
    bool isRunning = false;
    bool showSearch = false;
    bool hasMarkedText = false;
};

enum class OutputShellPlaceholder { None, Starting, NotRunning };

struct OutputComposition {
    // The alternate screen's rows; else the committed lines and then the
    // in-place rows or the live line.
    bool alternateScreen = false;
    bool inlineRows = false;
    bool showsShellPlaceholder = false;
    OutputShellPlaceholder placeholder = OutputShellPlaceholder::None;
    bool exitedBanner = false;
    bool findBar = false;
    bool compositionOverlay = false;
    bool operator==(const OutputComposition&) const = default;
};

OutputComposition composeOutput(const OutputCompositionState& state);

// A committed line is dimmed only while the find bar is open with a query
// that does not match it.
bool isOutputLineHighlighted(int index, bool showSearch, std::string_view query,
                             const std::unordered_set<int>& matchIndices);

// Selectable lines are filled up to one column short of the terminal, so a
// selection can run to the row's end without wrapping.
inline int outputPadColumns(int terminalCols)
{
    return terminalCols < 2 ? 0 : terminalCols - 1;
}

// Dimmed lines are drawn at this opacity.
inline constexpr double kDimmedLineOpacity = 0.25;

} // namespace vantile
