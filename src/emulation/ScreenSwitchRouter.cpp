#include "emulation/ScreenSwitchRouter.h"

#include "emulation/ControlFunction.h"
#include "emulation/SequenceFramer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vantile {

namespace {

constexpr char kEsc = '\x1B';

// Switches first, then focus reporting and the prompt marks, which are
// carried but not routed: the session cuts its in-place regions at them.
constexpr std::string_view kWatchedSequences[] = {
    "\x1B[?1049h", "\x1B[?1047h", "\x1B[?47h",      "\x1B[?1049l",    "\x1B[?1047l",    "\x1B[?47l",
    "\x1B[?1004h", "\x1B[?1004l", "\x1B]133;A\x07", "\x1B]133;B\x07", "\x1B]133;C\x07",
};
// The longest start of a watched sequence held back at the end of a read.
constexpr std::size_t kLongestTail = 32;

bool isSwitchMode(int mode)
{
    return mode == 1049 || mode == 1047 || mode == 47;
}

struct FoundSwitch {
    std::size_t start = std::string_view::npos;
    std::size_t length = 0;
    ScreenSwitchKind kind = ScreenSwitchKind::Enter;
    // The sequence's other modes, before and after the switch, each as a
    // sequence of its own ("ESC[?25h"), empty when there are none: they act
    // on the screen that is current when they come.
    std::string before;
    std::string after;
};

// The control sequence at the start of `text` (ESC [ ?) when the decoder
// reads it as DECSET or DECRST and one of its modes switches screens; a
// length of 0 when not. A byte no sequence holds (a control, ESC) ends the
// look: the line model takes such a sequence for malformed too.
FoundSwitch switchAt(std::string_view text)
{
    FoundSwitch found;
    std::size_t end = 3;
    while (end < text.size()
           && (framing::kCSIByteClasses[static_cast<unsigned char>(text[end])]
               & (framing::kPlainByte | framing::kPrivateByte | framing::kIntermediateByte))
               != 0)
        ++end;
    if (end >= text.size() || (text[end] != 'h' && text[end] != 'l'))
        return found;
    const char final = text[end];
    const ControlFunction fn = ControlFunction::decodeBody(text.substr(2, end - 2), final, false);
    if (fn.op != Mnemonic::DECSET && fn.op != Mnemonic::DECRST)
        return found;
    std::size_t group = 0;
    std::size_t switchGroup = std::string_view::npos;
    fn.forEachParameter([&](std::optional<int> mode) {
        if (switchGroup == std::string_view::npos && mode && isSwitchMode(*mode))
            switchGroup = group;
        ++group;
    });
    if (switchGroup == std::string_view::npos)
        return found;
    // A DECSET's modes are digits and ";" alone, so its groups are fields.
    const std::string_view modes = fn.parameters;
    std::size_t switchField = 0;
    for (std::size_t g = 0; g < switchGroup; ++g)
        switchField = modes.find(';', switchField) + 1;
    const std::size_t switchEnd = std::min(modes.find(';', switchField), modes.size());
    const auto sequenceOf = [final](std::string_view list) {
        std::string out;
        if (!list.empty()) {
            out = "\x1B[?";
            out += list;
            out += final;
        }
        return out;
    };
    found.length = end + 1;
    found.kind = fn.op == Mnemonic::DECSET ? ScreenSwitchKind::Enter : ScreenSwitchKind::Exit;
    found.before = sequenceOf(modes.substr(0, switchField > 0 ? switchField - 1 : 0));
    found.after = sequenceOf(switchEnd < modes.size() ? modes.substr(switchEnd + 1) : std::string_view());
    return found;
}

// One pass finds the earliest-starting switch of any kind. Every switch
// begins with ESC[?, and '?' is far rarer than ESC in busy output.
FoundSwitch findFirstSwitch(std::string_view chunk)
{
    const char* const begin = chunk.data();
    const char* const end = begin + chunk.size();
    for (const char* at = begin + std::min<std::size_t>(2, chunk.size()); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '?', std::size_t(end - at)));
        if (!at)
            break;
        if (at[-2] != kEsc || at[-1] != '[')
            continue;
        const std::size_t start = std::size_t(at - 2 - begin);
        FoundSwitch found = switchAt(chunk.substr(start));
        if (found.length != 0) {
            found.start = start;
            return found;
        }
    }
    return {};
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
    // Private modes still coming, however many (ESC[?25;1049h): one of them
    // may switch screens. Any other byte makes the sequence no DECSET or
    // DECRST as the decoder reads it, or a different one. Found by walking
    // back over digits and ";", which ordinary text ends in few of.
    std::size_t modes = text.size();
    while (modes > 0 && text.size() - modes + 3 < kLongestCarry
           && ((text[modes - 1] >= '0' && text[modes - 1] <= '9') || text[modes - 1] == ';'))
        --modes;
    if (modes >= 3 && text.substr(modes - 3, 3) == "\x1B[?")
        return text.substr(modes - 3);
    // A watched sequence holds ESC only at its start, so a tail starts at an
    // ESC among the last few bytes, and the earliest one that fits is the
    // longest. Text without ESC there costs a short look.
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

std::size_t ScreenSwitchRouter::findSwitch(std::string_view text, ScreenSwitchKind kind)
{
    for (std::size_t from = 0; from < text.size();) {
        const FoundSwitch found = findFirstSwitch(text.substr(from));
        if (found.length == 0)
            break;
        if (found.kind == kind)
            return from + found.start;
        from += found.start + found.length;
    }
    return std::string_view::npos;
}

void ScreenSwitchRouter::routeChunk(std::string_view chunk, ScreenSwitchTarget& target)
{
    while (!chunk.empty()) {
        const FoundSwitch found = findFirstSwitch(chunk);
        // A reset (ESC c) leaves the alternate screen too; the normal screen
        // then reads it. Searched only there, where output is sparse.
        const std::size_t reset = target.usesScreenBuffer() ? chunk.find("\x1B"
                                                                         "c")
                                                            : std::string_view::npos;
        if (reset != std::string_view::npos && reset < found.start) {
            if (reset > 0)
                target.feedAltScreen(chunk.substr(0, reset));
            target.screenBufferExitAltScreen();
            chunk.remove_prefix(reset);
            continue;
        }
        if (found.length == 0) {
            deliver(chunk, target);
            return;
        }
        if (found.start > 0)
            deliver(chunk.substr(0, found.start), target);
        if (!found.before.empty())
            deliver(found.before, target);
        if (found.kind == ScreenSwitchKind::Exit) {
            if (target.usesScreenBuffer())
                target.screenBufferExitAltScreen();
        } else {
            if (target.hasInlineRegion())
                target.endInlineRegion();
            if (!target.usesScreenBuffer())
                target.enterScreenBuffer();
        }
        if (!found.after.empty())
            deliver(found.after, target);
        chunk.remove_prefix(found.start + found.length);
    }
}

} // namespace vantile
