#pragma once

#include "sessions/CommittedLines.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vantile {

class StyledText;

// The pane's find: which committed lines contain the query, ignoring case
// (the Unicode lower-case mapping, no locale), matched on the text each row
// shows, never on the escape sequences that colour it.
class PaneSearchQuery {
public:
    explicit PaneSearchQuery(const QString& query);

    // True when the query folds to nothing: it matches no line.
    bool isEmpty() const { return m_folded.empty(); }
    const std::string& folded() const { return m_folded; }
    // Whether one line of visible UTF-8 text contains the query.
    bool matches(std::string_view line);

private:
    std::string m_folded;
    bool m_isASCII = true;
    std::string m_scratch; // the line folded, reused from line to line
};

// The lower-case form of UTF-8 text (malformed bytes become U+FFFD).
std::string foldCase(std::string_view text);

// The indices of the lines that contain the query.
std::unordered_set<int> matchIndices(const QString& query, const std::vector<std::string>& lines);
// The same over a session's committed lines: each line's styled text, or,
// where the session holds no styled line for it (or one not styled yet), its
// raw text through the line styler; the two lists are aligned from the
// front. A search styles no line it finds unstyled.
std::unordered_set<int> matchIndices(const QString& query, const CommittedLines& rendered,
                                     const std::deque<std::string>& raw);

// The characters a raw line shows once styled.
std::string visibleText(std::string_view rawLine);

// The markers that name a kept line, each once, in ascending order.
std::vector<int> validPromptMarkers(const std::vector<int>& markers, std::size_t lineCount);

// Where a prompt jump goes: the previous prompt (direction below 0) or the
// next one from the current target, which counts as the bottom when it is
// none or no longer a valid marker. Nothing means the bottom of the output.
std::optional<long long> promptNavigationTarget(const std::vector<int>& markers, std::size_t lineCount,
                                                std::optional<long long> currentTarget, int direction);

} // namespace vantile
