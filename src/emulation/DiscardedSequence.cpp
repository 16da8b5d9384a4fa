#include "emulation/DiscardedSequence.h"

namespace vantile {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';
constexpr char kBel = '\x07';

} // namespace

void DiscardedSequence::begin(std::string_view start)
{
    reset();
    if (start.size() < 2 || start[0] != kEsc)
        return;
    switch (start[1]) {
    case '[': m_kind = Kind::ControlSequence; break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X': m_kind = Kind::String; break;
    default: break;
    }
}

std::size_t DiscardedSequence::skip(std::string_view text)
{
    std::size_t at = 0;
    while (active() && at < text.size()) {
        const char c = text[at];
        const auto b = static_cast<unsigned char>(c);
        if (c == kCan || c == kSub) {
            reset();
            return at + 1;
        }
        if (m_kind == Kind::ControlSequence) {
            if (b >= 0x20 && b <= 0x3F) { // parameters and intermediates
                ++at;
                continue;
            }
            if (b >= 0x40 && b <= 0x7E)
                ++at; // the final byte
            reset();
            return at;
        }
        if (c == kBel) {
            reset();
            return at + 1;
        }
        // A line feed ends every line, inside a string too, as it does when
        // the whole string arrives in one read; so does a CR LF, whose CR
        // returns the cursor as it does there (a CR a read ends on may be
        // one's first half).
        if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] == '\n'))) {
            reset();
            return at;
        }
        if (c == kEsc) {
            if (at + 1 < text.size() && text[at + 1] == '\\') {
                reset();
                return at + 2;
            }
            reset();
            return at;
        }
        ++at;
    }
    return at;
}

} // namespace vantile
