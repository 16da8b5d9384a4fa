#include "emulation/PendingLineEditor.h"

#include "emulation/ControlFunction.h"
#include "emulation/EscapeScanner.h"
#include "emulation/LineText.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace vantile {

namespace {

constexpr std::uint32_t kNoStyle = UINT32_MAX;
constexpr int kClean = INT_MAX;
constexpr int kMaxCellCount = static_cast<int>(PendingLineEditor::kMaxCells);
constexpr std::string_view kReset = "\x1b[0m";
// How far apart the resume points of an incremental rendering lie.
constexpr int kCheckpointSpacing = 256;
// Wider or taller terminals are taken as this, so that linear positions
// (row × width) stay well inside an int.
constexpr int kMaxDimension = 32767;
constexpr int kKeptCells = kMaxCellCount - static_cast<int>(PendingLineEditor::kDropCells);

int nextTabStop(int column)
{
    return (column / 8 + 1) * 8;
}

// A character cut off by the end of the text (the rest may come with the
// next feed), as opposed to a broken one.
bool isCutOff(std::string_view text, std::size_t at, int scanned)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    return scanned < 0 && lead >= 0xC2 && lead <= 0xF4 && static_cast<std::size_t>(-scanned) == text.size() - at;
}

int scanAt(std::string_view text, std::size_t at)
{
    return Unicode::scanUtf8(reinterpret_cast<const unsigned char*>(text.data() + at), text.size() - at);
}

std::size_t utf8Length(char32_t scalar)
{
    return scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
}

// A decimal integer with an optional sign; false when the text is not one or
// does not fit.
bool readInteger(std::string_view text, long long& value)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > (LLONG_MAX - 9) / 10)
            return false;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    return true;
}

// What one SGR parameter text sets, as bits of one pen slot each. Every
// parameter of SGR assigns its slot outright, so a sequence whose slots
// another later one assigns all again no longer changes the pen.
namespace PenSlot {
constexpr std::uint32_t bold = 1u << 0, dim = 1u << 1, italic = 1u << 2, underline = 1u << 3, blink = 1u << 4,
                        inverse = 1u << 5, hidden = 1u << 6, strike = 1u << 7, foreground = 1u << 8,
                        background = 1u << 9;
// A parameter read here as nothing above: such a sequence is never dropped.
constexpr std::uint32_t unknown = 1u << 30;
// A reset among the parameters: everything before the sequence goes.
constexpr std::uint32_t reset = 1u << 31;
// Longer lists are left alone: a reader may stop short of their end.
constexpr std::size_t kMaxCounted = 16;
} // namespace PenSlot

std::uint32_t penSlots(std::string_view params)
{
    std::uint32_t slots = 0;
    std::size_t count = 0;
    std::size_t pos = 0;
    // The next parameter as a number 0-255, or -1.
    const auto next = [&]() -> long long {
        if (pos > params.size())
            return -1;
        const std::size_t end = std::min(params.find(';', pos), params.size());
        const std::string_view token = params.substr(pos, end - pos);
        pos = end + 1;
        ++count;
        long long value = 0;
        // An empty parameter is read as 0 by some and skipped by others.
        if (token.empty() || token.size() > 3 || !readInteger(token, value) || token[0] == '+' || token[0] == '-')
            return -1;
        return value;
    };
    while (pos <= params.size()) {
        const long long n = next();
        if (count > PenSlot::kMaxCounted || n < 0)
            return slots | PenSlot::unknown;
        if (n == 0)
            slots |= PenSlot::reset;
        else if (n == 1)
            slots |= PenSlot::bold;
        else if (n == 2)
            slots |= PenSlot::dim;
        else if (n == 22)
            slots |= PenSlot::bold | PenSlot::dim;
        else if (n == 3 || n == 23)
            slots |= PenSlot::italic;
        else if (n == 4 || n == 24)
            slots |= PenSlot::underline;
        else if (n == 5 || n == 6 || n == 25)
            slots |= PenSlot::blink;
        else if (n == 7 || n == 27)
            slots |= PenSlot::inverse;
        else if (n == 8 || n == 28)
            slots |= PenSlot::hidden;
        else if (n == 9 || n == 29)
            slots |= PenSlot::strike;
        else if ((n >= 30 && n <= 37) || n == 39 || (n >= 90 && n <= 97))
            slots |= PenSlot::foreground;
        else if ((n >= 40 && n <= 47) || n == 49 || (n >= 100 && n <= 107))
            slots |= PenSlot::background;
        else if (n == 38 || n == 48) {
            const long long form = next();
            const int components = form == 5 ? 1 : form == 2 ? 3 : 0;
            if (components == 0)
                return slots | PenSlot::unknown;
            for (int i = 0; i < components; ++i) {
                const long long component = next();
                if (component < 0 || component > 255 || count > PenSlot::kMaxCounted)
                    return slots | PenSlot::unknown;
            }
            slots |= n == 38 ? PenSlot::foreground : PenSlot::background;
        } else {
            return slots | PenSlot::unknown;
        }
    }
    return slots;
}

} // namespace

void PendingLineEditor::setWidth(int columns)
{
    const int before = m_width;
    m_width = std::clamp(columns, 1, kMaxDimension);
    // Columns move under a new width: a tab whose stop moved is blanks now.
    if (m_width != before)
        settleTabs(0, size() - 1);
    // A wrap pending at the old width has no meaning at another one: the
    // next character just goes where the cursor is. A cursor right after
    // the line's last cell, on a row's edge, waits there with a wrap
    // pending, as after writing that cell (tmux reflows it so): a return
    // goes to the start of the line's last row, not of the row below.
    if (m_wrapPending && m_cursor % m_width != 0)
        m_wrapPending = false;
    else if (m_width != before && m_cursor > 0 && m_cursor == size() && m_cursor % m_width == 0)
        m_wrapPending = true;
}

void PendingLineEditor::setRows(int rows)
{
    m_rows = std::clamp(rows, 0, kMaxDimension);
}

int PendingLineEditor::cursorColumn() const
{
    if (m_width <= 0)
        return m_cursor;
    return m_wrapPending ? m_width - 1 : m_cursor % m_width;
}

int PendingLineEditor::cursorRow() const
{
    if (m_width < 1)
        return 0;
    return (m_wrapPending ? std::max(m_cursor - 1, 0) : m_cursor) / m_width;
}

int PendingLineEditor::lastRow() const
{
    if (m_width < 1 || m_cells.empty())
        return cursorRow();
    return std::max(cursorRow(), (size() - 1) / m_width);
}

const std::string& PendingLineEditor::style() const
{
    return m_pen;
}

std::size_t PendingLineEditor::cellCount() const
{
    return m_cells.size();
}

bool PendingLineEditor::hasCarry() const
{
    return !m_carry.empty() || !m_framer.atGround();
}

int PendingLineEditor::effectiveCursor() const
{
    return m_wrapPending ? std::max(m_cursor - 1, 0) : m_cursor;
}

int PendingLineEditor::rowStart() const
{
    return effectiveCursor() / m_width * m_width;
}

int PendingLineEditor::rowEnd() const
{
    return std::min(size() - 1, rowStart() + m_width - 1);
}

int PendingLineEditor::column() const
{
    return m_wrapPending ? m_width - 1 : m_cursor % m_width;
}

void PendingLineEditor::feed(std::string_view text)
{
    if (!m_carry.empty()) {
        // Only a character cut by the end of the last feed waits here: the
        // framer keeps what it needs of a sequence itself.
        std::string joined;
        joined.swap(m_carry);
        joined.append(text);
        frame(joined);
        return;
    }
    frame(text);
}

void PendingLineEditor::frame(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    m_framer.feed<kFraming>(p, p + text.size(), *this);
}

void PendingLineEditor::printAscii(const unsigned char* p, std::size_t n)
{
    putAscii(std::string_view(reinterpret_cast<const char*>(p), n));
}

const unsigned char* PendingLineEditor::printNonAscii(const unsigned char* p, const unsigned char* end)
{
    const std::string_view text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
    const int length = scanAt(text, 0);
    if (isCutOff(text, 0, length)) {
        m_carry.assign(text);
        return end;
    }
    writeScalar(length > 0 ? Unicode::decodeUtf8(text, 0).scalar : Unicode::kReplacementCharacter);
    return p + (length > 0 ? length : -length);
}

void PendingLineEditor::executeControl(unsigned char c)
{
    switch (c) {
    case '\b': backspace(); break;
    case '\t': tab(); break;
    case '\n': put(c, 1); break;
    case '\r': carriageReturn(); break;
    default: break; // other C0 controls and DEL
    }
}

void PendingLineEditor::dispatchControlSequence(const FramedControlSequence& sequence)
{
    // Private sequences and those with intermediates are not the line's.
    if (!sequence.plain || !sequence.intermediates.empty())
        return;
    // The pen by its name alone: coloured output sends one for nearly every
    // cell, and its parameters are kept as text, not read as numbers.
    if (sequence.final == 'm')
        applySGR(sequence.parameters);
    else
        apply(ControlFunction::decode(sequence.parameters, {}, sequence.final, true));
}

void PendingLineEditor::writeScalar(char32_t scalar)
{
    if (scalar <= 0x9F)
        return; // C1 controls
    if (scalar < 0x300) {
        put(scalar, 1);
        return;
    }
    const int columns = Unicode::displayWidth(scalar);
    // Zero-width scalars (marks, joiners, variation selectors) belong to the
    // character before them; every other one takes cells of its own, as
    // programs count them with wcwidth (see Unicode::CellIterator).
    if (columns == 0)
        join(scalar);
    else
        put(scalar, columns);
}

void PendingLineEditor::putAscii(std::string_view run)
{
    m_wrapPending = false;
    const std::uint32_t style = penStyle();
    while (!run.empty()) {
        // As one character at a time would: up to the bound, then rows go.
        makeRoom(m_cursor + 1);
        const int slice = static_cast<int>(std::min<std::size_t>(run.size(), kMaxCellCount - m_cursor));
        fillTo(m_cursor);
        const int p = m_cursor;
        breakPairAt(p);
        breakPairAt(p + slice);
        if (p + slice > size())
            m_cells.resize(static_cast<std::size_t>(p + slice));
        Cell* out = m_cells.data() + p;
        for (int k = 0; k < slice; ++k)
            out[k] = Cell{GlyphWord::of(static_cast<unsigned char>(run[static_cast<std::size_t>(k)]), 1), style};
        markDirty(p);
        m_cursor = p + slice;
        run.remove_prefix(static_cast<std::size_t>(slice));
    }
    if (m_width > 0 && m_cursor % m_width == 0)
        m_wrapPending = true;
}

void PendingLineEditor::put(char32_t scalar, int columns)
{
    m_wrapPending = false;
    if (columns == 2 && m_width == 1)
        columns = 1; // a one-column terminal shows it in the one column
    // A wide character does not start in the last column: it goes whole to
    // the next row, and the last column stays as it was.
    if (columns == 2 && m_width >= 2 && m_cursor % m_width == m_width - 1)
        ++m_cursor;
    makeRoom(m_cursor + columns);
    fillTo(m_cursor);
    const std::uint32_t style = penStyle();
    const int p = m_cursor;
    breakPairAt(p);
    breakPairAt(p + columns);
    if (p + columns > size())
        m_cells.resize(static_cast<std::size_t>(p + columns));
    if (columns == 2) {
        m_cells[p] = Cell{GlyphWord::of(scalar, 2), style};
        m_cells[p + 1] = Cell{GlyphWord::kContinuation, style};
    } else {
        m_cells[p] = Cell{GlyphWord::of(scalar, 1), style};
    }
    markDirty(p);
    m_cursor = p + columns;
    if (m_width > 0 && m_cursor % m_width == 0)
        m_wrapPending = true;
}

void PendingLineEditor::join(char32_t scalar)
{
    if (m_cursor < 1 || size() < m_cursor) {
        put(scalar, 1);
        return;
    }
    // A mark after a tab goes on the blank before the cursor.
    if (const std::uint32_t before = m_cells[m_cursor - 1].glyph; before == kTab || before == kTabFill)
        breakTab(m_cursor - 1);
    int target = m_cursor - 1;
    if (GlyphWord::isContinuation(m_cells[target].glyph))
        --target;
    const std::uint32_t glyph = m_cells[target].glyph;
    if (GlyphWord::isCluster(glyph)) {
        std::string& text = m_clusters[GlyphWord::value(glyph)];
        if (text.size() + utf8Length(scalar) > kMaxClusterBytes)
            return;
        Unicode::appendUtf8(text, scalar);
    } else {
        std::string text;
        appendGlyph(text, glyph);
        Unicode::appendUtf8(text, scalar);
        const std::uint32_t index = newCluster(std::move(text));
        m_cells[target].glyph = GlyphWord::cluster(index, GlyphWord::width(glyph));
    }
    markDirty(target);
}

void PendingLineEditor::backspace()
{
    if (m_width < 1) {
        m_cursor = std::max(m_cursor - 1, 0);
    } else if (m_wrapPending) {
        m_wrapPending = false;
        m_cursor = std::max(m_cursor / m_width - 1, 0) * m_width + std::max(m_width - 2, 0);
    } else if (m_cursor % m_width != 0) {
        --m_cursor;
    }
}

void PendingLineEditor::tab()
{
    // The next multiple of 8, held in the row's last column. A tab never
    // wraps: with a wrap pending it does nothing, as in tmux.
    if (m_wrapPending)
        return;
    const int from = m_cursor;
    int to = std::min(nextTabStop(from), kMaxCellCount);
    if (m_width >= 1) {
        const int col = column();
        to = from + std::max(0, std::min(nextTabStop(col), m_width - 1) - col);
    }
    if (to <= from)
        return;
    // Written cells are only moved over; a tab is kept where nothing was.
    if (from < size()) {
        m_cursor = to;
        return;
    }
    makeRoom(to);
    to -= from - m_cursor; // rows dropped from the front moved the cursor
    fillTo(m_cursor);
    const std::uint32_t style = penStyle();
    const int head = m_cursor;
    m_cells.resize(static_cast<std::size_t>(to));
    m_cells[head] = Cell{kTab, style};
    std::fill(m_cells.begin() + (head + 1), m_cells.begin() + to, Cell{kTabFill, style});
    markDirty(head);
    m_cursor = to;
}

// Where a tab starting at `head` stops, from its column.
int PendingLineEditor::tabEnd(int head) const
{
    if (m_width < 1)
        return nextTabStop(head);
    const int col = head % m_width;
    return head - col + std::min(nextTabStop(col), m_width - 1);
}

// A tab that an edit cuts or overwrites in part leaves the rest of its cells
// as the blanks a terminal shows there.
void PendingLineEditor::breakTab(int index)
{
    int first = index;
    while (first > 0 && m_cells[first].glyph == kTabFill)
        --first;
    int last = index;
    while (last + 1 < size() && m_cells[last + 1].glyph == kTabFill)
        ++last;
    for (int k = first; k <= last; ++k)
        m_cells[k].glyph = GlyphWord::kBlank;
    markDirty(first);
}

// Tabs in [first, last] that an edit moved to another column are blanks.
void PendingLineEditor::settleTabs(int first, int last)
{
    last = std::min(last, size() - 1);
    for (int k = std::max(first, 0); k <= last; ++k) {
        if (m_cells[k].glyph != kTab)
            continue;
        int end = k + 1;
        while (end < size() && m_cells[end].glyph == kTabFill)
            ++end;
        if (end != tabEnd(k))
            breakTab(k);
        k = end - 1;
    }
}

void PendingLineEditor::carriageReturn()
{
    if (m_width < 1) {
        m_cursor = 0;
        return;
    }
    m_cursor = rowStart();
    m_wrapPending = false;
}

void PendingLineEditor::moveToColumn(int column)
{
    m_cursor = rowStart() + std::clamp(column, 0, m_width - 1);
    m_wrapPending = false;
}

void PendingLineEditor::cursorDown(int count)
{
    const int row = effectiveCursor() / m_width;
    // Not below the screen: its last row, or the line's last row when the
    // line is taller. Without a row count the line's own bound caps it.
    int limit = m_rows > 0 ? m_rows - 1 : (kMaxCellCount - 1) / m_width;
    if (!m_cells.empty())
        limit = std::max(limit, (size() - 1) / m_width);
    limit = std::max(limit, row);
    m_cursor = std::min(row + count, limit) * m_width + column();
    m_wrapPending = false;
}

void PendingLineEditor::apply(const ControlFunction& fn)
{
    // Only the first parameter counts.
    const int first = fn.selector();
    const int n = std::min(fn.count(), kMaxCount);
    const bool wrapped = m_width >= 1;
    // Edits in the row end a pending wrap, as in xterm and tmux: the cursor
    // stays on the last column, where the next character goes.
    if (wrapped && m_wrapPending
        && (fn.op == Mnemonic::ICH || fn.op == Mnemonic::DCH || fn.op == Mnemonic::ECH || fn.op == Mnemonic::EL
            || fn.op == Mnemonic::ED)) {
        m_cursor = effectiveCursor();
        m_wrapPending = false;
    }
    switch (fn.op) {
    case Mnemonic::ICH:
        if (wrapped) {
            // Blanks go in at the cursor and push the rest of the row right;
            // what passes the row's last column is lost. The line's last
            // row grows up to that column instead of losing its tail. They
            // stand in the pen's background, as an erase's.
            const std::uint32_t pen = erasePen();
            if (effectiveCursor() >= size()) {
                if (pen != 0)
                    eraseRange(effectiveCursor(),
                               std::min(effectiveCursor() + n - 1, rowStart() + m_width - 1), pen);
                break;
            }
            int start = rowStart();
            const int shifted = std::min(size() - 1, start + m_width - 1) - effectiveCursor() + 1;
            const int k = std::min(n, m_width - (effectiveCursor() - start));
            makeRoom(std::min(effectiveCursor() + k + shifted, start + m_width));
            start = rowStart();
            const int c = effectiveCursor();
            const int rowLast = start + m_width - 1;
            const int last = std::min(size() - 1, rowLast);
            const int newLast = std::min(last + k, rowLast);
            breakPairAt(c);
            breakPairAt(newLast - k + 1);
            breakPairAt(last + 1);
            if (newLast >= size())
                m_cells.resize(static_cast<std::size_t>(newLast + 1));
            std::move_backward(m_cells.begin() + c, m_cells.begin() + (newLast - k + 1),
                               m_cells.begin() + (newLast + 1));
            std::fill(m_cells.begin() + c, m_cells.begin() + (c + k), Cell{GlyphWord::kBlank, pen});
            markDirty(c);
            settleTabs(c + k, newLast);
        } else if (m_cursor < size()) {
            // The line grows here, but never past its bound.
            const int k = std::min(n, kMaxCellCount - size());
            if (k <= 0)
                break;
            breakPairAt(m_cursor);
            m_cells.insert(m_cells.begin() + m_cursor, static_cast<std::size_t>(k), Cell{});
            markDirty(m_cursor);
            settleTabs(m_cursor + k, size() - 1);
        }
        break;
    case Mnemonic::CUU:
        if (wrapped) {
            const int row = effectiveCursor() / m_width;
            m_cursor = std::max(row - n, 0) * m_width + column();
            m_wrapPending = false;
        }
        break;
    case Mnemonic::CUD:
        if (wrapped)
            cursorDown(n);
        break;
    case Mnemonic::CUF:
        if (wrapped)
            moveToColumn(column() + n);
        else
            m_cursor = std::min(m_cursor + n, kMaxCellCount);
        break;
    case Mnemonic::CUB:
        if (wrapped)
            moveToColumn(column() - n);
        else
            m_cursor = std::max(m_cursor - n, 0);
        break;
    case Mnemonic::CHA:
    case Mnemonic::HPA:
        if (wrapped)
            moveToColumn(n - 1);
        else
            m_cursor = n - 1;
        break;
    case Mnemonic::ED:
        if (first == 2 || first == 3) {
            m_cells.clear();
            markDirty(0);
        } else if (first == 1) {
            blankRange(0, std::min(effectiveCursor(), size() - 1));
        } else {
            removeFrom(effectiveCursor());
        }
        break;
    case Mnemonic::EL:
        if (const std::uint32_t pen = wrapped ? erasePen() : 0; pen != 0) {
            // The erased cells stand in the pen's background up to the
            // row's edge, past the line's end too.
            const int start = rowStart();
            const int last = first == 1 ? effectiveCursor() : start + m_width - 1;
            eraseRange(first == 1 || first == 2 || first == 3 ? start : effectiveCursor(), last, pen);
        } else if (wrapped) {
            const int start = rowStart();
            if (first == 2 || first == 3)
                blankRange(start, rowEnd());
            else if (first == 1)
                blankRange(start, std::min(effectiveCursor(), size() - 1));
            else
                blankRange(effectiveCursor(), rowEnd());
            trimTrailingBlanks();
        } else if (first == 2 || first == 3) {
            m_cells.clear();
            markDirty(0);
        } else if (first == 1) {
            blankRange(0, std::min(m_cursor, size() - 1));
        } else {
            removeFrom(m_cursor);
        }
        break;
    case Mnemonic::DCH:
        if (wrapped) {
            const int c = effectiveCursor();
            const int last = rowEnd();
            if (last >= c) {
                const int k = std::min(n, last - c + 1);
                breakPairAt(c);
                breakPairAt(c + k);
                breakPairAt(last + 1);
                std::move(m_cells.begin() + (c + k), m_cells.begin() + (last + 1), m_cells.begin() + c);
                std::fill(m_cells.begin() + (last - k + 1), m_cells.begin() + (last + 1), Cell{});
                markDirty(c);
                settleTabs(c, last - k);
                trimTrailingBlanks();
            }
            // The cells freed at the row's edge stand in the pen's
            // background, as an erase's.
            if (const std::uint32_t pen = erasePen(); pen != 0) {
                const int edge = rowStart() + m_width - 1;
                eraseRange(std::max(c, edge - n + 1), edge, pen);
            }
        } else if (m_cursor < size()) {
            const int end = std::min(m_cursor + n, size());
            breakPairAt(m_cursor);
            breakPairAt(end);
            m_cells.erase(m_cells.begin() + m_cursor, m_cells.begin() + end);
            markDirty(m_cursor);
            settleTabs(m_cursor, size() - 1);
        }
        break;
    case Mnemonic::ECH:
        if (const std::uint32_t pen = wrapped ? erasePen() : 0; pen != 0) {
            const int c = effectiveCursor();
            eraseRange(c, std::min(c + n - 1, rowStart() + m_width - 1), pen);
        } else if (wrapped) {
            const int c = effectiveCursor();
            blankRange(c, std::min({c + n - 1, size() - 1, rowEnd()}));
            trimTrailingBlanks();
        } else {
            blankRange(m_cursor, std::min(m_cursor + n, size()) - 1);
        }
        break;
    case Mnemonic::SGR: applySGR(fn.parameters); break;
    // A line has no rows to scroll, insert or delete, no tab stops to move
    // between and no modes of its own; the session reads queries and modes.
    case Mnemonic::unknown:
    case Mnemonic::CNL:
    case Mnemonic::CPL:
    case Mnemonic::CUP:
    case Mnemonic::CHT:
    case Mnemonic::IL:
    case Mnemonic::DL:
    case Mnemonic::SU:
    case Mnemonic::SD:
    case Mnemonic::CBT:
    case Mnemonic::HPR:
    case Mnemonic::REP:
    case Mnemonic::DA:
    case Mnemonic::VPA:
    case Mnemonic::VPR:
    case Mnemonic::HVP:
    case Mnemonic::SM:
    case Mnemonic::RM:
    case Mnemonic::DSR:
    case Mnemonic::DECSTBM:
    case Mnemonic::SCOSC:
    case Mnemonic::SCORC:
    case Mnemonic::DECSED:
    case Mnemonic::DECSEL:
    case Mnemonic::DECSET:
    case Mnemonic::DECRST:
    case Mnemonic::DECSTR:
    case Mnemonic::DECSCUSR: break;
    }
}

void PendingLineEditor::applySGR(std::string_view params)
{
    if (params.empty() || params == "0") {
        m_pen.clear();
    } else {
        const std::size_t length = params.size() + 3;
        // A sequence longer than the pen's bound could never be kept whole.
        if (length > kMaxStyleBytes)
            return;
        if (params.starts_with("0;") || m_pen.size() + length > kMaxStyleBytes)
            m_pen.clear();
        else
            dropSupersededPen(penSlots(params));
        m_pen.append("\x1b[").append(params).push_back('m');
    }
    m_penStyle = kNoStyle;
}

// Output that sets the colours of every cell anew would otherwise make each
// pen the text of all the sequences before it: long, and never the same twice.
void PendingLineEditor::dropSupersededPen(std::uint32_t slots)
{
    if (m_pen.empty())
        return;
    if (slots & PenSlot::reset) {
        m_pen.clear();
        return;
    }
    // The pen holds only whole "ESC [ params m" sequences; their slots, and
    // none dropped when one is not understood (a colour's arguments may run
    // on into the sequences after it).
    struct Piece {
        std::size_t at, length;
        std::uint32_t slots;
    };
    Piece pieces[16];
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < m_pen.size();) {
        const std::size_t end = m_pen.find('m', pos);
        if (count == std::size(pieces) || end == std::string::npos || m_pen.compare(pos, 2, "\x1b[") != 0)
            return;
        const std::uint32_t old = penSlots(std::string_view(m_pen).substr(pos + 2, end - pos - 2));
        if (old & (PenSlot::unknown | PenSlot::reset))
            return;
        pieces[count++] = {pos, end + 1 - pos, old};
        pos = end + 1;
    }
    // A sequence is moot when the ones after it set all its slots again.
    bool moot[std::size(pieces)];
    std::uint32_t covered = slots & ~PenSlot::unknown;
    for (std::size_t i = count; i-- > 0;) {
        moot[i] = (pieces[i].slots & ~covered) == 0;
        covered |= pieces[i].slots;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        if (moot[i])
            continue;
        if (kept != piece.at)
            std::copy_n(m_pen.begin() + std::ptrdiff_t(piece.at), piece.length, m_pen.begin() + std::ptrdiff_t(kept));
        kept += piece.length;
    }
    m_pen.resize(kept);
}

bool PendingLineEditor::styleHasBackground(std::string_view pen)
{
    bool background = false;
    int skip = 0;
    bool colourFollows = false; // after 38 or 48: the next number says how many to skip
    std::size_t pos = 0;
    while (pos <= pen.size()) {
        std::size_t next = pen.find("\x1b[", pos);
        if (next == std::string_view::npos)
            next = pen.size();
        std::string_view piece = pen.substr(pos, next - pos);
        pos = next + 2;
        if (piece.empty() || piece.back() != 'm')
            continue;
        piece.remove_suffix(1);
        for (std::size_t start = 0;;) {
            const std::size_t semicolon = piece.find(';', start);
            long long number = 0;
            if (readInteger(piece.substr(start, semicolon - start), number)) {
                if (skip > 0) {
                    --skip;
                } else if (colourFollows) {
                    colourFollows = false;
                    skip = number == 5 ? 1 : 3;
                } else if (number == 0 || number == 27 || number == 49) {
                    background = false;
                } else if (number == 7 || (number >= 40 && number <= 47) || (number >= 100 && number <= 107)) {
                    background = true;
                } else if (number == 38 || number == 48) {
                    background = background || number == 48;
                    colourFollows = true;
                }
            }
            if (semicolon == std::string_view::npos)
                break;
            start = semicolon + 1;
        }
    }
    return background;
}

void PendingLineEditor::makeRoom(int end)
{
    if (end <= kMaxCellCount)
        return;
    const int unit = m_width >= 1 ? m_width : 1;
    const int excess = end - kKeptCells;
    dropFront((excess + unit - 1) / unit * unit);
}

void PendingLineEditor::dropFront(int count)
{
    const int removed = std::min(count, size());
    breakPairAt(removed); // a wide character across the cut
    noteFrontDrop(removed);
    m_cells.dropFront(static_cast<std::size_t>(removed));
    m_cursor -= count;
    if (m_dirtyFrom != kClean)
        m_dirtyFrom = std::max(m_dirtyFrom - removed, 0);
    // Whole rows keep their columns; a line without a width moves them all.
    if (m_width < 1)
        settleTabs(0, size() - 1);
}

void PendingLineEditor::fillTo(int end)
{
    if (size() < end) {
        markDirty(size());
        m_cells.resize(static_cast<std::size_t>(end));
    }
}

void PendingLineEditor::blank(int index)
{
    m_cells[index] = Cell{};
    markDirty(index);
}

std::uint32_t PendingLineEditor::erasePen()
{
    // Back colour erase, as xterm and tmux have it: the erased cells take
    // the pen's background and nothing else of it.
    if (m_pen.empty() || !styleHasBackground(m_pen))
        return 0;
    SGRStyle pen;
    LineText::scanStyle(m_pen, pen);
    SGRStyle erased;
    erased.background = pen.background;
    return erased.isDefault() ? 0 : intern(erased.serialization());
}

void PendingLineEditor::eraseRange(int first, int last, std::uint32_t pen)
{
    if (first > last)
        return;
    // The line may grow up to its bound; a drop at the front moves the
    // range with it.
    const int before = m_cursor;
    makeRoom(last + 1);
    first -= before - m_cursor;
    last -= before - m_cursor;
    if (last < 0)
        return;
    first = std::max(first, 0);
    if (last >= size())
        m_cells.resize(static_cast<std::size_t>(last + 1));
    breakPairAt(first);
    breakPairAt(last + 1);
    std::fill(m_cells.begin() + first, m_cells.begin() + (last + 1), Cell{GlyphWord::kBlank, pen});
    markDirty(first);
    settleTabs(first, last);
}

void PendingLineEditor::blankRange(int first, int last)
{
    if (first > last)
        return;
    breakPairAt(first);
    breakPairAt(last + 1);
    std::fill(m_cells.begin() + first, m_cells.begin() + (last + 1), Cell{});
    markDirty(first);
}

// Half a wide character is never left: when an edit separates the halves at
// `index`, both become blanks, as terminals do.
void PendingLineEditor::breakPairAt(int index)
{
    // Both halves of the broken character become blanks that keep its
    // attributes, as the committed lines' fold leaves them.
    if (index > 0 && index < size() && GlyphWord::isContinuation(m_cells[index].glyph)) {
        if (m_cells[index].glyph == kTabFill) {
            breakTab(index);
            return;
        }
        m_cells[index - 1] = Cell{GlyphWord::kBlank, m_cells[index - 1].style};
        m_cells[index] = Cell{GlyphWord::kBlank, m_cells[index].style};
        markDirty(index - 1);
    }
}

void PendingLineEditor::removeFrom(int index)
{
    if (index >= size())
        return;
    breakPairAt(index);
    m_cells.resize(static_cast<std::size_t>(index));
    markDirty(index);
}

void PendingLineEditor::trimTrailingBlanks()
{
    while (!m_cells.empty() && isTrimmable(m_cells.back()))
        m_cells.pop_back();
    markDirty(size());
}

void PendingLineEditor::markDirty(int index)
{
    m_dirtyFrom = std::min(m_dirtyFrom, index);
}

bool PendingLineEditor::isTrimmable(Cell cell) const
{
    return cell.glyph == GlyphWord::kBlank && !m_pens.hasBackground(cell.style);
}

int PendingLineEditor::renderEnd() const
{
    int end = size();
    while (end > m_cursor && isTrimmable(m_cells[end - 1]))
        --end;
    return end;
}

std::uint32_t PendingLineEditor::penStyle()
{
    if (m_penStyle == kNoStyle)
        m_penStyle = intern(m_pen);
    return m_penStyle;
}

std::uint32_t PendingLineEditor::intern(const std::string& pen)
{
    if (pen.empty())
        return 0;
    if (const std::uint32_t found = m_pens.find(pen); found != PenTable::kNone)
        return found;
    if (m_pens.size() >= m_styleCollectAt || m_pens.textBytes() >= m_styleBytesCollectAt)
        collectStyles();
    return m_pens.add(pen, styleHasBackground(pen));
}

// Pens no cell uses any more go; the cells keep theirs under new indices.
void PendingLineEditor::collectStyles()
{
    std::vector<std::uint32_t> remap(m_pens.size(), kNoStyle);
    PenTable kept;
    remap[0] = 0;
    for (Cell& cell : m_cells) {
        std::uint32_t& to = remap[cell.style];
        if (to == kNoStyle)
            to = kept.add(m_pens.text(cell.style), m_pens.hasBackground(cell.style));
        cell.style = to;
    }
    m_pens = std::move(kept);
    m_penStyle = kNoStyle;
    // Room for as many new pens as a pass over the cells costs, so the
    // passes stay a small share of the writes, but never much more text in
    // unused pens than in used ones.
    m_styleCollectAt = std::max<std::size_t>(64, 2 * m_pens.size() + m_cells.size() / 8);
    m_styleBytesCollectAt = 2 * m_pens.textBytes() + (std::size_t{1} << 20);
}

std::uint32_t PendingLineEditor::newCluster(std::string text)
{
    if (m_clusters.size() >= m_clusterCollectAt)
        collectClusters();
    m_clusters.push_back(std::move(text));
    return static_cast<std::uint32_t>(m_clusters.size() - 1);
}

void PendingLineEditor::collectClusters()
{
    std::vector<std::uint32_t> remap(m_clusters.size(), UINT32_MAX);
    std::vector<std::string> kept;
    for (Cell& cell : m_cells) {
        if (!GlyphWord::isCluster(cell.glyph))
            continue;
        std::uint32_t& to = remap[GlyphWord::value(cell.glyph)];
        if (to == UINT32_MAX) {
            to = static_cast<std::uint32_t>(kept.size());
            kept.push_back(std::move(m_clusters[GlyphWord::value(cell.glyph)]));
        }
        cell.glyph = (cell.glyph & ~GlyphWord::kValueMask) | to;
    }
    m_clusters = std::move(kept);
    m_clusterCollectAt = std::max<std::size_t>(64, 2 * m_clusters.size() + m_cells.size() / 8);
}

void PendingLineEditor::appendGlyph(std::string& out, std::uint32_t glyph) const
{
    if (GlyphWord::isContinuation(glyph))
        return;
    if (GlyphWord::isCluster(glyph))
        out += m_clusters[GlyphWord::value(glyph)];
    else
        Unicode::appendUtf8(out, GlyphWord::value(glyph));
}

std::size_t PendingLineEditor::glyphBytes(std::uint32_t glyph) const
{
    if (GlyphWord::isContinuation(glyph))
        return 0;
    if (GlyphWord::isCluster(glyph))
        return m_clusters[GlyphWord::value(glyph)].size();
    return utf8Length(GlyphWord::value(glyph));
}

std::pair<int, std::size_t> PendingLineEditor::resumePoint(int cell) const
{
    const RenderState& r = m_render;
    const auto it = std::upper_bound(
        r.checkpoints.begin(), r.checkpoints.end(), cell + r.cellShift,
        [](long long c, const std::pair<long long, long long>& point) { return c < point.first; });
    if (it == r.checkpoints.begin())
        return {0, 0};
    const auto& point = *std::prev(it);
    return {static_cast<int>(point.first - r.cellShift), static_cast<std::size_t>(point.second + r.byteShift)};
}

void PendingLineEditor::renderCells(std::string& out, int from, int to, RenderState* marks) const
{
    std::uint32_t run = from > 0 ? m_cells[from - 1].style : 0;
    const Cell* cells = m_cells.data();
    int lastMark = 0;
    if (marks && !marks->checkpoints.empty())
        lastMark = static_cast<int>(marks->checkpoints.back().first - marks->cellShift);
    int i = from;
    while (i < to) {
        if (marks && i - lastMark >= kCheckpointSpacing) {
            marks->checkpoints.emplace_back(i + marks->cellShift,
                                            static_cast<long long>(out.size()) - marks->byteShift);
            lastMark = i;
        }
        // Plain ASCII in the current pen, up to the next resume point: the
        // bulk of most lines.
        const int stop = marks ? std::min(to, lastMark + kCheckpointSpacing) : to;
        int j = i;
        while (j < stop && cells[j].glyph - GlyphWord::of(0, 1) < 0x80 && cells[j].style == run)
            ++j;
        if (j > i) {
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(j - i));
            char* dest = out.data() + at;
            for (int k = i; k < j; ++k)
                *dest++ = static_cast<char>(cells[k].glyph);
            i = j;
            continue;
        }
        const Cell cell = cells[i];
        if (cell.style != run) {
            if (run != 0)
                out += kReset;
            out += m_pens.text(cell.style);
            run = cell.style;
        }
        appendGlyph(out, cell.glyph);
        ++i;
    }
}

void PendingLineEditor::appendPen(std::string& out, int end) const
{
    const std::uint32_t run = end > 0 ? m_cells[end - 1].style : 0;
    if (m_pens.text(run) != m_pen) {
        if (run != 0)
            out += kReset;
        out += m_pen;
    }
}

std::string PendingLineEditor::renderedLine() const
{
    const int end = size();
    std::string out;
    out.reserve(static_cast<std::size_t>(end) + m_pen.size() + 8);
    renderCells(out, 0, end, nullptr);
    appendPen(out, end);
    return out;
}

std::string PendingLineEditor::rendered() const
{
    const int end = renderEnd();
    std::string out;
    out.reserve(static_cast<std::size_t>(end) + m_pen.size() + 8);
    renderCells(out, 0, end, nullptr);
    appendPen(out, end);
    return out;
}

// Rows dropped from the front (the line at its bound) change the start of
// the rendering only: the caller's string loses the bytes of those rows and
// the next cell gets its pen as a fresh rendering would start it.
void PendingLineEditor::noteFrontDrop(int count)
{
    RenderState& r = m_render;
    if (!r.valid || count == 0)
        return;
    if (count >= std::min(m_dirtyFrom, r.end)) {
        r.valid = false;
        return;
    }
    auto [from, offset] = resumePoint(count);
    std::uint32_t run = from > 0 ? m_cells[from - 1].style : 0;
    for (int i = from; i < count; ++i) {
        const Cell cell = m_cells[i];
        if (cell.style != run) {
            offset += (run != 0 ? kReset.size() : 0) + m_pens.text(cell.style).size();
            run = cell.style;
        }
        offset += glyphBytes(cell.glyph);
    }
    const std::uint32_t next = m_cells[count].style;
    std::size_t erase = offset;
    std::string insert;
    if (next == run)
        insert = m_pens.text(next);
    else if (run != 0)
        erase += kReset.size();

    while (!r.checkpoints.empty() && r.checkpoints.front().first - r.cellShift <= count)
        r.checkpoints.pop_front();
    const long long delta = static_cast<long long>(insert.size()) - static_cast<long long>(erase);
    r.cellShift += count;
    r.byteShift += delta;
    r.end -= count;
    r.cellBytes = static_cast<std::size_t>(static_cast<long long>(r.cellBytes) + delta);
    if (r.frontEdit) {
        // The earlier cut already stands in front: this one goes on past it.
        if (erase < r.insertFront.size()) {
            r.valid = false;
            return;
        }
        erase = r.eraseFront + (erase - r.insertFront.size());
    }
    r.frontEdit = true;
    r.eraseFront = erase;
    r.insertFront = std::move(insert);
}

void PendingLineEditor::updateRendering(std::string& rendering)
{
    const int end = renderEnd();
    RenderState& r = m_render;
    bool incremental = r.valid && rendering.size() == r.callerBytes;
    if (incremental && r.frontEdit) {
        if (r.eraseFront <= rendering.size())
            rendering.replace(0, r.eraseFront, r.insertFront);
        else
            incremental = false;
    }
    int from = 0;
    if (incremental) {
        const int valid = std::min({m_dirtyFrom, r.end, end});
        if (valid == r.end) {
            from = valid;
            rendering.resize(r.cellBytes);
        } else {
            std::size_t offset;
            std::tie(from, offset) = resumePoint(valid);
            rendering.resize(offset);
            while (!r.checkpoints.empty() && r.checkpoints.back().first - r.cellShift > from)
                r.checkpoints.pop_back();
        }
    } else {
        rendering.clear();
        r.checkpoints.clear();
        r.cellShift = 0;
        r.byteShift = 0;
    }
    renderCells(rendering, from, end, &r);
    r.cellBytes = rendering.size();
    appendPen(rendering, end);
    r.end = end;
    r.callerBytes = rendering.size();
    r.valid = true;
    r.frontEdit = false;
    r.eraseFront = 0;
    r.insertFront.clear();
    m_dirtyFrom = kClean;
}

bool PendingLineEditor::boundRendering(std::string& rendering, std::size_t maxBytes)
{
    if (!m_render.valid || rendering.size() != m_render.callerBytes)
        updateRendering(rendering);
    // The pen put in front of the first cell kept may take a step more.
    for (int step = 0; step < 4 && rendering.size() > maxBytes; ++step) {
        const int end = m_render.end;
        // Never the whole line: the last cell stays.
        const int cut = std::min(cellAtOffset(rendering.size() - maxBytes), end - 1);
        if (cut <= 0)
            return false;
        const int cursor = m_cursor;
        dropFront(cut);
        if (cursor < cut)
            m_cursor = 0;
        updateRendering(rendering);
    }
    return rendering.size() <= maxBytes;
}

int PendingLineEditor::cellAtOffset(std::size_t offset) const
{
    // The last resume point before `offset`, then cell by cell as
    // renderCells() writes them.
    const RenderState& r = m_render;
    const auto it = std::upper_bound(r.checkpoints.begin(), r.checkpoints.end(), offset,
                                     [&](std::size_t at, const std::pair<long long, long long>& point) {
                                         return static_cast<long long>(at) < point.second + r.byteShift;
                                     });
    int cell = 0;
    std::size_t bytes = 0;
    if (it != r.checkpoints.begin()) {
        cell = static_cast<int>(std::prev(it)->first - r.cellShift);
        bytes = static_cast<std::size_t>(std::prev(it)->second + r.byteShift);
    }
    std::uint32_t run = cell > 0 ? m_cells[cell - 1].style : 0;
    const int end = std::min(r.end, size());
    for (; cell < end && bytes < offset; ++cell) {
        const Cell c = m_cells[cell];
        if (c.style != run) {
            bytes += (run != 0 ? kReset.size() : 0) + m_pens.text(c.style).size();
            run = c.style;
        }
        bytes += glyphBytes(c.glyph);
    }
    return cell;
}

bool PendingLineEditor::renderedPieces(std::string_view rendering, std::vector<LinePiece>& pieces) const
{
    pieces.clear();
    const RenderState& r = m_render;
    if (!r.valid || rendering.size() != r.callerBytes || r.end > size())
        return false;
    // Each pen the line uses is decoded once, from default as the line
    // styler reads it after the reset in front of it.
    thread_local std::vector<SGRStyle> decoded;
    thread_local std::vector<std::uint8_t> known;
    thread_local SGR::ParameterList scratch;
    decoded.resize(m_pens.size());
    known.assign(m_pens.size(), 0);
    const auto penOf = [&](std::uint32_t index) -> const SGRStyle& {
        if (!known[index]) {
            SGRStyle pen;
            const std::string_view text = m_pens.text(index);
            EscapeScanner scanner(text, {});
            EscapeToken token;
            while (scanner.next(token))
                if (token.isSGR())
                    SGR::applyToPen(pen, token.parameters, scratch);
            decoded[index] = pen;
            known[index] = 1;
        }
        return decoded[index];
    };
    const Cell* cells = m_cells.data();
    std::uint32_t run = 0;
    std::size_t offset = 0;
    bool penChanged = false;
    for (int i = 0; i < r.end; ++i) {
        const Cell cell = cells[i];
        if (cell.style != run || pieces.empty()) {
            if (cell.style != run) {
                offset += (run != 0 ? kReset.size() : 0) + m_pens.text(cell.style).size();
                run = cell.style;
                penChanged = true;
            }
            LinePiece& piece = pieces.emplace_back();
            piece.begin = piece.end = static_cast<std::uint32_t>(offset);
            piece.pen = penOf(run);
        }
        if (!GlyphWord::isCluster(cell.glyph) && !GlyphWord::isContinuation(cell.glyph)) {
            const char32_t scalar = GlyphWord::value(cell.glyph);
            // Controls edit the line when it is read, and a mark right after
            // a pen change joins the character before it.
            if ((scalar < 0x20 && scalar != U'\t') || scalar == 0x7F
                || (penChanged && scalar >= 0x80 && Unicode::displayWidth(scalar) == 0)) {
                pieces.clear();
                return false;
            }
        }
        if (GlyphWord::isCluster(cell.glyph) && penChanged
            && Unicode::displayWidth(Unicode::decodeUtf8(m_clusters[GlyphWord::value(cell.glyph)], 0).scalar) == 0) {
            pieces.clear();
            return false;
        }
        if (!GlyphWord::isContinuation(cell.glyph))
            penChanged = false;
        offset += glyphBytes(cell.glyph);
        pieces.back().end = static_cast<std::uint32_t>(offset);
    }
    if (offset != r.cellBytes) {
        pieces.clear();
        return false;
    }
    return true;
}

} // namespace vantile
