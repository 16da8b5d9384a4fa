#pragma once

#include <optional>
#include <string>

namespace vantile {

class InlineRegion;

// The command line a shell announces with its prompt marks, read off the
// in-place region that draws its prompt: what stands after the prompt's end
// (OSC 133;B) when the command starts (OSC 133;C). The prompt's other rows
// and a right prompt drawn beside the command are not part of it. Fed on
// the session's read queue, in the order the region sees its output; no Qt.
class AnnouncedCommand {
public:
    // OSC 133;B: the prompt ends at the region's cursor.
    void inputStarted(const InlineRegion& region);
    // After each piece of output the region drew: a right prompt drawn
    // after the prompt's end, before anything is typed, is noted.
    void regionDrew(const InlineRegion& region);
    // OSC 133;C: the command line as the region shows it, trimmed; none
    // when no prompt end was marked above the cursor (a shell that marks
    // the end of its prompt only once the command is entered).
    std::optional<std::string> commandStarted(const InlineRegion& region);
    // The region ends before the command start reaches it (a full-screen
    // program's switch cuts it off): the command line as it stands now is
    // kept for the command start that follows outside the region.
    void regionEnding(const InlineRegion& region);
    std::optional<std::string> takeEndedCommand();
    // A new region (or none): what was noted belongs to the old one.
    void reset();
    // The region's rows moved down by `rows` (its rows went into one that
    // holds the whole screen).
    void rowsMoved(int rows) { m_row += rows; }

private:
    // The command in the line the cursor is on or, once it moved below the
    // prompt's end, the line above it; none when that line is not the
    // prompt's.
    std::optional<std::string> commandLine(const InlineRegion& region, bool cursorMovedOn) const;

    bool m_started = false;
    std::optional<std::string> m_endedCommand;
    int m_row = 0; // the region row of the prompt's end
    int m_col = 0;
    std::string m_prompt; // the prompt's last row up to its end, as text
    std::string m_rightPrompt; // what the prompt drew right of its end
    bool m_typing = false; // something stands at the prompt's end: no right prompt is noted any more
};

} // namespace vantile
