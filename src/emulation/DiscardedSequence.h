#pragma once

#include <cstddef>
#include <string_view>

namespace vantile {

// The rest of an escape sequence that was let go for its length: its bytes
// are skipped up to the sequence's terminator, however the stream is split,
// so that no part of its body is ever drawn as text.
class DiscardedSequence {
public:
    // Starts skipping the sequence that begins with `start` (ESC and its
    // introducer at least); nothing for a text that is no such sequence.
    void begin(std::string_view start);
    bool active() const { return m_kind != Kind::None; }
    // How many bytes at the front of `text` still belong to the sequence.
    // The skip ends after its terminator (a control sequence's final byte;
    // a string's BEL or ST), after CAN or SUB, before an ESC that starts
    // something else, before a control inside a control sequence, and
    // before a line feed, which ends a string's line as it does when the
    // whole string arrives in one read. An ESC at the very end of a
    // string's text is left to the caller, which holds it as the start of
    // a sequence: the next read tells ST from a new sequence.
    std::size_t skip(std::string_view text);
    void reset() { m_kind = Kind::None; }

private:
    enum class Kind { None, ControlSequence, String };
    Kind m_kind = Kind::None;
};

} // namespace vantile
