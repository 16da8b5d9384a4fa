#include "emulation/ScreenSwitchRouter.h"

#include <algorithm>
#include <cstring>

namespace vantile {

namespace {

constexpr char kEsc = '\x1B';

// Switches first, then focus reporting and the prompt marks, which are
// carried but not routed: the session cuts its in-place regions at them.
constexpr std::string_view kWatchedSequences[] = {
    "\x1B[?1049h", "\x1B[?1047h", "\x1B[?47h",      "\x1B[?1049l",    "\x1B[?1047l",    "\x1B[?47l",
    "\x1B[?1004h", "\x1B[?1004l", "\x1B]133;A\x07", "\x1B]133;B\x07", "\x1B]133;C\x07",
};
constexpr std::size_t kLongestTail = 7; // one short of ESC[?1049h

struct FoundSwitch {
    std::size_t start = std::string_view::npos;
    std::size_t length = 0;
    ScreenSwitchKind kind = ScreenSwitchKind::Enter;
};

// The length of the switch sequence at the start of `text` (which begins with
// ESC), or 0. No switch sequence is a prefix of another, so at most one can
// start at a given position.
std::size_t switchLengthAt(std::string_view text, ScreenSwitchKind& kind)
{
    if (text.size() < 6 || text[1] != '[' || text[2] != '?')
        return 0;
    std::size_t digits;
    if (text.compare(3, 4, "1049") == 0 || text.compare(3, 4, "1047") == 0)
        digits = 4;
    else if (text.compare(3, 2, "47") == 0)
        digits = 2;
    else
        return 0;
    const std::size_t length = 3 + digits + 1;
    if (text.size() < length)
        return 0;
    switch (text[length - 1]) {
    case 'h': kind = ScreenSwitchKind::Enter; return length;
    case 'l': kind = ScreenSwitchKind::Exit; return length;
    default: return 0;
    }
}

// One pass finds the earliest-starting switch of any kind. Every switch
// begins with ESC[?, and '?' is far rarer than ESC in busy output.
FoundSwitch findFirstSwitch(std::string_view chunk)
{
    FoundSwitch found;
    const char* const begin = chunk.data();
    const char* const end = begin + chunk.size();
    for (const char* at = begin + std::min<std::size_t>(2, chunk.size()); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '?', std::size_t(end - at)));
        if (!at)
            break;
        if (at[-2] != kEsc || at[-1] != '[')
            continue;
        const std::size_t start = std::size_t(at - 2 - begin);
        if (const std::size_t length = switchLengthAt(chunk.substr(start), found.kind)) {
            found.start = start;
            found.length = length;
            break;
        }
    }
    return found;
}

void deliver(std::string_view piece, ScreenSwitchTarget& target)
{
    if (target.usesScreenBuffer())
        target.feedAltScreen(piece);
    else if (!target.processInlineTUIOutput(piece))
        target.processNormalOutput(piece);
}

} // namespace

void ScreenSwitchRouter::collectAndAppendOutput(std::string_view text, ScreenSwitchTarget& target)
{
    std::string_view joined = text;
    if (!m_carry.empty()) {
        m_joined.assign(m_carry);
        m_joined.append(text);
        joined = m_joined;
    }
    const std::string_view tail = switchSequenceTail(joined);
    const std::string_view rest = joined.substr(0, joined.size() - tail.size());
    m_carry.assign(tail);
    if (!rest.empty())
        routeChunk(rest, target);
}

std::string_view ScreenSwitchRouter::switchSequenceTail(std::string_view text)
{
    // A watched sequence holds ESC only at its start, so a tail starts at an
    // ESC among the last few bytes, and the earliest one that fits is the
    // longest. Text without ESC there costs a seven-byte look.
    const std::string_view end = text.substr(text.size() - std::min(text.size(), kLongestTail));
    for (std::size_t at = end.find(kEsc); at != std::string_view::npos; at = end.find(kEsc, at + 1)) {
        const std::string_view candidate = end.substr(at);
        for (const std::string_view sequence : kWatchedSequences) {
            if (candidate.size() < sequence.size() && sequence.starts_with(candidate))
                return candidate;
        }
    }
    return {};
}

void ScreenSwitchRouter::routeChunk(std::string_view chunk, ScreenSwitchTarget& target)
{
    while (!chunk.empty()) {
        const FoundSwitch found = findFirstSwitch(chunk);
        if (found.length == 0) {
            deliver(chunk, target);
            return;
        }
        const std::string_view before = chunk.substr(0, found.start);
        if (found.kind == ScreenSwitchKind::Exit) {
            if (!target.usesScreenBuffer()) {
                // Leaving a screen this session never entered: the normal
                // screen's own escape handling sees the whole piece.
                deliver(chunk, target);
                return;
            }
            if (!before.empty())
                target.feedAltScreen(before);
            target.screenBufferExitAltScreen();
        } else {
            if (target.hasInlineRegion())
                target.endInlineRegion();
            if (!before.empty()) {
                if (target.usesScreenBuffer())
                    target.feedAltScreen(before);
                else
                    target.processNormalOutput(before);
            }
            if (!target.usesScreenBuffer())
                target.enterScreenBuffer();
        }
        chunk.remove_prefix(found.start + found.length);
    }
}

} // namespace vantile
