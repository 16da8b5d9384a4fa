/*
 * Interprets terminal output into a grid of cells and renders the grid and its scrollback as
 * styled text. processOutput hands the bytes to the framer together with this object; text ends in
 * printAscii or putGlyph and sequences in dispatchControlSequence and apply, which change the
 * cursor, the pen and the cells and mark rows dirty. Screen rows are reached through m_rowOrder,
 * so scrolling rotates indices instead of copying cells. Rows that leave a full-height scroll
 * region go into a ring whose rows keep absolute numbers, and publish brings a consumer's frame up
 * to date from the dirty flags and those numbers. The public entry points take m_lock, and the
 * helpers they call expect it to be held.
 */
#include "emulation/ScreenBuffer.h"

#include "emulation/ControlFunction.h"
#include "emulation/SessionEscapes.h"

#include "platform/CellIterator.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <optional>

namespace vantile {

namespace {

// The collection threshold never falls below this, so a screen with few combined characters does
// not pay for a walk over all its cells.
constexpr std::size_t kMinClusterCollect = 4096;

// Bytes a UTF-8 lead promises; 0 for a byte that leads nothing.
std::size_t expectedUtf8Length(unsigned char lead)
{
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so
    // neither counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The start of a character cut by the end of the text, which the next
// text may complete; malformed bytes are not.
bool isTruncatedUtf8(const unsigned char* p, std::size_t available)
{
    // Both tests are needed: the lead must still lack bytes, and the scan must answer with minus
    // the whole available length. For E2 82 that means 2 < 3 and a result of -2. The first byte is
    // read, so available must be at least 1.
    return available < expectedUtf8Length(p[0]) && Unicode::scanUtf8(p, available) == -static_cast<int>(available);
}

void appendScalar(std::string& out, char32_t scalar)
{
    if (scalar < 0x80)
        out.push_back(static_cast<char>(scalar));
    else
        Unicode::appendUtf8(out, scalar);
}

int clampSize(int value, int max)
{
    // At least one row and one column, so that m_rows - 1 and m_cols - 1 are valid positions
    // everywhere below.
    return std::clamp(value, 1, max);
}

} // namespace

// Later initialisers read m_rows, m_cols and m_scrollbackLimit, and members are initialised in the
// order of their declaration, so those must be declared ahead of what is built from them.
ScreenBuffer::ScreenBuffer(int rows, int cols, std::string_view fontName, double fontSize, int scrollbackLimit)
    : m_rows(clampSize(rows, kMaxRows))
    , m_cols(clampSize(cols, kMaxCols))
    , m_scrollBottom(m_rows - 1)
    , m_penAttributes(CellAttributes().pack())
    , m_rowStore(static_cast<std::size_t>(m_rows), Row(static_cast<std::size_t>(m_cols)))
    , m_rowOrder(static_cast<std::size_t>(m_rows))
    , m_dirty(static_cast<std::size_t>(m_rows), 0)
    , m_scrollbackLimit(std::clamp(scrollbackLimit, 0, kMaxScrollbackLimit))
    , m_clusterCollectAt(kMinClusterCollect)
    , m_font{std::string(fontName), fontSize, false}
{
    // Every ring slot exists from the start, as an empty row without cells, so pushScrollback only
    // has to pick a slot.
    m_scrollback.resize(static_cast<std::size_t>(m_scrollbackLimit));
    // Screen row i starts out in storage slot i; scrolling and line edits permute this table.
    std::iota(m_rowOrder.begin(), m_rowOrder.end(), 0u);
}

// Interpreting

void ScreenBuffer::processOutput(std::string_view text, std::string* replies)
{
    // Held for the whole text, so a reader sees the screen before or after a call and not halfway
    // through. The caller's reply string is borrowed for this call only, and the reply budget
    // starts afresh with each call.
    std::lock_guard lock(m_lock);
    m_replies = replies;
    m_replyBytes = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    interpret(p, p + text.size());
    m_replies = nullptr;
}

// The shared framer finds the sequences; controls inside a control sequence
// act where they stand, and a sequence cut anywhere resumes with the next
// text, keeping no more of it than its parameters.
void ScreenBuffer::interpret(const unsigned char* p, const unsigned char* end)
{
    // The held bytes come before the new text, so the character they began has to be settled
    // before the framer sees anything.
    if (m_utf8TailSize != 0)
        p = finishUtf8Tail(p, end);
    m_framer.feed<kFraming>(p, end, *this);
}

const unsigned char* ScreenBuffer::finishUtf8Tail(const unsigned char* p, const unsigned char* end)
{
    unsigned char bytes[8];
    const std::size_t held = m_utf8TailSize;
    std::copy(m_utf8Tail, m_utf8Tail + held, bytes);
    // Between one and three bytes are held, so this takes from one to three more, or fewer when
    // the text is shorter.
    const std::size_t take = std::min<std::size_t>(4 - held, static_cast<std::size_t>(end - p));
    std::copy(p, p + take, bytes + held);
    const std::size_t available = held + take;
    // Still cut after joining means that the whole new text was taken: with four bytes at hand no
    // character is incomplete. Returning the end therefore skips nothing.
    if (isTruncatedUtf8(bytes, available)) {
        std::copy(bytes, bytes + available, m_utf8Tail);
        m_utf8TailSize = available;
        return end;
    }
    m_utf8TailSize = 0;
    const auto decoded = Unicode::decodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes), available), 0);
    // The held bytes were a valid start, so the character or the broken
    // subpart reaches past them.
    const std::size_t used = std::max<std::size_t>(decoded.length, held) - held;
    // The C1 range 80-9F is dropped here as it is in printNonAscii.
    if (decoded.scalar < 0x80 || decoded.scalar > 0x9F)
        print(decoded.scalar);
    // With E2 82 held and AC arriving, the decoded length is 3, so 3 - 2 = 1 byte of the new text
    // is used up.
    return p + used;
}

const unsigned char* ScreenBuffer::printNonAscii(const unsigned char* p, const unsigned char* end)
{
    const auto available = static_cast<std::size_t>(end - p);
    const auto decoded = Unicode::decodeUtf8(std::string_view(reinterpret_cast<const char*>(p), available), 0);
    // A replacement character can also stand for malformed bytes or be in the text itself, so the
    // truncation test decides. Only a true cut is held back, and the text then counts as consumed.
    if (decoded.scalar == Unicode::kReplacementCharacter && isTruncatedUtf8(p, available)) {
        std::copy(p, end, m_utf8Tail);
        m_utf8TailSize = available;
        return end;
    }
    // C1 controls have no effect.
    if (decoded.scalar > 0x9F)
        print(decoded.scalar);
    return p + decoded.length;
}

void ScreenBuffer::executeControl(unsigned char c)
{
    switch (c) {
    // After a character in the last column the cursor still stands on that column, so a backspace
    // drops the pending wrap and also moves one to the left. It stops at column 0.
    case 0x08:
        m_wrapPending = false;
        if (m_cursorCol > 0)
            --m_cursorCol;
        break;
    // Tab stops are fixed at multiples of 8: column 10 goes to (10 / 8 + 1) * 8 = 16, and column
    // 77 of 80 ends at 79.
    case 0x09:
        // A pending wrap stays: the tab has nowhere to go from the last
        // column, and the next character still wraps.
        m_cursorCol = std::min((m_cursorCol / 8 + 1) * 8, m_cols - 1);
        break;
    // Line feed, vertical tab and form feed act alike and keep the column; only a carriage return
    // goes back to column 0.
    case 0x0A:
    case 0x0B:
    case 0x0C:
        m_wrapPending = false;
        lineFeed();
        break;
    case 0x0D:
        m_cursorCol = 0;
        m_wrapPending = false;
        break;
    // These select which of the two charsets print and printAscii use from here on; cells already
    // written keep their characters.
    case 0x0E: m_glIsG1 = true; break;
    case 0x0F: m_glIsG1 = false; break;
    default: break;
    }
}

void ScreenBuffer::handleEscape(std::string_view intermediates, unsigned char c)
{
    switch (ControlFunction::decodeEscape(intermediates, static_cast<char>(c))) {
    case EscapeFunction::DECSC: saveCursor(); break;
    case EscapeFunction::DECRC: restoreCursor(); break;
    // Differs from IND only by the return to column 0, hence the fall through.
    case EscapeFunction::NEL: m_cursorCol = 0; [[fallthrough]];
    case EscapeFunction::IND:
        m_wrapPending = false;
        lineFeed();
        break;
    // The mirror of lineFeed: at the top margin the region scrolls down, elsewhere the cursor
    // moves up, and above the margin it stops at row 0.
    case EscapeFunction::RI:
        m_wrapPending = false;
        if (m_cursorRow == m_scrollTop)
            scrollDown(1);
        else if (m_cursorRow > 0)
            --m_cursorRow;
        break;
    case EscapeFunction::RIS: fullReset(); break;
    case EscapeFunction::DECALN: screenAlignment(); break;
    case EscapeFunction::SCS_G0: m_g0 = charsetOf(c); break;
    case EscapeFunction::SCS_G1: m_g1 = charsetOf(c); break;
    case EscapeFunction::unknown: break;
    }
}

void ScreenBuffer::dispatchControlSequence(const FramedControlSequence& sequence)
{
    // The pen first, by its name alone: a redraw sends one for nearly every
    // cell, and building the whole operation on the stack costs it a stall.
    if (ControlFunction::mnemonic(sequence.parameters, sequence.intermediates, sequence.final, sequence.plain)
        == Mnemonic::SGR) {
        // The quick reader puts the pen back when it gives up, so the shared reader can start
        // again from the first byte of the same text.
        if (sequence.subParameters || !applySGRQuickly(sequence.parameters))
            SGR::applyToPen(m_pen, sequence.parameters, m_scratch);
        // Cells are stamped with this packed copy and not with m_pen, so each change of the pen
        // has to refresh it.
        m_penAttributes = CellAttributes::packPen(m_pen);
        return;
    }
    apply(ControlFunction::decode(sequence.parameters, sequence.intermediates, sequence.final, sequence.plain));
}

void ScreenBuffer::apply(const ControlFunction& fn)
{
    const int n = fn.count();
    switch (fn.op) {
    case Mnemonic::ICH: insertChars(n); break;
    case Mnemonic::CUU:
    case Mnemonic::CPL: {
        m_wrapPending = false;
        // A cursor inside or below the region stops at the top margin; one already above it may go
        // on to row 0. With the margin at row 5, moving up 10 takes row 7 to 5 but row 3 to 0.
        const int limit = m_cursorRow >= m_scrollTop ? m_scrollTop : 0;
        m_cursorRow = std::max(m_cursorRow - n, limit);
        if (fn.op == Mnemonic::CPL)
            m_cursorCol = 0;
        break;
    }
    case Mnemonic::CUD:
    case Mnemonic::VPR:
    case Mnemonic::CNL: {
        m_wrapPending = false;
        // The same rule downwards: the bottom margin holds a cursor at or above it, and the last
        // row holds one below.
        const int limit = m_cursorRow <= m_scrollBottom ? m_scrollBottom : m_rows - 1;
        m_cursorRow = std::min(m_cursorRow + n, limit);
        if (fn.op == Mnemonic::CNL)
            m_cursorCol = 0;
        break;
    }
    case Mnemonic::CUF:
    case Mnemonic::HPR:
        m_wrapPending = false;
        m_cursorCol = std::min(m_cursorCol + n, m_cols - 1);
        break;
    case Mnemonic::CUB:
        m_wrapPending = false;
        m_cursorCol = std::max(m_cursorCol - n, 0);
        break;
    case Mnemonic::CHA:
    case Mnemonic::HPA:
        m_wrapPending = false;
        // Parameters count from 1 and the members from 0, hence the - 1 here and in the other
        // absolute moves.
        m_cursorCol = std::min(n - 1, m_cols - 1);
        break;
    case Mnemonic::CUP:
    case Mnemonic::HVP: moveTo(n - 1, fn.secondCount() - 1); break;
    case Mnemonic::CHT:
        m_wrapPending = false;
        // From any column fewer than m_cols tabs reach the edge, so the cap changes nothing but
        // the time a huge count takes.
        for (int i = std::min(n, m_cols); i > 0; --i)
            m_cursorCol = std::min((m_cursorCol / 8 + 1) * 8, m_cols - 1);
        break;
    case Mnemonic::ED:
    case Mnemonic::DECSED: eraseInDisplay(fn.selector()); break;
    case Mnemonic::EL:
    case Mnemonic::DECSEL: eraseInLine(fn.selector()); break;
    case Mnemonic::IL: insertLines(n); break;
    case Mnemonic::DL: deleteLines(n); break;
    case Mnemonic::DCH: deleteChars(n); break;
    case Mnemonic::SU: scrollUp(n); break;
    case Mnemonic::SD: scrollDown(n); break;
    case Mnemonic::ECH: {
        m_wrapPending = false;
        // Erases in place without shifting the rest of the row, and stops at the row's end.
        const int span = std::min(n, m_cols - m_cursorCol);
        eraseCells(m_cursorRow, m_cursorCol, m_cursorCol + span);
        break;
    }
    case Mnemonic::CBT:
        m_wrapPending = false;
        // From column 16 this gives 15 / 8 * 8 = 8, and from column 10 it gives 8 as well, so a
        // cursor on a stop goes to the one before it.
        for (int i = std::min(n, m_cols); i > 0 && m_cursorCol > 0; --i)
            m_cursorCol = (m_cursorCol - 1) / 8 * 8;
        break;
    case Mnemonic::REP: repeatLast(n); break;
    case Mnemonic::VPA: moveTo(n - 1, m_cursorCol); break;
    case Mnemonic::SM:
    case Mnemonic::RM:
        // One sequence may list several modes. Each is looked at by itself, and those not handled
        // here have no effect.
        fn.forEachParameter([&](std::optional<int> mode) {
            if (mode == 4) // IRM
                m_insertMode = fn.op == Mnemonic::SM;
        });
        break;
    case Mnemonic::DECSET:
    case Mnemonic::DECRST:
        fn.forEachParameter([&](std::optional<int> mode) {
            if (mode == 25) { // DECTCEM
                m_cursorVisible = fn.op == Mnemonic::DECSET;
            } else if (mode == 7) { // DECAWM
                // A pending wrap stays, as in xterm: without autowrap the
                // next character takes the last column again; with it back
                // on before that character, it still wraps.
                m_autowrap = fn.op == Mnemonic::DECSET;
            }
        });
        break;
    case Mnemonic::DA:
        if (fn.selector() == 0)
            reply(std::string(SessionEscapes::kPrimaryDeviceAttributes));
        break;
    case Mnemonic::DSR:
        // Answered here rather than by the session, so that the position
        // is the one the text before the request left.
        if (fn.first == 6) {
            // The report counts from 1 and from the top of the screen, not from the top margin.
            // With a wrap pending it names the last column, where the cursor still stands.
            reply("\x1b[" + std::to_string(m_cursorRow + 1) + ';' + std::to_string(m_cursorCol + 1) + 'R');
        } else if (fn.first == 5) {
            reply("\x1b[0n");
        }
        break;
    case Mnemonic::DECSTBM: {
        // A missing or zero bottom means the last row. On 24 rows, top 5 without a bottom gives
        // the rows 4 to 23 counted from 0.
        const int top = n;
        const int bottom = std::min(fn.second > 0 ? fn.second : m_rows, m_rows);
        // A region needs at least two rows. Anything less leaves the margins, the cursor and a
        // pending wrap as they were.
        if (top < bottom) {
            m_scrollTop = top - 1;
            m_scrollBottom = bottom - 1;
            m_wrapPending = false;
            m_cursorRow = 0;
            m_cursorCol = 0;
        }
        break;
    }
    case Mnemonic::SCOSC: saveCursor(); break;
    case Mnemonic::SCORC: restoreCursor(); break;
    case Mnemonic::DECSTR: softReset(); break;
    // The pen is set before this; the cursor's shape is the session's.
    case Mnemonic::unknown:
    case Mnemonic::SGR:
    case Mnemonic::DECSCUSR: break;
    }
}

// Full-screen programs send a 256-colour or direct colour with nearly every
// cell, which the shared reader takes through its general list. For text of
// digits and ";" only (no sub-parameters), the
// plain codes between such colours go to the shared reader a stretch at a
// time, and a colour of the clean forms 5;n and 2;r;g;b (each value present
// and at most 255) is set directly, which is what the general list gives
// for them. Anything else leaves the pen as it was and returns false.
bool ScreenBuffer::applySGRQuickly(std::string_view text)
{
    // One walk of the text: each group is read once and applied as it is
    // read, an extended colour with the groups it takes.
    const char* p = text.data();
    const char* const end = p + text.size();
    // Reads the group at p (-1 when empty) and moves past its ";"; true
    // when another group follows. Only digits and ";" are left.
    const auto readGroup = [&](int& value) {
        // Kept apart from 0 so that the callers can tell an empty group from a written zero.
        value = -1;
        // The max turns the -1 of an empty group into 0 at its first digit. The min saturates at
        // every step, so a long run of digits cannot overflow.
        for (; p < end && *p != ';'; ++p)
            value = std::min(std::max(value, 0) * 10 + (*p - '0'), SGR::kMaxParameterValue);
        // Compares the position before the step, so a trailing ";" still announces one more group:
        // "1;" reads 1 and then -1. No group is read after a false.
        return p++ < end;
    };
    const auto isComponent = [](int value) { return value >= 0 && value <= 255; };

    // Codes are applied while the text is still being read, so giving up has to undo those already
    // applied; the caller then reads the text again from its start.
    const SGRStyle saved = m_pen;
    const auto giveUp = [&] {
        m_pen = saved;
        return false;
    };
    // For "38;5;208;1" the first turn takes three groups and sets the foreground to index 208; the
    // second takes 1, sets bold and ends, since no group follows.
    while (true) {
        int code;
        bool more = readGroup(code);
        if (code != 38 && code != 48) {
            // An empty group resets, as 0 does; 58 needs the whole list.
            if (!SGR::applyPlainCode(m_pen, std::max(code, 0)))
                return giveUp();
            if (!more)
                return true;
            continue;
        }
        int selector;
        // The selector must be there and must be followed by a value, so "38" and "38;5" are both
        // left to the general reader.
        if (!more || !(more = readGroup(selector)))
            return giveUp();
        SGRStyle::ColorSpec color;
        if (selector == 5) {
            int index;
            more = readGroup(index);
            if (!isComponent(index))
                return giveUp();
            color = SGRStyle::ColorSpec::indexed(index);
        } else if (selector == 2) {
            int r;
            int g;
            int b;
            if (!readGroup(r) || !readGroup(g))
                return giveUp();
            more = readGroup(b);
            // An empty component reads as -1 and fails here. "38;2;;0;0" therefore goes to the
            // general reader, which counts it as 0.
            if (!isComponent(r) || !isComponent(g) || !isComponent(b))
                return giveUp();
            color = SGRStyle::ColorSpec::rgb(r, g, b);
        } else {
            return giveUp();
        }
        (code == 38 ? m_pen.foreground : m_pen.background) = color;
        if (!more)
            return true;
    }
}

void ScreenBuffer::setPen(const SGRStyle& pen)
{
    // The pen and its packed form change together; code that replaces the pen goes through here to
    // keep them in step.
    m_pen = pen;
    m_penAttributes = CellAttributes::packPen(m_pen);
}

void ScreenBuffer::handleOSC(std::string_view content, bool belTerminated)
{
    // Colour queries are the only OSC content with an effect here; they are answered from the
    // colours last given to setColors.
    if (ColorQuery::mayBeQuery(content))
        reply(ColorQuery::replies(content, belTerminated, m_colors));
}

void ScreenBuffer::reply(std::string_view text)
{
    // A reply over the budget is dropped whole, since a cut one would leave the program a broken
    // sequence. A shorter reply later in the same call may still fit.
    if (m_replies == nullptr || m_replyBytes + text.size() > kMaxReplyBytes)
        return;
    m_replies->append(text);
    m_replyBytes += text.size();
}

void ScreenBuffer::saveCursor()
{
    // Autowrap, insert mode and a pending wrap are not part of what is saved.
    m_saved = SavedCursor{m_cursorRow, m_cursorCol, m_pen, m_g0, m_g1, m_glIsG1};
}

void ScreenBuffer::restoreCursor()
{
    setPen(m_saved.pen);
    m_g0 = m_saved.g0;
    m_g1 = m_saved.g1;
    m_glIsG1 = m_saved.glIsG1;
    // Moving through moveTo keeps the position on the screen and drops any pending wrap, which
    // belonged to the place the cursor leaves.
    moveTo(m_saved.row, m_saved.col);
}

void ScreenBuffer::moveTo(int row, int col)
{
    m_wrapPending = false;
    m_cursorRow = std::clamp(row, 0, m_rows - 1);
    m_cursorCol = std::clamp(col, 0, m_cols - 1);
}

void ScreenBuffer::softReset()
{
    // Resets modes, margins, pen, charsets and the saved cursor, but leaves the cells and the
    // cursor's position; fullReset adds those.
    m_cursorVisible = true;
    m_autowrap = true;
    m_insertMode = false;
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    setPen(SGRStyle());
    m_g0 = m_g1 = Charset::ascii;
    m_glIsG1 = false;
    m_saved = SavedCursor();
    m_wrapPending = false;
}

void ScreenBuffer::fullReset()
{
    softReset();
    // Every stored row is filled, so m_rowOrder can stay in whatever order scrolling left it. The
    // scrollback is kept.
    for (Row& row : m_rowStore)
        std::fill(row.begin(), row.end(), ScreenCell::blank());
    m_cursorRow = 0;
    m_cursorCol = 0;
    // With nothing printed since the reset, REP has nothing to repeat.
    m_lastPrinted = 0;
    markDirty(0, m_rows - 1);
}

void ScreenBuffer::screenAlignment()
{
    // The pattern takes default attributes whatever the pen is, and the pen itself is left alone.
    for (Row& row : m_rowStore)
        std::fill(row.begin(), row.end(), ScreenCell(U'E', 1, CellAttributes::Packed()));
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    m_wrapPending = false;
    m_cursorRow = 0;
    m_cursorCol = 0;
    markDirty(0, m_rows - 1);
}

// Printing

void ScreenBuffer::printAscii(const unsigned char* p, std::size_t n)
{
    const Charset charset = m_glIsG1 ? m_g1 : m_g0;
    // Another charset has to translate each character and insert mode has to shift the row for
    // each, so both take the general path through print.
    if (charset != Charset::ascii || m_insertMode) {
        for (std::size_t i = 0; i < n; ++i)
            print(p[i]);
        return;
    }
    // ASCII never joins the glyph before it, so a run is written cell by
    // cell without the grapheme checks.
    const CellAttributes::Packed attributes = m_penAttributes;
    while (n > 0) {
        // A wrap is put off until a character needs it. A line that exactly fills the width
        // therefore does not scroll the screen by itself.
        if (m_wrapPending) {
            m_wrapPending = false;
            if (m_autowrap) {
                m_cursorCol = 0;
                lineFeed();
            }
        }
        // Taken anew on each turn, because the line feed above may have moved the cursor or
        // rotated the rows.
        Row& row = rowAt(m_cursorRow);
        const int col = m_cursorCol;
        const std::size_t room = static_cast<std::size_t>(m_cols - col);
        // Five characters at column 78 of 80: the first turn writes two and leaves a wrap pending,
        // the second wraps, writes three and ends at column 3. Without autowrap each further turn
        // writes one character over the last column, so the final one stays.
        const std::size_t k = std::min(n, room);
        ScreenCell* cells = row.data() + col;
        for (std::size_t i = 0; i < k; ++i) {
            // Overwriting one half of a wide character must blank the other, or a lone half would
            // remain in the row.
            if (cells[i].width() != 1) [[unlikely]]
                breakWide(row, col + static_cast<int>(i));
            cells[i] = ScreenCell(p[i], 1, attributes);
        }
        markDirty(m_cursorRow);
        if (k < room) {
            m_cursorCol = col + static_cast<int>(k);
        } else {
            m_cursorCol = m_cols - 1;
            m_wrapPending = m_autowrap;
        }
        p += k;
        n -= k;
    }
    // The pointer now stands just past the run, so this is its last character; the run must hold
    // at least one byte.
    m_lastPrinted = p[-1];
    m_lastPrintedWidth = 1;
}

void ScreenBuffer::print(char32_t scalar)
{
    // Translated before it is measured, because the translated character is the one shown.
    scalar = inCharset(m_glIsG1 ? m_g1 : m_g0, scalar);
    const int width = Unicode::displayWidth(scalar);
    // Such a character takes no cell and does not become the one REP repeats.
    if (width == 0) {
        attachToPreviousCell(scalar);
        return;
    }
    putGlyph(scalar, width);
    m_lastPrinted = scalar;
    m_lastPrintedWidth = width;
}

int ScreenBuffer::previousCellCol() const
{
    // With a wrap pending the cursor still stands on the character just printed, so that cell is
    // the one before. Otherwise it is one to the left, and at column 0 there is none.
    const int col = m_wrapPending ? m_cursorCol : m_cursorCol - 1;
    if (col < 0 || col >= m_cols)
        return -1;
    const Row& row = rowAt(m_cursorRow);
    // The second half of a wide character holds no text of its own, so the first half is meant.
    if (row[static_cast<std::size_t>(col)].width() == 0 && col > 0)
        return col - 1;
    return col;
}

void ScreenBuffer::attachToPreviousCell(char32_t scalar)
{
    const int col = previousCellCol();
    if (col < 0)
        return;
    ScreenCell& previous = rowAt(m_cursorRow)[static_cast<std::size_t>(col)];
    // The cell's whole text is built anew and stored as one entry: an "e" followed by a combining
    // acute becomes a single two-scalar string that the cell refers to by number.
    std::string text;
    appendCellText(text, previous);
    appendScalar(text, scalar);
    // Only what joins the character before it; a lone format character (a
    // bidirectional override, a zero-width space) takes no cell and shows
    // nothing.
    if (text.size() > kMaxClusterBytes || !Unicode::isSingleGrapheme(text))
        return;
    // This may compact the table and renumber cells, but it does so in place, so the reference to
    // the previous cell stays valid. An index past the maximum means the table is full, and the
    // cell then keeps its old text.
    const std::uint32_t index = internCluster(text);
    if (index > ScreenCell::kMaxClusterIndex)
        return;
    previous.setClusterIndex(index);
    markDirty(m_cursorRow);
}

// Grid editing

void ScreenBuffer::markDirty(int first, int last)
{
    // Clips the range to the screen and accepts an empty one, such as 0 to -1 from eraseInDisplay
    // with the cursor in the top row.
    for (int row = std::max(first, 0); row <= last && row < m_rows; ++row)
        m_dirty[static_cast<std::size_t>(row)] = 1;
}

void ScreenBuffer::blankRow(Row& row) const
{
    // Sets the length as well as the cells. scrollUp relies on this, since a vector handed back by
    // the scrollback may be empty or have an earlier width.
    row.assign(static_cast<std::size_t>(m_cols), blankCell());
}

void ScreenBuffer::lineFeed()
{
    // Only the bottom margin scrolls. Below the region the cursor moves down to the last row and
    // then stays there.
    if (m_cursorRow == m_scrollBottom)
        scrollUp(1);
    else if (m_cursorRow < m_rows - 1)
        ++m_cursorRow;
}

void ScreenBuffer::putGlyph(char32_t scalar, int width)
{
    if (m_wrapPending) {
        m_wrapPending = false;
        if (m_autowrap) {
            m_cursorCol = 0;
            lineFeed();
        }
    }
    // On a one-column screen a wide character is stored as a narrow one, as its second half would
    // have no cell.
    if (m_cols < 2)
        width = 1;
    if (width == 2 && m_cursorCol == m_cols - 1) {
        // A wide character does not fit in the last column: it goes to the
        // next row, the last cell left as it was; without autowrap it is
        // dropped. So xterm and tmux do.
        if (!m_autowrap)
            return;
        m_cursorCol = 0;
        lineFeed();
    }
    // Done after any move to the next row, so that the gap opens where the glyph goes. Cells
    // pushed past the right edge are lost.
    if (m_insertMode)
        insertChars(width);
    Row& row = rowAt(m_cursorRow);
    // Both columns the glyph covers may cut an older wide character. A wide glyph at column 4 over
    // one at 5 and 6 leaves its second half in 6, which is blanked here.
    breakWide(row, m_cursorCol);
    if (width == 2)
        breakWide(row, m_cursorCol + 1);
    row[static_cast<std::size_t>(m_cursorCol)] = ScreenCell(scalar, static_cast<unsigned>(width), m_penAttributes);
    // The second half is a cell of width 0, which rendering and the text readers skip; it carries
    // the pen so that both halves look alike.
    if (width == 2)
        row[static_cast<std::size_t>(m_cursorCol) + 1] = ScreenCell(U' ', 0, m_penAttributes);
    markDirty(m_cursorRow);
    // The cursor does not leave the row: once the glyph touches the right edge it rests on the
    // last column, and autowrap decides whether a wrap is owed.
    if (m_cursorCol + width < m_cols) {
        m_cursorCol += width;
    } else {
        m_cursorCol = m_cols - 1;
        m_wrapPending = m_autowrap;
    }
}

void ScreenBuffer::eraseCells(int row, int from, int to)
{
    if (row < 0 || row >= m_rows)
        return;
    from = std::max(from, 0);
    to = std::min(to, m_cols);
    if (from >= to)
        return;
    Row& cells = rowAt(row);
    // Inside the range both halves of a pair go together, so only the two edges can split one.
    // Erasing from column 5 also blanks a wide character that starts in column 4.
    breakWide(cells, from);
    breakWide(cells, to - 1);
    std::fill(cells.begin() + from, cells.begin() + to, blankCell());
    markDirty(row);
}

void ScreenBuffer::breakWide(Row& row, int col)
{
    if (col < 0 || col >= m_cols)
        return;
    const auto index = static_cast<std::size_t>(col);
    // Only the partner of the cell is blanked, keeping the partner's background; the cell itself
    // is left to the caller, who is about to overwrite it.
    const unsigned width = row[index].width();
    if (width == 2 && col + 1 < m_cols && row[index + 1].width() == 0)
        row[index + 1] = ScreenCell::blank(row[index + 1].background());
    else if (width == 0 && col > 0 && row[index - 1].width() == 2)
        row[index - 1] = ScreenCell::blank(row[index - 1].background());
}

void ScreenBuffer::sanitizeWide(int rowIndex)
{
    Row& row = rowAt(rowIndex);
    bool blanked = false;
    // Shifting or cutting a row can split pairs at several places, so the whole row is checked.
    // Narrowing to 40 columns with a wide character at 39 and 40 leaves its first half alone in
    // 39, and this blanks it.
    for (std::size_t col = 0; col < row.size(); ++col) {
        const unsigned width = row[col].width();
        const bool broken = (width == 2 && (col + 1 >= row.size() || row[col + 1].width() != 0))
            || (width == 0 && (col == 0 || row[col - 1].width() != 2));
        if (broken) {
            row[col] = ScreenCell::blank(row[col].background());
            blanked = true;
        }
    }
    if (blanked)
        markDirty(rowIndex);
}

void ScreenBuffer::eraseInLine(int mode)
{
    // Erasing leaves the cursor where it is. Mode 1 includes the cursor's own cell, hence the + 1
    // there.
    m_wrapPending = false;
    if (mode == 0)
        eraseCells(m_cursorRow, m_cursorCol, m_cols);
    else if (mode == 1)
        eraseCells(m_cursorRow, 0, m_cursorCol + 1);
    else if (mode == 2)
        eraseCells(m_cursorRow, 0, m_cols);
}

void ScreenBuffer::eraseInDisplay(int mode)
{
    switch (mode) {
    case 0:
        m_wrapPending = false;
        eraseCells(m_cursorRow, m_cursorCol, m_cols);
        // Whole rows need no care for split wide characters; only the cursor's row, erased in
        // part, goes through eraseCells.
        for (int row = m_cursorRow + 1; row < m_rows; ++row)
            blankRow(rowAt(row));
        markDirty(m_cursorRow + 1, m_rows - 1);
        break;
    case 1:
        for (int row = 0; row < m_cursorRow; ++row)
            blankRow(rowAt(row));
        markDirty(0, m_cursorRow - 1);
        m_wrapPending = false;
        eraseCells(m_cursorRow, 0, m_cursorCol + 1);
        break;
    case 2:
        m_wrapPending = false;
        for (Row& row : m_rowStore)
            blankRow(row);
        markDirty(0, m_rows - 1);
        break;
    // Drops only the rows above the screen; the grid and a pending wrap are not touched.
    case 3: clearScrollbackLocked(); break;
    default: break;
    }
}

void ScreenBuffer::insertChars(int n)
{
    m_wrapPending = false;
    if (m_cursorCol >= m_cols)
        return;
    // At least one cell, and no more than are left in the row, so the iterators below stay inside
    // it.
    const int count = std::min(std::max(n, 1), m_cols - m_cursorCol);
    Row& row = rowAt(m_cursorRow);
    const auto at = row.begin() + m_cursorCol;
    // Moved from the back because source and target overlap. In "abcdef" with the cursor at 2,
    // inserting two gives "ab  cd"; "ef" falls off.
    std::move_backward(at, row.end() - count, row.end());
    std::fill(at, at + count, blankCell());
    sanitizeWide(m_cursorRow);
    markDirty(m_cursorRow);
}

void ScreenBuffer::deleteChars(int n)
{
    m_wrapPending = false;
    if (m_cursorCol >= m_cols)
        return;
    const int count = std::min(std::max(n, 1), m_cols - m_cursorCol);
    Row& row = rowAt(m_cursorRow);
    // In "abcdef" with the cursor at 1, deleting two gives "adef" and two blanks at the end.
    std::move(row.begin() + m_cursorCol + count, row.end(), row.begin() + m_cursorCol);
    std::fill(row.end() - count, row.end(), blankCell());
    sanitizeWide(m_cursorRow);
    markDirty(m_cursorRow);
}

void ScreenBuffer::insertLines(int n)
{
    // Outside the scroll region the sequence does nothing, not even move the cursor to column 0.
    if (m_cursorRow < m_scrollTop || m_cursorRow > m_scrollBottom)
        return;
    const int count = std::min(std::max(n, 1), m_scrollBottom - m_cursorRow + 1);
    const auto first = m_rowOrder.begin() + m_cursorRow;
    const auto last = m_rowOrder.begin() + m_scrollBottom + 1;
    // The rows pushed off the bottom margin come to the front, and their storage is blanked for
    // the new lines. With the cursor at row 5, a bottom margin of 9 and a count of 2, rows 8 and 9
    // are lost and reused as 5 and 6.
    std::rotate(first, last - count, last);
    for (auto it = first; it != first + count; ++it)
        blankRow(m_rowStore[*it]);
    markDirty(m_cursorRow, m_scrollBottom);
    m_cursorCol = 0;
    m_wrapPending = false;
}

void ScreenBuffer::deleteLines(int n)
{
    if (m_cursorRow < m_scrollTop || m_cursorRow > m_scrollBottom)
        return;
    const int count = std::min(std::max(n, 1), m_scrollBottom - m_cursorRow + 1);
    const auto first = m_rowOrder.begin() + m_cursorRow;
    const auto last = m_rowOrder.begin() + m_scrollBottom + 1;
    // The deleted rows go to the bottom of the region and are blanked there. They do not enter the
    // scrollback, even when the deletion starts at the top row.
    std::rotate(first, first + count, last);
    for (auto it = last - count; it != last; ++it)
        blankRow(m_rowStore[*it]);
    markDirty(m_cursorRow, m_scrollBottom);
    m_cursorCol = 0;
    m_wrapPending = false;
}

void ScreenBuffer::scrollUp(int n)
{
    const int height = m_scrollBottom - m_scrollTop + 1;
    const int count = n <= 0 ? 1 : std::min(n, height);
    const auto first = m_rowOrder.begin() + m_scrollTop;
    const auto last = m_rowOrder.begin() + m_scrollBottom + 1;
    // With margins set, the rows leaving are part of a moving pane and not of the session's
    // history, so only a region as high as the screen feeds the scrollback. The limit must not be
    // 0, as pushScrollback divides by it.
    const bool feedsScrollback = m_scrollTop == 0 && m_scrollBottom == m_rows - 1 && m_scrollbackLimit > 0;
    if (feedsScrollback) {
        // The rows leave unchanged; each slot takes back the vector of the
        // row it replaces, to be blanked below.
        for (auto it = first; it != first + count; ++it)
            pushScrollback(m_rowStore[*it]);
        // One step for the whole scroll; publish compares the number only for equality.
        ++m_scrollbackRevision;
    }
    // Must follow the pushes, which expect the leaving rows at the front of the region.
    std::rotate(first, first + count, last);
    for (auto it = last - count; it != last; ++it)
        blankRow(m_rowStore[*it]);
    markDirty(m_scrollTop, m_scrollBottom);
}

void ScreenBuffer::scrollDown(int n)
{
    const int height = m_scrollBottom - m_scrollTop + 1;
    const int count = std::min(std::max(n, 1), height);
    const auto first = m_rowOrder.begin() + m_scrollTop;
    const auto last = m_rowOrder.begin() + m_scrollBottom + 1;
    // The rows pushed off the bottom are lost, and the new ones at the top are blank: nothing is
    // fetched back from the scrollback.
    std::rotate(first, last - count, last);
    for (auto it = first; it != first + count; ++it)
        blankRow(m_rowStore[*it]);
    markDirty(m_scrollTop, m_scrollBottom);
}

void ScreenBuffer::repeatLast(int n)
{
    if (m_lastPrinted == 0)
        return;
    // One screenful is the cap, so that a huge count cannot hold the lock for long.
    const int times = std::min(n, m_rows * m_cols);
    // The stored character already went through the charset and was measured, so it goes straight
    // to putGlyph instead of print.
    for (int i = 0; i < times; ++i)
        putGlyph(m_lastPrinted, m_lastPrintedWidth);
}

// Scrollback

void ScreenBuffer::pushScrollback(Row& row)
{
    const auto limit = static_cast<std::size_t>(m_scrollbackLimit);
    std::size_t slot;
    // When the ring is full the oldest row is replaced and the base number rises by one, so the
    // remaining rows keep their numbers. With a limit of 3 and the head at 0, the new row goes to
    // slot 0 and the head moves to 1.
    if (m_scrollbackCount == limit) {
        slot = m_scrollbackHead;
        m_scrollbackHead = (m_scrollbackHead + 1) % limit;
        ++m_scrollbackBase;
    } else {
        slot = (m_scrollbackHead + m_scrollbackCount) % limit;
        ++m_scrollbackCount;
    }
    // A swap instead of a copy: the caller gets the replaced row's vector to reuse, with old
    // contents that it must blank.
    std::swap(m_scrollback[slot], row);
}

const ScreenBuffer::Row& ScreenBuffer::scrollbackAt(std::size_t index) const
{
    // Index 0 is the oldest row kept. The caller checks the index against m_scrollbackCount.
    return m_scrollback[(m_scrollbackHead + index) % m_scrollback.size()];
}

void ScreenBuffer::clearScrollbackLocked()
{
    if (m_scrollbackCount == 0)
        return;
    // Numbering goes on where it stopped: a consumer that asks for the rows
    // after the last one it saw gets exactly the rows that come later.
    m_scrollbackBase += static_cast<std::int64_t>(m_scrollbackCount);
    m_scrollbackCount = 0;
    m_scrollbackHead = 0;
    // Swapping with an empty row gives the memory back, which clearing the vector would not.
    for (Row& row : m_scrollback)
        Row().swap(row);
    ++m_scrollbackRevision;
}

void ScreenBuffer::setScrollbackLimitLocked(int limit)
{
    limit = std::clamp(limit, 0, kMaxScrollbackLimit);
    const auto keep = std::min(m_scrollbackCount, static_cast<std::size_t>(limit));
    // The newest rows stay. With 5 rows and a new limit of 3, the old indices 2 to 4 move to slots
    // 0 to 2 and the base rises by 2.
    const std::size_t dropped = m_scrollbackCount - keep;
    std::vector<Row> ring(static_cast<std::size_t>(limit));
    for (std::size_t i = 0; i < keep; ++i)
        ring[i] = std::move(m_scrollback[(m_scrollbackHead + dropped + i) % m_scrollback.size()]);
    m_scrollback = std::move(ring);
    m_scrollbackHead = 0;
    m_scrollbackCount = keep;
    m_scrollbackLimit = limit;
    // Raising the limit or trimming nothing leaves the same rows with the same numbers, so
    // consumers need not be told.
    if (dropped > 0) {
        m_scrollbackBase += static_cast<std::int64_t>(dropped);
        ++m_scrollbackRevision;
    }
}

// Characters

std::uint32_t ScreenBuffer::internCluster(const std::string& text)
{
    if (const auto it = m_clusterIndex.find(text); it != m_clusterIndex.end())
        return it->second;
    // Collected before the new index is chosen, because the table may shrink. The text being added
    // is not stored yet and cannot be dropped by it.
    if (m_clusters.size() >= m_clusterCollectAt)
        compactClusters();
    const auto index = static_cast<std::uint32_t>(m_clusters.size());
    // A full table is reported by an index above the maximum. Nothing is stored, and the caller
    // must test for it.
    if (index > ScreenCell::kMaxClusterIndex)
        return index;
    m_clusters.push_back(text);
    m_clusterIndex.emplace(text, index);
    return index;
}

// Keeps only the characters some cell still shows, renumbered. The next
// collection waits until the table has grown well past that, so the cost
// per new character stays a few cells, and the table never holds more
// than a fraction of the cells it serves.
void ScreenBuffer::compactClusters()
{
    constexpr std::uint32_t kUnseen = 0xFFFFFFFF;
    // Maps old numbers to new ones, handed out in the order the cells are met. If A, B and C are
    // stored and the cells show C and then A, C becomes 0, A becomes 1 and B is dropped.
    std::vector<std::uint32_t> renumbered(m_clusters.size(), kUnseen);
    std::vector<std::string> kept;
    std::size_t cells = 0;
    const auto visit = [&](Row& row) {
        cells += row.size();
        for (ScreenCell& cell : row) {
            if (!cell.isCluster())
                continue;
            std::uint32_t& target = renumbered[cell.clusterIndex()];
            if (target == kUnseen) {
                target = static_cast<std::uint32_t>(kept.size());
                // The string is moved out on first sight; later cells with the same old number
                // only need the new one.
                kept.push_back(std::move(m_clusters[cell.clusterIndex()]));
            }
            cell.setClusterIndex(target);
        }
    };
    for (Row& row : m_rowStore)
        visit(row);
    // Scrollback cells refer to the same table. Skipping them would leave them with old numbers
    // that now mean other characters.
    for (std::size_t i = 0; i < m_scrollbackCount; ++i)
        visit(m_scrollback[(m_scrollbackHead + i) % m_scrollback.size()]);
    m_clusters = std::move(kept);
    m_clusterIndex.clear();
    // The lookup has to be rebuilt as well, since the surviving entries have new numbers.
    for (std::size_t i = 0; i < m_clusters.size(); ++i)
        m_clusterIndex.emplace(m_clusters[i], static_cast<std::uint32_t>(i));
    // With 3000 entries kept and 100000 cells this is the largest of 4096, 6000 and 25000, so the
    // next collection waits for 25000 entries.
    m_clusterCollectAt = std::max({kMinClusterCollect, 2 * m_clusters.size(), cells / 4});
}

void ScreenBuffer::appendCellText(std::string& out, const ScreenCell& cell) const
{
    if (cell.isCluster())
        out += m_clusters[cell.clusterIndex()];
    else
        appendScalar(out, cell.scalar());
}

// Rendering

StyledText ScreenBuffer::renderRow(const Row& row, int cursorCol, const Color& defaultColor,
                                   const Color& defaultBackground) const
{
    StyledText out(m_font);
    const int n = static_cast<int>(row.size());
    // A column outside the row means that no cursor is drawn; scrollback rows pass -1 for this.
    int cursor = cursorCol >= 0 && cursorCol < n ? cursorCol : -1;
    // On the second half of a wide character the cursor is drawn over the whole character,
    // starting from its first half.
    if (cursor > 0 && row[static_cast<std::size_t>(cursor)].width() == 0)
        cursor -= 1;
    out.reserve(row.size());

    std::string scratch;
    int begin = 0;
    while (begin < n) {
        const ScreenCell& first = row[static_cast<std::size_t>(begin)];
        const bool isCursor = begin == cursor;
        int end = begin + 1;
        // The cursor's cell is a run of its own because its colours are reversed; a second half of
        // width 0 goes with it. Other runs join neighbours with equal attributes and stop short of
        // the cursor.
        if (isCursor) {
            if (end < n && row[static_cast<std::size_t>(end)].width() == 0)
                ++end;
        } else {
            while (end < n && end != cursor && row[static_cast<std::size_t>(end)].hasSameAttributes(first))
                ++end;
        }
        for (int col = begin; col < end; ++col) {
            const ScreenCell& cell = row[static_cast<std::size_t>(col)];
            if (cell.width() == 0)
                continue;
            // Plain ASCII, the common case, skips the detour through the scratch string.
            if (!cell.isCluster() && cell.scalar() < 0x80) {
                out.appendPending(static_cast<char>(cell.scalar()));
            } else {
                scratch.clear();
                appendCellText(scratch, cell);
                out.appendPending(scratch);
            }
        }
        if (!out.pendingText().empty()) {
            // The first cell speaks for the whole run, as its cells share their attributes.
            Color foreground = SGR::toColor(CellAttributes::unpackColor(first.foreground()), defaultColor);
            Color background = SGR::toColor(CellAttributes::unpackColor(first.background()), defaultBackground);
            // The cursor is a reversed cell, and a reversed cell under it
            // shows normal colours.
            if (isCursor != ((first.flags() & ScreenCell::inverse) != 0))
                std::swap(foreground, background);
            TextStyle style;
            // Applied after the swap, so dimming fades the colour that is really drawn as the
            // text.
            style.foreground = (first.flags() & ScreenCell::dim) != 0 ? foreground.withOpacity(0.6f) : foreground;
            style.background = background;
            style.strong = (first.flags() & ScreenCell::bold) != 0;
            style.italic = (first.flags() & ScreenCell::italic) != 0;
            style.underline = (first.flags() & ScreenCell::underline) != 0;
            // Double underline, overline and concealment are stored as bits beside the packed
            // foreground colour, and the others in the cell's flags.
            style.doubleUnderline = (first.foreground() & CellAttributes::kPackedDoubleUnderline) != 0;
            style.overline = (first.foreground() & CellAttributes::kPackedOverline) != 0;
            style.strikethrough = (first.flags() & ScreenCell::strikethrough) != 0;
            style.concealed = (first.foreground() & CellAttributes::kPackedHidden) != 0;
            out.commitPending(style);
        }
        begin = end;
    }
    // A row without any text still takes up its line, as a full width of spaces in the default
    // colours.
    if (out.empty()) {
        TextStyle style;
        style.foreground = defaultColor;
        style.background = defaultBackground;
        out.append(std::string(static_cast<std::size_t>(m_cols), ' '), style);
    }
    return out;
}

ScreenBuffer::DrawnCursor ScreenBuffer::currentCursor() const
{
    // A hidden cursor is the default value, so hiding or showing it counts as a cursor change in
    // exportDirtyRowsLocked.
    return m_cursorVisible ? DrawnCursor{m_cursorRow, m_cursorCol} : DrawnCursor{};
}

std::vector<StyledText> ScreenBuffer::getLinesLocked(const Color& defaultColor, const Color& defaultBackground) const
{
    const DrawnCursor cursor = currentCursor();
    std::vector<StyledText> lines;
    lines.reserve(m_rowStore.size());
    // Renders every row and leaves the dirty flags alone, so a later export still reports the same
    // rows.
    for (int row = 0; row < m_rows; ++row)
        lines.push_back(renderRow(rowAt(row), row == cursor.row ? cursor.col : -1, defaultColor, defaultBackground));
    return lines;
}

std::vector<int> ScreenBuffer::exportDirtyRowsLocked(std::vector<StyledText>& lines, const Color& defaultColor,
                                                     const Color& defaultBackground)
{
    // The cursor is drawn into its row, so a row it left or entered is due
    // although none of its cells changed.
    const DrawnCursor cursor = currentCursor();
    if (cursor != m_drawnCursor) {
        if (m_drawnCursor.row >= 0 && m_drawnCursor.row < m_rows)
            markDirty(m_drawnCursor.row);
        if (cursor.row >= 0)
            markDirty(cursor.row);
    }
    std::vector<int> exported;
    for (int row = 0; row < m_rows; ++row) {
        auto& dirty = m_dirty[static_cast<std::size_t>(row)];
        if (!dirty)
            continue;
        // Reading consumes the flag, so one consumer should drive the exports: a second one would
        // miss the rows taken here.
        dirty = 0;
        exported.push_back(row);
        // A row beyond the caller's vector is reported in the result but not rendered.
        if (static_cast<std::size_t>(row) < lines.size())
            lines[static_cast<std::size_t>(row)] = renderRow(rowAt(row), row == cursor.row ? cursor.col : -1,
                                                             defaultColor, defaultBackground);
    }
    m_drawnCursor = cursor;
    return exported;
}

std::vector<StyledText> ScreenBuffer::renderScrollbackLocked(std::int64_t from, const Color& defaultColor,
                                                             const Color& defaultBackground) const
{
    // Turns an absolute row number into a ring index. With the base at 100 and 50 rows kept,
    // asking from 120 starts at index 20 and gives 30 rows; a number older than the base starts at
    // the oldest row.
    const std::int64_t start = std::max<std::int64_t>(from - m_scrollbackBase, 0);
    std::vector<StyledText> lines;
    if (start >= static_cast<std::int64_t>(m_scrollbackCount))
        return lines;
    lines.reserve(m_scrollbackCount - static_cast<std::size_t>(start));
    for (auto i = static_cast<std::size_t>(start); i < m_scrollbackCount; ++i)
        lines.push_back(renderRow(scrollbackAt(i), -1, defaultColor, defaultBackground));
    return lines;
}

// Public interface

void ScreenBuffer::resize(int rows, int cols)
{
    std::lock_guard lock(m_lock);
    resizeLocked(rows, cols);
}

void ScreenBuffer::resizeLocked(int rows, int cols)
{
    // A size without rows or columns is ignored and the old grid stays.
    if (rows <= 0 || cols <= 0)
        return;
    rows = std::min(rows, kMaxRows);
    cols = std::min(cols, kMaxCols);
    const bool narrower = cols < m_cols;
    std::vector<Row> store(static_cast<std::size_t>(rows));
    // Rows are kept from the top, and those past the new height are dropped without entering the
    // scrollback. rowAt still needs the old order here, so m_rowOrder is renumbered only
    // afterwards.
    for (int row = 0; row < std::min(rows, m_rows); ++row)
        store[static_cast<std::size_t>(row)] = std::move(rowAt(row));
    m_rowStore = std::move(store);
    m_rowOrder.resize(static_cast<std::size_t>(rows));
    std::iota(m_rowOrder.begin(), m_rowOrder.end(), 0u);
    for (Row& row : m_rowStore) {
        // Lines are not wrapped anew: a row is cut or padded at its right end, and an added row
        // grows from empty to full width here.
        row.resize(static_cast<std::size_t>(cols), ScreenCell::blank());
        // A pane made much narrower does not keep the old width's memory.
        if (row.capacity() > 2 * row.size())
            row.shrink_to_fit();
    }
    m_rows = rows;
    m_cols = cols;
    // Resized before the calls below that mark rows, which index it by the new row count.
    m_dirty.assign(static_cast<std::size_t>(rows), 0);
    // Only cutting the right edge can split a wide character, so growing needs no check.
    if (narrower) {
        for (int row = 0; row < rows; ++row)
            sanitizeWide(row);
    }
    // The old margins may lie outside the new screen, so the region becomes the whole of it.
    m_scrollTop = 0;
    m_scrollBottom = rows - 1;
    m_cursorRow = std::clamp(m_cursorRow, 0, rows - 1);
    m_cursorCol = std::clamp(m_cursorCol, 0, cols - 1);
    m_saved.row = std::min(m_saved.row, rows - 1);
    m_saved.col = std::min(m_saved.col, cols - 1);
    m_wrapPending = false;
    markDirty(0, rows - 1);
    // Every row is due anyway, and the row where the cursor was last drawn may no longer exist.
    m_drawnCursor = DrawnCursor{};
}

int ScreenBuffer::rows() const
{
    std::lock_guard lock(m_lock);
    return m_rows;
}

int ScreenBuffer::cols() const
{
    std::lock_guard lock(m_lock);
    return m_cols;
}

int ScreenBuffer::cursorRow() const
{
    // Each getter locks by itself, so a row and a column asked for in two calls may come from
    // different moments when output arrives between them.
    std::lock_guard lock(m_lock);
    return m_cursorRow;
}

int ScreenBuffer::cursorCol() const
{
    std::lock_guard lock(m_lock);
    return m_cursorCol;
}

bool ScreenBuffer::cursorVisible() const
{
    std::lock_guard lock(m_lock);
    return m_cursorVisible;
}

void ScreenBuffer::setCursorVisible(bool visible)
{
    std::lock_guard lock(m_lock);
    // The same flag that mode 25 sets, so later output can change it again.
    m_cursorVisible = visible;
}

std::vector<int> ScreenBuffer::dirtyRows() const
{
    std::lock_guard lock(m_lock);
    std::vector<int> rows;
    // Only looks: the flags stay set until exportDirtyRows or publish takes them.
    for (int row = 0; row < m_rows; ++row) {
        if (m_dirty[static_cast<std::size_t>(row)])
            rows.push_back(row);
    }
    return rows;
}

std::int64_t ScreenBuffer::scrollbackBase() const
{
    std::lock_guard lock(m_lock);
    // The absolute number of the oldest row kept. It grows as rows are dropped or cleared, and no
    // method here lowers it.
    return m_scrollbackBase;
}

std::int64_t ScreenBuffer::scrollbackEnd() const
{
    std::lock_guard lock(m_lock);
    // One past the newest row, and so the number the next row pushed will get.
    return m_scrollbackBase + static_cast<std::int64_t>(m_scrollbackCount);
}

std::size_t ScreenBuffer::scrollbackSize() const
{
    std::lock_guard lock(m_lock);
    return m_scrollbackCount;
}

std::uint64_t ScreenBuffer::scrollbackRevision() const
{
    std::lock_guard lock(m_lock);
    // Steps when rows enter or leave the scrollback; edits to the screen alone do not move it.
    return m_scrollbackRevision;
}

int ScreenBuffer::scrollbackLimit() const
{
    std::lock_guard lock(m_lock);
    return m_scrollbackLimit;
}

void ScreenBuffer::setScrollbackLimit(int limit)
{
    std::lock_guard lock(m_lock);
    setScrollbackLimitLocked(limit);
}

void ScreenBuffer::setColors(const TerminalColors& colors)
{
    std::lock_guard lock(m_lock);
    // Marks no row dirty: cells name their colours in terminal terms, and the default ones are
    // passed in at each rendering.
    m_colors = colors;
}

void ScreenBuffer::clearScrollback()
{
    std::lock_guard lock(m_lock);
    clearScrollbackLocked();
}

std::vector<StyledText> ScreenBuffer::getLines(const Color& defaultColor, const Color& defaultBackground) const
{
    std::lock_guard lock(m_lock);
    return getLinesLocked(defaultColor, defaultBackground);
}

std::vector<int> ScreenBuffer::exportDirtyRows(std::vector<StyledText>& lines, const Color& defaultColor,
                                               const Color& defaultBackground)
{
    std::lock_guard lock(m_lock);
    return exportDirtyRowsLocked(lines, defaultColor, defaultBackground);
}

std::vector<StyledText> ScreenBuffer::getScrollbackLines(const Color& defaultColor,
                                                         const Color& defaultBackground) const
{
    std::lock_guard lock(m_lock);
    return renderScrollbackLocked(m_scrollbackBase, defaultColor, defaultBackground);
}

std::vector<StyledText> ScreenBuffer::renderScrollback(std::int64_t from, const Color& defaultColor,
                                                       const Color& defaultBackground) const
{
    std::lock_guard lock(m_lock);
    return renderScrollbackLocked(from, defaultColor, defaultBackground);
}

ScreenBuffer::FrameChanges ScreenBuffer::publish(Frame& frame, const Color& defaultColor,
                                                 const Color& defaultBackground)
{
    // One lock covers the cursor, the scrollback and the screen, so the frame shows a single
    // moment of all three.
    std::lock_guard lock(m_lock);
    FrameChanges changes;
    if (frame.cursorVisible != m_cursorVisible) {
        frame.cursorVisible = m_cursorVisible;
        changes.cursorVisibilityChanged = true;
    }

    if (frame.scrollbackRevision != m_scrollbackRevision) {
        auto& shown = frame.scrollbackLines;
        const std::int64_t old = frame.scrollbackFirst;
        const auto count = static_cast<std::int64_t>(shown.size());
        const std::int64_t end = old + count;
        // The frame can be patched when the base lies within the rows it already shows or just
        // past them. With rows 100 to 149 shown and the base now 110, ten are erased and rendering
        // resumes at 150. Any other gap means rendering it all again.
        if (count > 0 && old <= m_scrollbackBase && m_scrollbackBase <= end) {
            const auto gone = static_cast<std::ptrdiff_t>(std::min(count, m_scrollbackBase - old));
            shown.erase(shown.begin(), shown.begin() + gone);
            auto added = renderScrollbackLocked(end, defaultColor, defaultBackground);
            std::move(added.begin(), added.end(), std::back_inserter(shown));
        } else {
            shown = renderScrollbackLocked(m_scrollbackBase, defaultColor, defaultBackground);
        }
        frame.scrollbackFirst = m_scrollbackBase;
        frame.scrollbackRevision = m_scrollbackRevision;
        changes.scrollbackChanged = true;
    }

    // A changed height needs all rows anew. A change of width alone passes this test, but
    // resizeLocked has marked every row dirty, so they are all rendered again.
    if (frame.lines.size() == static_cast<std::size_t>(m_rows)) {
        changes.rows = exportDirtyRowsLocked(frame.lines, defaultColor, defaultBackground);
    } else {
        frame.lines = getLinesLocked(defaultColor, defaultBackground);
        // The full rendering stands in for an export, so it has to take the dirty flags and note
        // the drawn cursor too, or the next call would repeat rows already shown.
        std::fill(m_dirty.begin(), m_dirty.end(), 0);
        m_drawnCursor = currentCursor();
        changes.linesReplaced = true;
    }
    return changes;
}

// Inspection

ScreenCell ScreenBuffer::cell(int row, int col) const
{
    std::lock_guard lock(m_lock);
    // Positions off the screen give a default cell instead of failing; the text readers below give
    // an empty string.
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return ScreenCell();
    return rowAt(row)[static_cast<std::size_t>(col)];
}

std::string ScreenBuffer::cellText(int row, int col) const
{
    std::lock_guard lock(m_lock);
    std::string text;
    if (row >= 0 && row < m_rows && col >= 0 && col < m_cols)
        appendCellText(text, rowAt(row)[static_cast<std::size_t>(col)]);
    return text;
}

std::string ScreenBuffer::rowText(int row) const
{
    std::lock_guard lock(m_lock);
    std::string text;
    if (row < 0 || row >= m_rows)
        return text;
    for (const ScreenCell& cell : rowAt(row)) {
        // Second halves are skipped, so a wide character appears once and the text can be shorter
        // than the row. Blanks at the end are kept.
        if (cell.width() != 0)
            appendCellText(text, cell);
    }
    return text;
}

std::string ScreenBuffer::scrollbackRowText(std::size_t index) const
{
    std::lock_guard lock(m_lock);
    std::string text;
    // Counts from the oldest row kept, unlike renderScrollback, which takes an absolute number;
    // the same index means another row once the ring has moved on.
    if (index >= m_scrollbackCount)
        return text;
    for (const ScreenCell& cell : scrollbackAt(index)) {
        if (cell.width() != 0)
            appendCellText(text, cell);
    }
    return text;
}

std::vector<ScreenCell> ScreenBuffer::scrollbackRow(std::size_t index) const
{
    std::lock_guard lock(m_lock);
    // A copy, so the caller may keep it after the lock is released while the ring goes on
    // changing.
    return index < m_scrollbackCount ? scrollbackAt(index) : Row();
}

CellAttributes ScreenBuffer::pen() const
{
    std::lock_guard lock(m_lock);
    return CellAttributes::fromPen(m_pen);
}

int ScreenBuffer::scrollTop() const
{
    std::lock_guard lock(m_lock);
    return m_scrollTop;
}

int ScreenBuffer::scrollBottom() const
{
    std::lock_guard lock(m_lock);
    return m_scrollBottom;
}

bool ScreenBuffer::isWrapPending() const
{
    std::lock_guard lock(m_lock);
    return m_wrapPending;
}

bool ScreenBuffer::isAutowrap() const
{
    std::lock_guard lock(m_lock);
    return m_autowrap;
}

bool ScreenBuffer::isInsertMode() const
{
    std::lock_guard lock(m_lock);
    return m_insertMode;
}

std::size_t ScreenBuffer::memoryUsage() const
{
    std::lock_guard lock(m_lock);
    // Counts what is allocated, not what is in use, so capacities are added up. The result is an
    // estimate.
    std::size_t bytes = sizeof(*this) + m_rowStore.capacity() * sizeof(Row) + m_rowOrder.capacity() * 4
        + m_dirty.capacity() + m_scrollback.capacity() * sizeof(Row) + m_framer.memoryUsage()
        + m_clusters.capacity() * sizeof(std::string);
    for (const Row& row : m_rowStore)
        bytes += row.capacity() * sizeof(ScreenCell);
    // Goes over all slots of the ring; those not filled yet have no cells and add nothing here.
    for (const Row& row : m_scrollback)
        bytes += row.capacity() * sizeof(ScreenCell);
    for (const std::string& cluster : m_clusters)
        bytes += cluster.capacity() + 1;
    // The index holds a second copy of every character and a node each.
    bytes += m_clusterIndex.size() * (sizeof(std::string) + 32) + m_clusterIndex.bucket_count() * sizeof(void*);
    return bytes;
}

std::size_t ScreenBuffer::clusterTableSize() const
{
    std::lock_guard lock(m_lock);
    // Includes characters that no cell shows any more, until the next collection removes them.
    return m_clusters.size();
}

} // namespace vantile
