#pragma once

#include "emulation/SGRStyle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// The normal screen as a stream of lines: decoded shell output goes in,
// completed lines and the live (unterminated) line come out. Each completed
// line has its lone carriage returns folded as a terminal shows them and
// starts with the pen the line before it left, so it renders on its own.
// A plain value with no threads, no clock and no Qt: the session feeds it on
// its read queue and publishes what it gives.
class NormalScreenModel {
public:
    // A live line that never ends (a progress bar redrawn for hours) keeps
    // only its newest bytes; a committed line keeps its first bytes and "…".
    static constexpr std::size_t kMaxLiveLineBytes = 256000;
    static constexpr std::size_t kMaxCommittedLineBytes = 16384;

    // Splits the live line followed by `text` into lines. Completed lines
    // are appended to `completed`, bounded to kMaxCommittedLineBytes; the
    // rest becomes the new live line. A CR at the very end stays pending,
    // since it may be the first half of a CR LF.
    void process(std::string_view text, std::vector<std::string>& completed);

    // The unterminated line, with the carried pen in front once a line has
    // been completed with one.
    const std::string& liveLine() const { return m_live; }
    // The pen in effect after the last completed line.
    const SGRStyle& carriedPen() const { return m_pen; }

    // Where output would have left the cursor (1-based), rows wrapping at
    // the terminal's height.
    std::uint16_t cursorRow() const { return m_cursorRow; }
    std::uint16_t cursorColumn() const { return m_cursorColumn; }
    void setRows(std::uint16_t rows) { m_rows = rows; }

    // Forgets the live line and the carried pen, as after clearing the screen.
    void clear();

private:
    std::string m_live;
    std::string m_prefix;
    SGRStyle m_pen;
    std::uint16_t m_rows = 24;
    std::uint16_t m_cursorRow = 1;
    std::uint16_t m_cursorColumn = 1;
};

} // namespace vantile
