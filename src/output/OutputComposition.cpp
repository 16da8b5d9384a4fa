#include "output/OutputComposition.h"

namespace vantile {

OutputComposition composeOutput(const OutputCompositionState& state)
{
    OutputComposition composition;
    // A session that claims the alternate screen before its grid exists, or
    // before the grid published rows, keeps the normal layout meanwhile.
    composition.alternateScreen = state.isAlternateScreen && state.hasScreenBuffer && state.screenBufferLineCount > 0;
    composition.inlineRows = !composition.alternateScreen && state.inlineRegionLineCount > 0;
    // Any output, shown yet or not, means the shell has started: the welcome
    // screen never lies over it.
    composition.showsShellPlaceholder = !state.suppressShellPlaceholder && !state.hasProducedOutput
        && !state.isAlternateScreen
        && state.lineCount == 0 && state.rawLineCount == 0 && state.inlineRegionLineCount == 0 && state.currentLineEmpty
        && state.rawCurrentLineEmpty;
    if (composition.showsShellPlaceholder)
        composition.placeholder = state.isRunning ? OutputShellPlaceholder::Starting
                                                  : OutputShellPlaceholder::NotRunning;
    composition.exitedBanner = !state.isRunning && !composition.showsShellPlaceholder;
    composition.findBar = state.showSearch;
    composition.compositionOverlay = state.hasMarkedText;
    return composition;
}

bool isOutputLineHighlighted(int index, bool showSearch, std::string_view query,
                             const std::unordered_set<int>& matchIndices)
{
    if (!showSearch || query.empty())
        return true;
    return matchIndices.contains(index);
}

} // namespace vantile
