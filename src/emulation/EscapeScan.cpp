#include "emulation/EscapeScan.h"

#include "emulation/EscapeScanner.h"
#include "emulation/LineText.h"
#include "emulation/PenTransitions.h"
#include "emulation/ScreenSwitchRouter.h"
#include "emulation/SessionEscapes.h"

#include <algorithm>

namespace vantile::EscapeScan {

namespace {

// Found by its "?": coloured output has an ESC every few bytes, each of
// which a search for the whole sequence would stop at, and hardly a "?".
std::size_t findPrivateMode(std::string_view text, std::string_view sequence)
{
    constexpr std::size_t kMark = 2;
    for (std::size_t mark = text.find('?', kMark); mark != std::string_view::npos; mark = text.find('?', mark + 1)) {
        if (text.substr(mark - kMark).starts_with(sequence))
            return mark - kMark;
    }
    return std::string_view::npos;
}

} // namespace

std::size_t findFocusReportingOn(std::string_view text)
{
    static_assert(kFocusReportingOn[2] == '?');
    return findPrivateMode(text, kFocusReportingOn);
}

std::size_t findFocusReportingOff(std::string_view text)
{
    static_assert(kFocusReportingOff[2] == '?');
    return findPrivateMode(text, kFocusReportingOff);
}

bool entersAltScreen(std::string_view text)
{
    return ScreenSwitchRouter::findSwitch(text, ScreenSwitchKind::Enter) != std::string_view::npos;
}

// Found by its "]", which busy coloured output has far fewer of than ESC.
PromptMark findPromptMark(std::string_view text, std::size_t from)
{
    constexpr std::string_view kIntroducer = "\x1b]133;";
    for (std::size_t at = text.find(']', from + 1); at != std::string_view::npos; at = text.find(']', at + 1)) {
        const std::size_t start = at - 1;
        if (start < from || !text.substr(start).starts_with(kIntroducer))
            continue;
        PromptMark mark;
        mark.start = start;
        const std::size_t body = start + kIntroducer.size();
        mark.kind = body < text.size() ? text[body] : 0;
        const std::size_t terminator = text.find_first_of("\x07\x1b", body);
        if (terminator == std::string_view::npos)
            mark.end = text.size();
        else if (text[terminator] == '\x07')
            mark.end = terminator + 1;
        else if (terminator + 1 == text.size() || text[terminator + 1] == '\\')
            mark.end = std::min(terminator + 2, text.size()); // ST, or an ESC the next read tells
        else
            mark.end = terminator; // an ESC that starts the next sequence breaks the mark off
        return mark;
    }
    return {};
}

std::size_t plainSequencesEnd(std::string_view text, std::string_view finals)
{
    const std::size_t n = text.size();
    for (std::size_t at = ByteSearch::findAny(text, 0, '\x1b'); at != ByteSearch::npos;
         at = ByteSearch::findNear(text, at, '\x1b')) {
        if (at + 1 == n)
            return at;
        if (text[at + 1] != '[')
            return std::string_view::npos;
        std::uint64_t packed;
        const std::size_t k = SGR::plainParametersEnd(text, at + 2, packed);
        if (k == n)
            return at;
        if (framing::kCSIByteClasses[static_cast<unsigned char>(text[k])] != framing::kFinalByte
            || finals.find(text[k]) != std::string_view::npos)
            return std::string_view::npos;
        at = k + 1;
    }
    return n;
}

namespace {

// Where reading goes on when an ESC, CAN or SUB cuts a control sequence
// short, as the region reads it (an ESC begins the next sequence); npos
// when nothing does.
std::size_t resumeAfterCancel(std::string_view text, const EscapeToken& token)
{
    // One still open may be cut short already: what follows cannot mend it.
    if (token.kind != EscapeToken::Kind::CSI || (token.valid && token.complete))
        return std::string_view::npos;
    const std::size_t cancel = text.find_first_of("\x1b\x18\x1a", token.begin + 2);
    if (cancel >= token.end)
        return std::string_view::npos;
    return text[cancel] == '\x1b' ? cancel : cancel + 1;
}

} // namespace

std::size_t unfinishedSequenceStart(std::string_view text)
{
    // Coloured output is framed in one look at each sequence; any other
    // sequence is read by the scanner.
    if (const std::size_t end = plainSequencesEnd(text, {}); end != std::string_view::npos)
        return end;
    EscapeScanner scanner(text, {});
    EscapeToken token;
    EscapeToken last;
    while (scanner.next(token)) {
        if (const std::size_t resume = resumeAfterCancel(text, token); resume != std::string_view::npos) {
            scanner.seek(resume);
            last = EscapeToken();
            continue;
        }
        last = token;
    }
    if (last.kind != EscapeToken::Kind::Text && !last.complete && last.end == text.size())
        return last.begin;
    return text.size();
}

namespace {

// Where the sequence `unfinished` begins ends in `unfinished` + `text`, as
// the region reads it; npos while it may go on past the text.
std::size_t joinedSequenceEnd(std::string_view unfinished, std::string_view text)
{
    std::string joined;
    joined.reserve(unfinished.size() + text.size());
    joined.append(unfinished).append(text);
    EscapeScanner scanner(joined, {});
    EscapeToken token;
    if (unfinished.empty() || !scanner.next(token) || token.kind == EscapeToken::Kind::Text)
        return 0;
    const std::size_t resume = resumeAfterCancel(joined, token);
    const std::size_t end = resume != std::string_view::npos ? resume : token.end;
    // An ESC that ends the text may begin a string's terminator.
    const bool openString
        = token.kind == EscapeToken::Kind::String && !token.complete && end + 1 == joined.size() && joined[end] == '\x1b';
    if (openString || (!token.complete && end == joined.size()))
        return std::string_view::npos;
    return end;
}

} // namespace

std::size_t sequenceRestEnd(std::string_view unfinished, std::string_view text)
{
    const std::size_t end = joinedSequenceEnd(unfinished, text);
    if (end == std::string_view::npos)
        return text.size();
    return end > unfinished.size() ? end - unfinished.size() : 0;
}

std::size_t carriedSequenceLength(std::string_view unfinished, std::string_view text)
{
    return std::min(joinedSequenceEnd(unfinished, text), unfinished.size());
}

std::size_t unfinishedSequenceTail(std::string_view text)
{
    constexpr std::size_t kMaxHeld = 32;
    const std::size_t from = text.size() > kMaxHeld ? text.size() - kMaxHeld : 0;
    const std::size_t esc = text.rfind('\x1b');
    if (esc == std::string_view::npos || esc < from)
        return 0;
    std::string_view tail = text.substr(esc + 1);
    if (tail.empty())
        return text.size() - esc;
    if (tail.front() != '[')
        return 0;
    tail.remove_prefix(1);
    if (!tail.empty() && (tail.front() == '?' || tail.front() == '>'))
        tail.remove_prefix(1);
    for (const char c : tail)
        if (!((c >= '0' && c <= '9') || c == ';'))
            return 0;
    return text.size() - esc;
}

bool mayHoldQuery(std::string_view text)
{
    return text.find("6n") != std::string_view::npos || text.find("5n") != std::string_view::npos
        || text.find("[c") != std::string_view::npos || text.find("[0c") != std::string_view::npos
        || text.find("\x1b]1") != std::string_view::npos || text.find("\x1b]4;") != std::string_view::npos
        || text.find("?\x07") != std::string_view::npos || text.find("?\x1b\\") != std::string_view::npos;
}

bool mayHoldPrivateMode(std::string_view text)
{
    return text.find("\x1b[?") != std::string_view::npos;
}

std::string trimmingAtSequenceBoundary(std::string_view text, std::size_t limit)
{
    std::string kept = LineText::keepTail(text, limit);
    if (kept.size() == text.size())
        return kept;
    // Start at a sequence rather than inside one, when that costs little.
    constexpr std::size_t kLookAhead = 256;
    std::size_t position = 0; // in characters
    for (std::size_t i = 0; i < kept.size() && position <= kLookAhead; ++i) {
        const auto byte = static_cast<unsigned char>(kept[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte is not a character of its own
        if (byte == 0x1b) {
            if (position >= 1)
                kept.erase(0, i);
            break;
        }
        ++position;
    }
    return kept;
}

std::vector<std::string_view> splitReplies(std::string_view replies)
{
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    while (begin < replies.size()) {
        std::size_t end = replies.find('\x1b', begin + 1);
        while (end != std::string_view::npos && end + 1 < replies.size() && replies[end + 1] == '\\')
            end = replies.find('\x1b', end + 2);
        if (end == std::string_view::npos)
            end = replies.size();
        out.push_back(replies.substr(begin, end - begin));
        begin = end;
    }
    return out;
}

std::vector<Query> findQueries(std::string_view whole, std::size_t carried,
                               const std::function<TerminalColors()>& colors)
{
    std::vector<Query> queries;
    // Most output holds only plain sequences that ask nothing (colours,
    // cursor moves): a quick look says so without the scanner.
    if (SGR::holdsOnlyPlainSequences(whole, "nc"))
        return queries;
    EscapeScanner scanner(whole, {});
    EscapeToken token;
    while (scanner.next(token)) {
        if (!token.complete || token.end <= carried)
            continue;
        if (token.kind == EscapeToken::Kind::String && token.introducer == ']') {
            const std::size_t end = token.end - (token.final == '\\' ? 2 : 1);
            const std::string_view content = whole.substr(token.begin + 2, end - token.begin - 2);
            if (ColorQuery::mayBeQuery(content))
                if (std::string reply = ColorQuery::replies(content, token.final == '\x07', colors()); !reply.empty())
                    queries.push_back({token.end - carried, std::move(reply)});
            continue;
        }
        if (token.kind != EscapeToken::Kind::CSI || !token.valid)
            continue;
        if (token.final == 'n' && token.parameters == "6")
            queries.push_back({token.end - carried, {}});
        else if (token.final == 'n' && token.parameters == "5")
            queries.push_back({token.end - carried, "\x1b[0n"});
        else if (token.final == 'c' && (token.parameters.empty() || token.parameters == "0"))
            queries.push_back({token.end - carried, std::string(SessionEscapes::kPrimaryDeviceAttributes)});
    }
    return queries;
}

std::string positionReport(int row, int col)
{
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R";
}

} // namespace vantile::EscapeScan
