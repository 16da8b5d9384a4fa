#include "emulation/NormalScreenModel.h"

#include "emulation/ByteSearch.h"
#include "emulation/ControlFunction.h"
#include "emulation/EscapeScanner.h"
#include "emulation/LineText.h"
#include "emulation/PenTransitions.h"
#include "emulation/SGR.h"
#include "emulation/SessionEscapes.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantile {

namespace {

constexpr char kEsc = 0x1B;
constexpr int kMaxPosition = 9999;

// A decimal parameter; empty reads as `empty`, anything else as nothing.
std::optional<int> number(std::string_view text, int empty)
{
    if (text.empty())
        return empty;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), 100000);
    }
    return value;
}

// The fields of "a;b;c", empty ones included.
template <typename Visit> void forEachField(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t semicolon = text.find(';', start);
        visit(text.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start));
        if (semicolon == std::string_view::npos)
            return;
        start = semicolon + 1;
    }
}

// The segment without the CRs at its end, when it holds no other CR, ESC or
// TAB; else the segment.
std::string_view withoutTrailingReturns(std::string_view segment)
{
    std::size_t end = segment.size();
    while (end > 0 && segment[end - 1] == '\r')
        --end;
    if (end == segment.size() || ByteSearch::findAny(segment.substr(0, end), 0, '\r', kEsc, '\t') != ByteSearch::npos)
        return segment;
    return segment.substr(0, end);
}

// At least as many columns as the editor gives text without TAB or CR: a
// byte each for ASCII, a character's width for the rest (marks and joined
// emoji take less there, never more).
std::size_t columnsAtMost(std::string_view text)
{
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++columns;
            ++at;
            continue;
        }
        // Box drawing and block elements (U+2500 to U+259F), a progress
        // bar's cells, take one column each: counted without decoding.
        if (text[at] == '\xE2' && at + 2 < text.size() && (static_cast<unsigned char>(text[at + 2]) & 0xC0) == 0x80) {
            const auto b1 = static_cast<unsigned char>(text[at + 1]);
            if (b1 == 0x94 || b1 == 0x95 || (b1 == 0x96 && static_cast<unsigned char>(text[at + 2]) <= 0x9F)) {
                ++columns;
                at += 3;
                continue;
            }
        }
        const auto decoded = Unicode::decodeUtf8(text, at);
        const int scalarColumns = decoded.scalar < 0x300 ? 1 : Unicode::displayWidth(decoded.scalar);
        columns += scalarColumns >= 0 && scalarColumns <= 2 ? std::size_t(scalarColumns) : 2;
        at += decoded.length;
    }
    return columns;
}

// At least as many columns as columnsAtMost() gives, from the bytes alone,
// for the valid UTF-8 the decoder hands on: a character of two bytes takes
// at most one column, one of three or four at most two.
std::size_t columnsAtMostByBytes(std::string_view text)
{
    std::size_t high = 0;
    for (const char c : text)
        high += static_cast<unsigned char>(c) >> 7;
    return text.size() - high + (2 * high + 2) / 3;
}

// columnsAtMost() when it matters: a count the bytes alone keep within
// `limit` is enough to tell.
std::size_t columnsAtMostPast(std::string_view text, std::size_t limit)
{
    const std::size_t quick = columnsAtMostByBytes(text);
    return quick <= limit ? quick : columnsAtMost(text);
}

// Whether text holds a prepended mark. Only lead bytes other than E2 are
// decoded, sixteen bytes looked at in one step: U+2000 to U+2FFF
// (punctuation, arrows, box drawing, the blocks of progress bars) holds none.
bool hasPrependedMark(std::string_view text)
{
    const auto decodeFrom = [&](std::size_t at, std::size_t end) {
        for (; at < end; ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte >= 0xC0 && byte != 0xE2 && Unicode::isPrependedMark(Unicode::decodeUtf8(text, at).scalar))
                return true;
        }
        return false;
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i leadBits = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i blocks = _mm_set1_epi8(static_cast<char>(0xE2));
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i leads = _mm_cmpeq_epi8(_mm_and_si128(chunk, leadBits), leadBits);
        if (_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(chunk, blocks), leads)) != 0 && decodeFrom(at, at + 16))
            return true;
    }
#endif
    return decodeFrom(at, text.size());
}

// Whether every TAB of a line surely starts before a row's last column and
// no mark follows one: the editor keeps those TABs as they came. A TAB in
// the last column, or after a full row, moves nothing and the editor keeps
// none; a mark after a TAB lands on the blank before the cursor. Columns are
// counted high, a byte each: no character takes more columns than bytes,
// and a sequence takes none.
bool tabsLandAsTheyCame(std::string_view text, std::size_t width)
{
    std::size_t column = 0;
    std::size_t from = 0;
    for (std::size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', from)) {
        column += tab - from;
        if (column + 1 >= width)
            return false;
        from = tab + 1;
        if (from < text.size() && static_cast<unsigned char>(text[from]) >= 0x80
            && Unicode::displayWidth(Unicode::decodeUtf8(text, from).scalar) == 0)
            return false;
        column = (column / 8 + 1) * 8;
    }
    return true;
}

int clampPosition(int value)
{
    return std::clamp(value, 1, kMaxPosition);
}

// The title, directory and shell-integration marks of one OSC's content.
// Content without ";" is a code alone: the colour resets that `reset` and
// editors send are never a title.
template <typename Event> void handleOSCContent(std::string_view content, const std::string& localHostName, Event event)
{
    using Kind = LiveLineEvent::Kind;
    const std::size_t semicolon = content.find(';');
    const std::string_view code = content.substr(0, semicolon);
    const std::string_view payload = semicolon == std::string_view::npos ? std::string_view()
                                                                         : content.substr(semicolon + 1);
    if (code == "0" || code == "1" || code == "2" || (code.empty() && semicolon != std::string_view::npos)) {
        if (!payload.empty())
            event(Kind::Title, SessionEscapes::sanitizedTitle(payload));
    } else if (code == "7") {
        if (auto directory = SessionEscapes::directoryFromFileURL(payload, localHostName))
            event(Kind::WorkingDirectory, std::move(*directory));
    } else if (code == "133") {
        const std::string_view mark = payload.substr(0, payload.find(';'));
        if (mark == "A")
            event(Kind::PromptStart, std::string());
        else if (mark == "B")
            event(Kind::InputStart, std::string());
        else if (mark == "C")
            event(Kind::CommandStart, std::string());
        else if (mark.starts_with('D'))
            event(Kind::CommandEnd, std::string());
    }
}

enum class SavedCursorOp : std::uint8_t { none, save, restore };

// DECSC and DECRC, and the SCO forms CSI s and CSI u without parameters
// (what xterm takes them for while left and right margins are off).
SavedCursorOp savedCursorOp(const EscapeToken& token)
{
    if (!token.complete)
        return SavedCursorOp::none;
    if (token.kind == EscapeToken::Kind::Escape) {
        const EscapeFunction op = ControlFunction::decodeEscape(token.intermediates, token.final);
        return op == EscapeFunction::DECSC ? SavedCursorOp::save
            : op == EscapeFunction::DECRC  ? SavedCursorOp::restore
                                           : SavedCursorOp::none;
    }
    if (token.kind != EscapeToken::Kind::CSI || !token.valid || token.privateMarker != 0 || !token.intermediates.empty()
        || !token.parameters.empty())
        return SavedCursorOp::none;
    return token.final == 's' ? SavedCursorOp::save : token.final == 'u' ? SavedCursorOp::restore : SavedCursorOp::none;
}

} // namespace

void NormalScreenModel::setRows(std::uint16_t rows)
{
    m_rows = rows;
}

void NormalScreenModel::setColumns(std::uint16_t columns)
{
    m_columns = columns;
}

void NormalScreenModel::resize(std::uint16_t rows, std::uint16_t columns)
{
    setRows(rows);
    setColumns(columns);
    if (m_editorPending)
        return; // no line yet: the next one starts at the new size
    m_editor.setWidth(std::max<int>(m_columns, 1));
    m_editor.setRows(m_rows);
}

void NormalScreenModel::process(std::string_view text, std::vector<std::string>& completed)
{
    std::vector<LiveLineEvent> events;
    process(text, completed, events);
}

void NormalScreenModel::process(std::string_view text, std::vector<std::string>& completed,
                                std::vector<LiveLineEvent>& events)
{
    LineBatch batch;
    process(text, batch, events);
    completed.reserve(completed.size() + batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
        completed.emplace_back(batch[i]);
}

void NormalScreenModel::process(std::string_view chunk, LineBatch& completed, std::vector<LiveLineEvent>& events)
{
    // The body of a sequence let go for its length is no text.
    if (m_discarded.active()) {
        chunk.remove_prefix(m_discarded.skip(chunk));
        if (chunk.empty())
            return;
    }
    // What an earlier read left unfinished goes in front of this one.
    std::string_view text = chunk;
    if (!m_held.empty()) {
        m_input.swap(m_held);
        m_held.clear();
        m_input.append(chunk);
        text = m_input;
    }
    m_firstCompleted = completed.size();

    // Every byte goes through the live line in order, whatever the reads:
    // a line is the live line as it stands at its terminator.
    std::size_t lineStart = 0;
    std::size_t from = 0;
    // A lone CR only returns the cursor to the first column: once one is
    // found, the line's end is searched for past every other (a progress
    // bar has dozens a line). A CR as the last byte may be half of a CR LF.
    while (from < text.size()) {
        const std::size_t first = ByteSearch::findAny(text, from, '\r', '\n');
        if (first == ByteSearch::npos)
            break;
        std::size_t lf = first;
        if (text[first] == '\r') {
            lf = ByteSearch::findAny(text, first + 1, '\n');
            if (lf == ByteSearch::npos) {
                if (first + 1 < text.size())
                    m_cursorColumn = 1;
                break;
            }
        }
        const bool crlf = lf > from && text[lf - 1] == '\r';
        const std::size_t end = crlf ? lf - 1 : lf;
        if (first < end)
            m_cursorColumn = 1; // a lone CR before the terminator
        const std::string_view segment = text.substr(lineStart, end - lineStart);
        // A bare LF (a program that turned off LF to CR LF) moves down and
        // keeps the column: the editor, which knows it, lays the line out.
        const bool keepsColumn = !crlf && !(m_editorFresh && segment.empty());
        const std::size_t linesBefore = completed.size();
        const bool committed = commitLine(segment, completed, events, keepsColumn);
        if (m_stopAt)
            break;
        lineStart = from = lf + 1;
        if (!committed)
            continue;
        if (keepsColumn)
            startBelow(m_editor.cursorColumn());
        // Rows are counted only until the screen is full, which a flood
        // reaches within a screenful of lines.
        if (m_rows == 0)
            m_cursorRow = 1;
        else if (m_cursorRow < m_rows) {
            std::size_t rows = m_cursorRow;
            for (std::size_t i = linesBefore; i < completed.size(); ++i)
                rows += LineText::rowCount(completed[i], std::max<int>(m_columns, 1));
            m_cursorRow = std::uint16_t(std::min<std::size_t>(rows, m_rows));
        }
        if (crlf)
            m_cursorColumn = 1;
    }
    if (m_stopAt) {
        finishAtInPlace(text, completed);
        return;
    }

    std::string_view rest = text.substr(lineStart);
    const std::size_t tail = unfinishedTail(rest);
    // A longer unfinished sequence is let go, up to its terminator in a
    // later read.
    std::string held;
    if (tail < rest.size() && rest.size() - tail <= kMaxHeldBytes)
        held.assign(rest.substr(tail));
    else if (tail < rest.size()) {
        const std::string_view unfinished = rest.substr(tail);
        m_discarded.begin(unfinished);
        // A CR the read ended on ends the string as a CR LF would whole:
        // the CR waits for its LF.
        if (m_discarded.active() && unfinished.size() > 2) {
            const std::size_t skipped = 2 + m_discarded.skip(unfinished.substr(2));
            if (skipped < unfinished.size())
                held.assign(unfinished.substr(skipped));
        }
    }
    const bool cutBeforeEscape = tail < rest.size() && rest[tail] == kEsc;
    rest = rest.substr(0, tail);
    if (!rest.empty())
        processLiveText(rest, completed, events, cutBeforeEscape);
    if (m_stopAt) {
        m_discarded.reset();
        finishAtInPlace(text, completed);
        return;
    }
    m_held = std::move(held);
    if (completed.size() > m_firstCompleted) {
        m_lastCompleted.assign(completed.back());
        m_lastCompletedSource.reset();
    }
    readyEditor();
    m_editor.updateRendering(m_live);

    // Only a line of many styled cells gets here (the editor bounds its
    // cells): its oldest rows go, as a screen scrolls them off, and the
    // rest stays in the editor, so no byte is handled twice.
    if (m_live.size() > kMaxLiveLineBytes && !m_editor.boundRendering(m_live, kMaxLiveLineBytes)) {
        // One row alone is over the bound: start again from its newest bytes.
        std::string kept = LineText::keepTail(m_live, kMaxLiveLineBytes);
        resetEditor();
        m_editor.feed(kept);
        m_editor.updateRendering(m_live);
        if (m_live.size() > kMaxLiveLineBytes)
            m_live = LineText::keepTail(m_live, kMaxLiveLineBytes);
    }
    m_input.clear();
}

// What is left of the text from the in-place sequence on, bytes held back
// for the next read included, is the caller's now.
void NormalScreenModel::finishAtInPlace(std::string_view text, const LineBatch& completed)
{
    m_inPlaceRest.assign(text.substr(std::size_t(m_stopAt - text.data())));
    m_stopAt = nullptr;
    m_held.clear();
    if (completed.size() > m_firstCompleted) {
        m_lastCompleted.assign(completed.back());
        m_lastCompletedSource.reset();
    }
    readyEditor();
    m_editor.updateRendering(m_live);
    m_input.clear();
}

void NormalScreenModel::setLastCompletedSource(const SGRStyle& pen, std::string line, std::size_t index)
{
    m_lastCompletedSource = LastCompletedSource{pen, std::move(line), index};
}

const std::string& NormalScreenModel::lastCompletedLine()
{
    if (!m_lastCompletedSource)
        return m_lastCompleted;
    // Read as this model would have read it: the first line goes on from
    // where the region left the cursor, a later one after another line.
    const LastCompletedSource source = *std::exchange(m_lastCompletedSource, std::nullopt);
    NormalScreenModel model;
    model.setColumns(m_columns);
    model.setRows(m_rows);
    model.continueLine({}, 0, source.pen, m_rows);
    std::vector<std::string> completed;
    model.process(source.index == 0 ? source.line : "\r\n" + source.line, completed);
    if (!completed.empty())
        m_lastCompleted = std::move(completed.back());
    return m_lastCompleted;
}

std::string NormalScreenModel::takeInPlaceRest()
{
    return std::exchange(m_inPlaceRest, {});
}

// After a bare LF the next line starts in the column the cursor kept.
void NormalScreenModel::startBelow(int column)
{
    m_cursorColumn = 1;
    if (column <= 0)
        return;
    readyEditor();
    m_editor.feed("\x1b[" + std::to_string(column + 1) + "G");
    m_editorFresh = false;
}

// A line ends: the live line with `segment`, the rest of it, applied.
// `viaEditor`: the editor lays it out even when it is plain, so that its
// cursor is where the line leaves it.
bool NormalScreenModel::commitLine(std::string_view segment, LineBatch& completed, std::vector<LiveLineEvent>& events,
                                   bool viaEditor)
{
    // The line is written straight into the batch.
    std::string folded;
    std::string_view body;
    bool prefixed = false;
    // From the default pen the line is itself, with no pen put in front:
    // the check reads the pen it leaves as it frames the line's sequences.
    const bool fromDefault = m_pen.isDefault();
    SGRStyle endPen;
    bool endPenRead = false;
    bool hasCR = false;
    bool framed = false;
    int belowLine = 0;
    // A line short enough to keep whole also keeps its pieces, which spare
    // the commit framing it again.
    LineBatch* pieces = fromDefault && segment.size() <= kMaxCommittedLineBytes ? &completed : nullptr;
    // A program writing CR LF through the terminal's own LF to CR LF ends
    // its lines with a CR before the CR LF: it only returns the cursor, and
    // the line ends there. Text of no other CR, ESC or TAB is then shown as
    // it came, with no fold to measure its clusters.
    const std::string_view plain = m_editorFresh ? withoutTrailingReturns(segment) : segment;
    if (m_editorFresh && !viaEditor
        && isPlainLine(plain, std::max<std::size_t>(m_columns, 1), fromDefault ? &endPen : nullptr, pieces, hasCR,
                       framed)) {
        segment = plain;
        // Most lines arrive whole with nothing to edit: text and colours,
        // perhaps a progress bar's CRs, which the fold resolves as the
        // editor would.
        m_prefix.clear();
        if (!fromDefault)
            m_pen.appendSerialization(m_prefix);
        body = segment;
        if (hasCR) {
            m_cursorColumn = 1;
            folded = LineText::resolveCarriageReturns(segment, m_pen);
            body = folded;
        } else {
            endPenRead = fromDefault;
        }
        // A line that came with the pen already in front needs no second
        // copy: a cut line would lose as many characters.
        prefixed = !m_prefix.empty() && !body.starts_with(m_prefix);
        endPenRead = endPenRead && !prefixed;
    } else {
        processLiveText(segment, completed, events, false);
        if (m_stopAt)
            return false; // the line goes on in place, uncommitted
        // A line feed on a row above the line's last (an editor that moved
        // up into the line it wrapped) moves down inside the line.
        const int cells = int(m_editor.cellCount());
        if (cells > 0 && m_editor.cursorRow() < (cells - 1) / std::max<int>(m_columns, 1)) {
            std::string down = viaEditor ? "\x1b[B" : "\r\x1b[B";
            feedEditor(down);
            return false;
        }
        folded = m_editor.renderedLine();
        body = folded;
        // Rows erased at the end of a wrapped line stay on the screen down
        // to the cursor's: they follow the line as empty ones.
        belowLine = m_editor.cursorRow() - (cells > 0 ? (cells - 1) / std::max<int>(m_columns, 1) : 0);
    }
    std::string& out = completed.openLine();
    const std::size_t start = completed.openLineStart();
    if (prefixed)
        out.append(m_prefix);
    out.append(body);
    // Either way the line starts from the default pen (the carried one is in
    // front of it, or each cell says its own): the pen it leaves is read
    // from there.
    std::string_view line = std::string_view(out).substr(start);
    if (line.size() > kMaxCommittedLineBytes) {
        // Sequences let go for their length take no part, in the pen nor in
        // the room the bound leaves the text.
        std::string kept = LineText::droppingLongSequences(line, kMaxSequenceBytes);
        if (kept.size() != line.size()) {
            out.resize(start);
            out.append(kept);
            line = std::string_view(out).substr(start);
            endPenRead = false;
        }
    }
    if (endPenRead) {
        m_pen = endPen;
    } else {
        m_pen = SGRStyle();
        LineText::scanStyle(line, m_pen);
    }
    if (line.size() > kMaxCommittedLineBytes) {
        std::string cut = LineText::truncateLine(line, kMaxCommittedLineBytes);
        out.resize(start);
        out.append(cut);
    }
    // The pieces hold when the line is its segment as read from the
    // default pen.
    if (endPenRead && framed)
        completed.closeLineWithPieces();
    else
        completed.closeLine();
    // Each starts, as any line, with the pen before it.
    for (; belowLine > 0; --belowLine) {
        std::string& empty = completed.openLine();
        if (!m_pen.isDefault())
            m_pen.appendSerialization(empty);
        completed.closeLine();
    }
    // The next line starts the editor again with the pen this one left,
    // only when it needs the editor.
    m_editorPending = true;
    m_editorFresh = true;
    return true;
}

// Text, TAB, SGR sequences and CRs without TAB: what the fast commit and
// the fold show exactly as the editor would. The fold returns a CR to the
// start of the line, a terminal to the start of the row: only lines whose
// stretches between CRs fit in a row (a character takes at most as many
// columns as bytes) are folded.
bool NormalScreenModel::isPlainLine(std::string_view segment, std::size_t width, SGRStyle* pen, LineBatch* pieces,
                                    bool& hasCR, bool& framed)
{
    const ByteSearch::LineBytes bytes = ByteSearch::lineBytes(segment);
    hasCR = bytes.cr;
    framed = false;
    if (bytes.otherControls)
        return false;
    // A folded line's pen is read from the fold.
    if (hasCR)
        pen = nullptr;
    if (!pen)
        pieces = nullptr;
    const auto addPiece = [&](std::size_t begin, std::size_t end) {
        if (pieces)
            pieces->addPiece(std::uint32_t(begin), std::uint32_t(end), *pen);
    };
    // Most lines are ASCII, which has none of what the searches below look for.
    const bool ascii = !bytes.nonAscii;
    // C1 controls (U+0080 to U+009F, lead byte C2) are dropped by the editor.
    for (std::size_t at = ascii ? std::string_view::npos : segment.find('\xC2'); at != std::string_view::npos;
         at = segment.find('\xC2', at + 1)) {
        if (at + 1 < segment.size() && static_cast<unsigned char>(segment[at + 1]) < 0xA0)
            return false;
    }
    if (bytes.tab && (hasCR || !tabsLandAsTheyCame(segment, width)))
        return false;
    // A prepended mark and the character it holds on to are one cluster that
    // the fold would measure by the mark, which takes no column, losing the
    // character under the next CR: the editor lays such lines out.
    if (hasCR && !ascii && hasPrependedMark(segment))
        return false;
    // A wide character that would start in a row's last column goes to the
    // next row, leaving a blank there: such a line is laid out by the editor.
    // A line that surely fits in a row wraps nowhere (its sequences' bytes
    // are counted as columns too, which only counts high).
    // A TAB can take many columns for its one byte. Before a CR text must
    // fit in a row (below); after the last one it may run past the row.
    const std::string_view lastStretch = hasCR ? segment.substr(segment.rfind('\r') + 1) : segment;
    const bool mayWrapWide = !ascii
        && (bytes.tab || (lastStretch.size() > width && columnsAtMostPast(lastStretch, width) > width));
    std::size_t column = 0;
    const auto wrapsWide = [&](std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            const auto decoded = Unicode::decodeUtf8(text, at);
            at += decoded.length;
            if (decoded.scalar == '\r') {
                column = 0;
                continue;
            }
            if (decoded.scalar == '\t') {
                // To the next multiple of 8, held in the row's last column;
                // nothing with a wrap pending.
                const std::size_t cell = column % width;
                if (cell != 0 || column == 0)
                    column += std::min((cell / 8 + 1) * 8, width - 1) - cell;
                continue;
            }
            const int columns = Unicode::displayWidth(decoded.scalar);
            if (columns == 2 && width >= 2 && column % width == width - 1)
                return true;
            column += std::size_t(columns);
        }
        return false;
    };
    // Columns since the last CR, counted high; a CR after more than a row's
    // worth would go back to the start of a later row.
    std::size_t sinceCR = 0;
    // At most as many columns as bytes; past a row's worth of bytes each
    // character's width (a bar of block characters takes three bytes a
    // column), never less than the editor gives it.
    const auto stretchColumns = [&](std::string_view piece) {
        if (ascii || sinceCR + piece.size() <= width)
            return piece.size();
        return columnsAtMostPast(piece, width - std::min(width, sinceCR));
    };
    const auto textFits = [&](std::string_view text) {
        if (!hasCR)
            return true;
        for (std::size_t at = 0;;) {
            const std::size_t cr = text.find('\r', at);
            if (cr == std::string_view::npos) {
                sinceCR += stretchColumns(text.substr(at));
                return true;
            }
            if (sinceCR + stretchColumns(text.substr(at, cr - at)) > width)
                return false;
            sinceCR = 0;
            at = cr + 1;
        }
    };
    // A line without sequences is quicker styled from its bytes than
    // pieced: it takes no pieces.
    if (!bytes.escape)
        return textFits(segment) && !(mayWrapWide && wrapsWide(segment));
    // Text and colour sequences alone, ending in the default pen (or with
    // no pen asked for), need no sequence by sequence framing: told a block
    // at a time, such a line goes without pieces, which the commit frames
    // from its bytes only for the lines it keeps (a flood's are mostly
    // dropped at once).
    if (ascii && !hasCR) {
        bool lastIsReset = false;
        if (ByteSearch::onlyPlainSGRs(segment, lastIsReset) && (!pen || lastIsReset))
            return true; // `pen` is the default it came in as
    }
    framed = pieces != nullptr;
    // Framed as the scanner frames it, a text run up to each ESC: a control
    // sequence of plain parameters (nearly every sequence of coloured
    // output) in one look at its bytes, any other sequence by the scanner.
    const std::size_t n = segment.size();
    const auto classOf = [&](std::size_t k) {
        return framing::kCSIByteClasses[static_cast<unsigned char>(segment[k])];
    };
    SGR::ParameterList parameters;
    thread_local SGR::PenTransitions transitions;
    bool afterSGR = false;
    for (std::size_t at = 0; at < n;) {
        const std::size_t escape = ByteSearch::findNear(segment, at, kEsc);
        const std::size_t textEnd = escape == ByteSearch::npos ? n : escape;
        if (textEnd > at) {
            const std::string_view text = segment.substr(at, textEnd - at);
            if ((hasCR && !textFits(text)) || (mayWrapWide && wrapsWide(text)))
                return false;
            // A mark or joiner right after a colour change belongs to the
            // character before it, in that character's colours.
            if (afterSGR && static_cast<unsigned char>(text[0]) >= 0x80
                && Unicode::displayWidth(Unicode::decodeUtf8(text, 0).scalar) == 0)
                return false;
            afterSGR = false;
            addPiece(at, textEnd);
        }
        if (escape == ByteSearch::npos)
            break;
        afterSGR = true;
        if (escape + 1 < n && segment[escape + 1] == '[') {
            std::uint64_t packed;
            const std::size_t k = SGR::plainParametersEnd(segment, escape + 2, packed);
            if (k < n && classOf(k) == framing::kFinalByte) {
                if (segment[k] != 'm')
                    return false;
                if (pen)
                    transitions.apply(*pen, segment.substr(escape + 2, k - escape - 2), packed, parameters);
                at = k + 1;
                continue;
            }
        }
        EscapeScanner scanner(segment, {});
        scanner.seek(escape);
        EscapeToken token;
        scanner.next(token);
        if (!token.isSGR())
            return false;
        if (pen)
            SGR::applyToPen(*pen, token.parameters, parameters);
        at = token.end;
    }
    return true;
}

void NormalScreenModel::readyEditor()
{
    if (!m_editorPending)
        return;
    resetEditor();
    m_prefix.clear();
    m_pen.appendSerialization(m_prefix);
    if (!m_prefix.empty())
        m_editor.feed(m_prefix);
    m_editorFresh = true;
}

void NormalScreenModel::resetEditor()
{
    m_editorPending = false;
    m_editorFresh = false;
    m_editor = PendingLineEditor();
    m_editor.setWidth(std::max<int>(m_columns, 1));
    m_editor.setRows(m_rows);
    m_live.clear();
}

// Where the unfinished part at the end of a read begins: a CR that may be
// half of a CR LF, or an escape sequence cut by the end of the read.
std::size_t NormalScreenModel::unfinishedTail(std::string_view text) const
{
    // A CR at the end may be the first half of a CR LF; a sequence cut by it
    // waits too.
    while (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return cutSequenceStart(text);
}

void NormalScreenModel::feedEditor(std::string& pending)
{
    if (pending.empty())
        return;
    m_editor.setWidth(std::max<int>(m_columns, 1));
    m_editor.setRows(m_rows);
    m_editor.feed(pending);
    pending.clear();
}

int NormalScreenModel::screenRow(int row) const
{
    // A row past the screen's last is its last.
    return m_rows > 0 ? std::min(clampPosition(row), int(m_rows)) : clampPosition(row);
}

std::pair<int, int> NormalScreenModel::screenCursor() const
{
    // The live line starts at the bookkept position; its own cursor adds
    // to it, held inside the terminal whatever the output did.
    int row = int(m_cursorRow) + m_editor.cursorRow();
    int column = int(m_cursorColumn) + m_editor.cursorColumn();
    if (m_rows > 0)
        row = std::min(row, int(m_rows));
    if (m_columns > 0)
        column = std::min(column, int(m_columns));
    return {std::max(row, 1) - 1, std::max(column, 1) - 1};
}

void NormalScreenModel::saveCursor()
{
    const auto [row, column] = screenCursor();
    SavedCursor saved{row, column, {}};
    LineText::scanStyle(m_editor.style(), saved.pen);
    m_savedCursor = saved;
}

bool NormalScreenModel::restoresOnLiveRow() const
{
    // Nothing saved restores to the home: the first row.
    return screenCursor().first == (m_savedCursor ? m_savedCursor->row : 0);
}

void NormalScreenModel::restoreOnLiveRow(std::string& pending) const
{
    const SavedCursor saved = m_savedCursor.value_or(SavedCursor{});
    // The editor holds one line: it takes the column, and the pen whole.
    pending += "\x1b[" + std::to_string(saved.col + 1) + "G\x1b[0m";
    saved.pen.appendSerialization(pending);
}

std::string NormalScreenModel::positionReply() const
{
    const auto [row, column] = screenCursor();
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
}

// One ordered pass over the new live text: the session's sequences are taken
// out and reported in the order they came, position sequences update the
// bookkeeping, and everything else goes on to the editor, which is fed up
// to each position query so that the reply counts what came before it.
void NormalScreenModel::processLiveText(std::string_view text, const LineBatch& completed,
                                        std::vector<LiveLineEvent>& events, bool cutBeforeEscape)
{
    using Kind = LiveLineEvent::Kind;
    readyEditor();
    m_editorFresh = false;
    // Events say how many of this read's lines came before them.
    const int line = int(completed.size() - m_firstCompleted);
    const auto event = [&](Kind kind, int number, bool on, std::string detail) {
        events.push_back({kind, number, on, std::move(detail), line});
    };
    if (text.find(kEsc) == std::string_view::npos) {
        m_editor.setWidth(std::max<int>(m_columns, 1));
        m_editor.setRows(m_rows);
        m_editor.feed(text);
        return;
    }
    std::string& pending = m_forEditor;
    pending.clear();
    EscapeScanner scanner(text, {});
    EscapeToken token;
    while (scanner.next(token)) {
        const std::string_view bytes = text.substr(token.begin, token.end - token.begin);
        if (m_detectsInPlace && redrawsInPlace(token, pending)) {
            feedEditor(pending);
            m_stopAt = text.data() + token.begin;
            return;
        }
        if (const SavedCursorOp op = savedCursorOp(token); op != SavedCursorOp::none) {
            feedEditor(pending);
            if (op == SavedCursorOp::save)
                saveCursor();
            else if (restoresOnLiveRow()) {
                restoreOnLiveRow(pending);
                m_cursorColumn = 1;
            }
            continue;
        }
        if (token.kind == EscapeToken::Kind::Escape && token.complete
            && ControlFunction::decodeEscape(token.intermediates, token.final) == EscapeFunction::RIS) {
            event(Kind::Reset, 0, false, {});
            m_savedCursor.reset();
            // The screen is erased: what the line held goes.
            pending.clear();
            resetEditor();
            continue;
        }
        if (token.kind == EscapeToken::Kind::CSI && token.complete && token.valid) {
            const std::string_view params = token.parameters.substr(
                0, token.parameters.size() - token.intermediates.size());
            if (token.privateMarker == '?' && (token.final == 'h' || token.final == 'l')
                && token.intermediates.empty()) {
                // Decoded as the screens decode it: a stray byte among the
                // modes ("?1049;.5h") or a sub-parameter sets none of them.
                const ControlFunction fn = ControlFunction::decode(params, {}, token.final, false);
                if (fn.op != Mnemonic::DECSET && fn.op != Mnemonic::DECRST)
                    continue;
                const bool on = fn.op == Mnemonic::DECSET;
                fn.forEachParameter([&](std::optional<int> mode) {
                    if (!mode)
                        return;
                    switch (*mode) {
                    case 1: event(Kind::ApplicationCursorKeys, 1, on, {}); break;
                    case 25: event(Kind::CursorVisible, 25, on, {}); break;
                    case 2004: event(Kind::BracketedPaste, 2004, on, {}); break;
                    case 9:
                    case 1000:
                    case 1002:
                    case 1003:
                    case 1006: event(Kind::MouseMode, *mode, on, {}); break;
                    case 47:
                    case 1047:
                    case 1049: event(on ? Kind::EnterAltScreen : Kind::LeaveAltScreen, *mode, on, {}); break;
                    default: break;
                    }
                });
                continue; // the editor has no use for private modes
            }
            if (token.privateMarker == 0 && token.intermediates.empty()) {
                switch (token.final) {
                case 'J':
                    if (params == "3") {
                        // The scrollback alone: the screen stays as it is,
                        // the rows above the live line's that are on it now
                        // (a live line past the bottom scrolled more off).
                        feedEditor(pending);
                        const int liveRows = m_editor.lastRow() + 1;
                        event(Kind::ClearScrollback,
                              std::max(0, std::min(rowsAboveLiveLine(), int(std::max<std::uint16_t>(m_rows, 1)) - liveRows)),
                              false, {});
                        continue;
                    }
                    if (params == "1")
                        continue; // a region erases above the cursor; the line model holds nothing above it
                    if (params == "2") {
                        // Without a region to erase in, the live line is all
                        // the screen there is: it goes, the pen stays.
                        feedEditor(pending); // its colours still count
                        const std::string pen = m_editor.style();
                        resetEditor();
                        if (!pen.empty())
                            m_editor.feed(pen);
                        continue;
                    }
                    break; // erasing below: the editor drops what follows the cursor
                case 'G':
                case '`':
                    if (number(params, 1)) {
                        // An absolute column: the editor places the cursor,
                        // counting from the line's first column.
                        m_cursorColumn = 1;
                    }
                    break;
                case 'd':
                    if (const auto row = number(params, 1)) {
                        feedEditor(pending);
                        m_cursorRow = std::uint16_t(std::max(screenRow(*row) - m_editor.cursorRow(), 1));
                        continue;
                    }
                    break;
                case 'H':
                case 'f': {
                    std::optional<int> row = 1;
                    std::optional<int> column = 1;
                    int field = 0;
                    bool numeric = true;
                    forEachField(params, [&](std::string_view part) {
                        const auto value = number(part, 1);
                        if (!value)
                            numeric = false;
                        else if (field == 0)
                            row = value;
                        else if (field == 1)
                            column = value;
                        ++field;
                    });
                    if (!numeric)
                        break;
                    feedEditor(pending);
                    m_cursorRow = std::uint16_t(std::max(screenRow(*row) - m_editor.cursorRow(), 1));
                    m_cursorColumn = 1;
                    // The editor holds one line: it takes the column.
                    pending += "\x1b[" + std::to_string(clampPosition(*column)) + "G";
                    continue;
                }
                case 'r': {
                    int fields = 0;
                    bool numeric = true;
                    forEachField(params, [&](std::string_view part) {
                        numeric = numeric && number(part, 0).has_value();
                        ++fields;
                    });
                    if (numeric && !params.empty() && fields == 2) {
                        // DECSTBM homes the cursor: the editor's column too,
                        // or a position query after it answers the old column.
                        feedEditor(pending);
                        m_cursorRow = 1;
                        m_cursorColumn = 1;
                        pending += "\x1b[1G";
                    }
                    if (numeric)
                        continue;
                    break;
                }
                case 'n':
                    if (params == "6") {
                        feedEditor(pending);
                        event(Kind::Reply, 0, false, positionReply());
                        continue;
                    }
                    if (params == "5") {
                        event(Kind::Reply, 0, false, "\x1b[0n"); // the terminal is well
                        continue;
                    }
                    break;
                case 'c': // DA - ECMA-48 8.3.24
                    if (params.empty() || params == "0") {
                        event(Kind::Reply, 0, false, std::string(SessionEscapes::kPrimaryDeviceAttributes));
                        continue;
                    }
                    break;
                default: break;
                }
            }
            if (token.final == 'q' && token.privateMarker == 0) {
                if (const auto style = SessionEscapes::cursorStyle(params, token.intermediates)) {
                    event(Kind::CursorStyle, *style, false, {});
                    continue;
                }
            }
        } else if (token.kind == EscapeToken::Kind::String) {
            // A string broken off by the ESC of the next sequence ends there,
            // as terminals read it; only one cut by the end of the text (held
            // back above, or dropped at its bound) goes on to the editor.
            const bool broken = !token.complete && (token.end < text.size() || cutBeforeEscape);
            if (!token.complete && !broken) {
                pending.append(bytes);
                continue;
            }
            if (token.introducer == ']' && token.complete) {
                const std::string_view content = bytes.substr(2, bytes.size() - 2 - (token.final == '\\' ? 2 : 1));
                if (ColorQuery::mayBeQuery(content)) {
                    if (std::string reply = ColorQuery::replies(content, token.final == '\x07',
                                                                m_colorSource ? m_colorSource() : TerminalColors{});
                        !reply.empty())
                        event(Kind::Reply, 0, false, std::move(reply));
                    continue;
                }
            }
            if (token.introducer == ']')
                handleOSCContent(bytes.substr(2,
                                              bytes.size() - 2
                                                  - (broken                    ? 0
                                                         : token.final == '\\' ? 2
                                                                               : 1)),
                                 m_localHostName, [&](Kind kind, std::string detail) {
                                     if (kind == Kind::CommandStart)
                                         detail = completed.size() > m_firstCompleted ? std::string(completed.back())
                                                                                      : lastCompletedLine();
                                     event(kind, 0, false, std::move(detail));
                                 });
            continue;
        }
        // An escape the next ESC breaks off is dropped, as terminals drop
        // it: left to the editor, its ESC would join whatever follows a
        // sequence taken out here (a private mode) and swallow that byte.
        if (token.kind == EscapeToken::Kind::Escape && !token.complete
            && (token.end < text.size() ? text[token.end] == kEsc : cutBeforeEscape))
            continue;
        pending.append(bytes);
    }
    feedEditor(pending);
}

bool NormalScreenModel::redrawsInPlace(const EscapeToken& token, std::string& pending)
{
    if (!token.complete)
        return false;
    if (savedCursorOp(token) == SavedCursorOp::restore) {
        feedEditor(pending);
        return !restoresOnLiveRow();
    }
    if (token.kind == EscapeToken::Kind::Escape) {
        // Index and next line move down as a line feed does, but the lines
        // are cut at line feeds alone; reverse index and reset redraw rows.
        const EscapeFunction op = ControlFunction::decodeEscape(token.intermediates, token.final);
        return op == EscapeFunction::RI || op == EscapeFunction::RIS || op == EscapeFunction::IND
            || op == EscapeFunction::NEL;
    }
    if (token.kind != EscapeToken::Kind::CSI || !token.valid || !token.intermediates.empty())
        return false;
    if (token.privateMarker == '?' && token.final == 'l') {
        // Autowrap off: a line no longer wraps, the last column takes the rest.
        bool autowrapOff = false;
        ControlFunction::decode(token.parameters, {}, token.final, false)
            .forEachParameter([&](std::optional<int> mode) { autowrapOff = autowrapOff || mode == 7; });
        return autowrapOff;
    }
    if (token.privateMarker != 0)
        return false;
    const ControlFunction fn = ControlFunction::decode(token.parameters, {}, token.final, token.plainParameters,
                                                       SubParameters::absent);
    switch (fn.op) {
    case Mnemonic::CUU:
    case Mnemonic::CPL: feedEditor(pending); return m_editor.cursorRow() - fn.count() < 0;
    case Mnemonic::CUD:
        // Below the line's last row: rows of the screen (or its bottom,
        // where the cursor stays) that a line cannot hold.
        feedEditor(pending);
        return m_editor.cursorRow() + fn.count() > m_editor.lastRow();
    case Mnemonic::CUP:
    case Mnemonic::HVP:
    case Mnemonic::VPA: {
        // Another row than the cursor's, above or below: rows the line
        // model does not hold.
        feedEditor(pending);
        const int row = std::min(fn.count(), std::max<int>(m_rows, 1));
        return row != int(m_cursorRow) + m_editor.cursorRow();
    }
    case Mnemonic::ED:
        // From the top-left corner, erasing below erases the screen.
        feedEditor(pending);
        return fn.selector() == 1 || fn.selector() == 2
            || (fn.selector() == 0 && liveCursorColumn() == 0 && (m_editor.cursorRow() > 0 || m_cursorRow == 1));
    case Mnemonic::EL:
        // A wrapped row erased whole ends the line above it there (a later
        // resize lays the two out apart, as tmux does, or a shell's redraw
        // after it lands a row too high): a line cannot hold that break,
        // the region's rows can.
        feedEditor(pending);
        return m_editor.cursorRow() > 0 && (fn.selector() == 2 || (fn.selector() == 0 && liveCursorColumn() == 0));
    case Mnemonic::IL:
    case Mnemonic::DL:
    case Mnemonic::SU:
    case Mnemonic::SD:
    case Mnemonic::DECSTBM:
    // Moves, repeats and insert mode the live line does not draw.
    case Mnemonic::CNL:
    case Mnemonic::VPR:
    case Mnemonic::HPR:
    case Mnemonic::CHT:
    case Mnemonic::CBT:
    case Mnemonic::REP: return true;
    case Mnemonic::SM: {
        bool insertMode = false;
        fn.forEachParameter([&](std::optional<int> mode) { insertMode = insertMode || mode == 4; });
        return insertMode;
    }
    default: return false;
    }
}

void NormalScreenModel::clear()
{
    resetEditor();
    m_held.clear();
    m_discarded.reset();
    m_pen = SGRStyle();
}

void NormalScreenModel::continueSequence(std::string_view unfinished)
{
    if (unfinished.size() <= kMaxHeldBytes)
        m_held.assign(unfinished);
    else
        m_discarded.begin(unfinished);
}

void NormalScreenModel::continueLine(std::string_view raw, int cursorColumn, const SGRStyle& pen,
                                     std::uint16_t startRow)
{
    clear();
    m_pen = pen;
    m_cursorRow = std::max<std::uint16_t>(startRow, 1);
    m_cursorColumn = 1;
    std::string text(raw);
    pen.appendSerialization(text);
    // The cursor is placed by the editor's own moves: back to the line's
    // first row, then down and across to it.
    const int width = std::max<int>(m_columns, 1);
    const int row = std::max(cursorColumn, 0) / width;
    const int column = std::max(cursorColumn, 0) % width;
    text += "\x1b[9999A\r";
    if (row > 0)
        text += "\x1b[" + std::to_string(row) + "B";
    if (column > 0)
        text += "\x1b[" + std::to_string(column) + "C";
    feedEditor(text);
    m_editor.updateRendering(m_live);
    m_editorFresh = false;
}

} // namespace vantile
