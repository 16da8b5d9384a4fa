#pragma once

#include "emulation/ColorQuery.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Quick searches of raw output for the few sequences a session routes on
// (focus reporting, prompt marks, the alternate screen, queries) and for
// sequences cut by the end of a read. They look at bytes only, so that most
// reads, which hold none of these, cost a search or two and no framing.
namespace vantile::EscapeScan {

inline constexpr std::string_view kFocusReportingOn = "\x1b[?1004h";
inline constexpr std::string_view kFocusReportingOff = "\x1b[?1004l";
inline constexpr std::string_view kPositionQuery = "\x1b[6n";

// Where focus reporting is turned on, or off, first; npos when it is not.
std::size_t findFocusReportingOn(std::string_view text);
std::size_t findFocusReportingOff(std::string_view text);

// Whether the text switches to the alternate screen (modes 1049, 1047, 47,
// alone or among other modes), as the router reads it.
bool entersAltScreen(std::string_view text);

// A shell-integration mark, OSC 133 ; kind: where it starts, where it ends
// (the text's end when its terminator has not come yet) and its kind.
struct PromptMark {
    std::size_t start = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    char kind = 0;
};
// The first mark starting at or after `from`; start is npos when none is.
PromptMark findPromptMark(std::string_view text, std::size_t from);

// Where a sequence cut off by the end of `text` starts; the size of the
// text when none is.
std::size_t unfinishedSequenceStart(std::string_view text);
// How many bytes at the front of `text` finish the sequence `unfinished`
// (a tail unfinishedSequenceStart found) begins, read as the region reads
// it; the size of the text when the sequence goes on past it.
std::size_t sequenceRestEnd(std::string_view unfinished, std::string_view text);
// How much of `unfinished` that sequence takes when `text` follows: less
// than all of it when it ended inside (an ESC held as the start of a
// string's terminator begins the next sequence instead).
std::size_t carriedSequenceLength(std::string_view unfinished, std::string_view text);
// The same for text whose every ESC begins a control sequence of plain
// parameters (digits, ";" and ":") with a final byte none of `finals`, the
// last perhaps cut by the end: coloured output, which asks nothing and
// changes no mode. npos for any other text.
std::size_t plainSequencesEnd(std::string_view text, std::string_view finals);

// The length of the end of `text` that may begin a control sequence a
// session reads (a mode switch, a position query) cut by the end of the
// read, to be held back until the next read; 0 when there is none.
std::size_t unfinishedSequenceTail(std::string_view text);

// Whether the text may hold a query the alternate screen answers (position,
// status, device attributes, colours). A look-alike ("16n") only costs an
// early answer; a colour query is known by its start, or by its end when a
// read cut it. Text that goes on from earlier text is looked at with the
// last kQueryMarkSeam bytes before it, so a mark cut by reads is found.
bool mayHoldQuery(std::string_view text);
inline constexpr std::size_t kQueryMarkSeam = 3;

// Whether the text may hold a private-mode sequence (ESC [ ?).
bool mayHoldPrivateMode(std::string_view text);

// The tail of `text` within `limit` UTF-8 bytes, begun at an escape
// sequence when one starts in its first 257 characters.
std::string trimmingAtSequenceBoundary(std::string_view text, std::size_t limit);

// The replies a grid wrote for a batch of queries, one per reply: each
// starts at an ESC, and the ESC of an ST ends a reply rather than begins one.
std::vector<std::string_view> splitReplies(std::string_view replies);

// The queries a terminal answers in `text` whose end lies past its first
// `carried` bytes (those were read before): where each ends, counted from
// `carried`, and the reply. An empty reply stands for the cursor's position,
// which only the caller knows. Status, device attributes and colours (as
// `colors` gives them, asked only for a colour query) are answered here.
struct Query {
    std::size_t end = 0;
    std::string reply;
};
std::vector<Query> findQueries(std::string_view text, std::size_t carried,
                               const std::function<TerminalColors()>& colors);

// The reply to a position query: the cursor at 1-based `row` and `col`.
std::string positionReport(int row, int col);

} // namespace vantile::EscapeScan
