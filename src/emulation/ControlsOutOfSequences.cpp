#include "emulation/ControlsOutOfSequences.h"

#include <algorithm>
#include <cstring>

namespace vantile {

namespace {

constexpr char kEsc = '\x1B';

// Controls that end a sequence instead of acting inside it: CAN and SUB
// cancel it, ESC begins another.
bool endsSequence(unsigned char c)
{
    return c == 0x18 || c == 0x1A || c == 0x1B;
}

bool isEmbeddedControl(unsigned char c)
{
    return c < 0x20 && !endsSequence(c);
}

// Parameter and intermediate bytes.
bool isSequenceBody(unsigned char c)
{
    return c >= 0x20 && c <= 0x3F;
}

} // namespace

void ControlsOutOfSequences::apply(std::string& text)
{
    if (!m_held.empty()) {
        text.insert(0, m_held);
        m_held.clear();
    }
    const std::size_t size = text.size();
    char* const data = text.data();
    for (const char* found = static_cast<const char*>(std::memchr(data, kEsc, size)); found;) {
        const std::size_t start = std::size_t(found - data);
        if (start + 1 == size) { // a lone ESC may still begin a sequence
            m_held.assign(1, kEsc);
            text.pop_back();
            return;
        }
        std::size_t end = start + 1;
        if (data[end] == '[') {
            bool controls = false;
            for (++end; end < size; ++end) {
                const auto c = static_cast<unsigned char>(data[end]);
                if (isEmbeddedControl(c))
                    controls = true;
                else if (!isSequenceBody(c))
                    break;
            }
            if (end == size) {
                if (size - start <= kLongestHeld) {
                    m_held.assign(data + start, size - start);
                    text.resize(start);
                    return;
                }
            } else if (controls && (static_cast<unsigned char>(data[end]) <= 0x7E)) {
                // Ended by its final byte, or cancelled: either way the
                // controls have acted before it. In order, ahead of the ESC.
                std::stable_partition(data + start, data + end,
                                      [](char c) { return isEmbeddedControl(static_cast<unsigned char>(c)); });
            }
        }
        found = end < size ? static_cast<const char*>(std::memchr(data + end, kEsc, size - end)) : nullptr;
    }
}

} // namespace vantile
