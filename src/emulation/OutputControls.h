#pragma once

#include <cstddef>
#include <string>

namespace vantile {

// The controls of a shell's output made ready for the roads, in one pass.
// - A vertical tab or a form feed moves down a row as a line feed does, in
//   every terminal, and the normal screen's roads break lines at line feeds:
//   each becomes a line feed.
// - A C0 control written inside a control sequence (ESC [ 3 LF 4 H) acts
//   where it stands, before the sequence ends: moved ahead of the sequence's
//   ESC it shows the same (LF ESC [ 3 4 H). The roads end a sequence at a
//   control, so they get the controls out first.
// - A control sequence a read cuts short is held for the next read: its
//   controls then move as they would in one read.
// A control string's line feeds stay where they are: the string drops them.
class OutputControls {
public:
    // Joins the held tail and `text` in `text`, reads VT and FF as LF, moves
    // the controls of every control sequence out ahead of it, and holds back
    // an unfinished one at the end (a lone ESC too, which may begin one).
    void apply(std::string& text);

    // A tail held this long is handed on as it stands: no program writes a
    // sequence of this length, and the screens take it for malformed.
    static constexpr std::size_t kLongestHeld = 4096;

    // Empty, or an unfinished control sequence of at most kLongestHeld bytes.
    const std::string& held() const { return m_held; }

private:
    static std::size_t takeFromSequence(char* data, std::size_t size, std::size_t at);

    std::string m_held;
};

} // namespace vantile
