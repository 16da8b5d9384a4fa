#pragma once

#include <cstddef>
#include <string>

namespace vantile {

// A C0 control written inside a control sequence (ESC [ 3 LF 4 H) acts where
// it stands, before the sequence ends, in every terminal: moved ahead of the
// sequence's ESC it shows the same (LF ESC [ 3 4 H). The normal screen's
// roads break lines at line feeds and end a sequence at a control, so they
// get the controls out first. A control sequence a read cuts short is held
// for the next read: its controls then move as they would in one read.
class ControlsOutOfSequences {
public:
    // Joins the held tail and `text` in `text`, moves the controls of every
    // control sequence out ahead of it, and holds back an unfinished one at
    // the end (a lone ESC too, which may begin one).
    void apply(std::string& text);

    // A tail held this long is handed on as it stands: no program writes a
    // sequence of this length, and the screens take it for malformed.
    static constexpr std::size_t kLongestHeld = 4096;

    // Empty, or an unfinished control sequence of at most kLongestHeld bytes.
    const std::string& held() const { return m_held; }

private:
    std::string m_held;
};

} // namespace vantile
