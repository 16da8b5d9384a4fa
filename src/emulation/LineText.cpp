#include "emulation/LineText.h"

#include "emulation/ByteSearch.h"
#include "emulation/EscapeScanner.h"
#include "emulation/PenTransitions.h"
#include "emulation/SGR.h"
#include "platform/CellIterator.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace vantile::LineText {

namespace {

constexpr auto npos = std::string_view::npos;
constexpr char kEsc = '\x1b';

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

std::size_t findEither(std::string_view text, std::size_t from, char a, char b)
{
    return ByteSearch::findAny(text, from, a, b);
}

void appendTransition(std::string& out, const SGRStyle& pen)
{
    if (pen.isDefault()) {
        out += "\x1b[0m";
        return;
    }
    // Absolute, so the text that follows does not depend on what came before.
    const std::size_t at = out.size();
    pen.appendSerialization(out);
    out.insert(at + 2, "0;");
}

// A CR cuts the sequence it falls into: the terminal has moved on. TAB moves
// the cursor.
constexpr EscapeScanner::Options kFoldOptions{.controls = EscapeScanner::bit('\r') | EscapeScanner::bit('\t'),
                                              .crCutsSequences = true};

constexpr std::size_t kTabWidth = 8;

std::size_t nextTabStop(std::size_t column)
{
    return (column / kTabWidth + 1) * kTabWidth;
}

// Index of the first non-ASCII byte in [from, to), or `to`.
std::size_t asciiEnd(std::string_view text, std::size_t from, std::size_t to)
{
    return ByteSearch::findNonAscii(text, from, to);
}

// The folded line as a terminal holds it: one cell per column, a wide
// character in two, each cell with the pen it was written with, and the
// sequences that take no cell. A progress bar stores thousands of cells per
// committed line, so a cell is small: its text is a range of the line (or of
// the joined clusters) and its pen an index into the line's pens.
class CarriageReturnFolder {
public:
    CarriageReturnFolder(std::string_view line, const SGRStyle& startPen)
        : m_line(line)
        , m_pen(startPen)
    {
        // Pen 0 is the default, which blank and erased cells have; pen 1 the
        // one the line starts with.
        m_pens.push_back(SGRStyle());
        m_pens.push_back(startPen);
        m_penIndex = 1;
    }

    // `everyCell` writes each segment's cells even where a later segment
    // covers them all: the plain fold, kept to check the shortcut against.
    std::string fold(bool everyCell = false)
    {
        thread_local std::vector<Segment> segments;
        segments.clear();
        readSegments(segments);
        if (!everyCell)
            markCovered(segments);
        for (const Segment& segment : segments) {
            m_cursor = 0; // after the CR before it, or at the line's start
            if (segment.covered) {
                // Only the pen matters: a later segment writes every cell
                // this one would.
                if (segment.hasEscape)
                    readPens(segment.begin, segment.end);
                continue;
            }
            // Tokens never cross a CR, so the segment frames alone as it
            // does within the line.
            EscapeScanner scanner(m_line, kFoldOptions);
            scanner.seek(segment.begin);
            EscapeToken token;
            while (scanner.position() < segment.end && scanner.next(token)) {
                switch (token.kind) {
                case EscapeToken::Kind::Text: write(token.begin, token.end); break;
                case EscapeToken::Kind::Control: tab(); break; // a CR only ends a segment
                default: readEscape(token); break;
                }
            }
        }
        return serialize();
    }

private:
    // The stretch of the line after a CR (or the line's start) up to the
    // next CR. A simple one holds only text and SGR (and dropped fragments):
    // it writes its cells from column 0 on, each where it would whatever
    // came before, so one that a later simple one outwrites, with only
    // simple ones between, leaves nothing but its pen behind. Its width is
    // known only between two bounds without walking its clusters.
    struct Segment {
        std::size_t begin = 0; // its bytes, without the CRs around it
        std::size_t end = 0;
        std::size_t most = 0; // columns it writes, at most
        std::size_t least = 0; // and at least
        bool simple = true;
        bool covered = false;
        bool hasEscape = false; // some sequence, whole or not, lies in it
    };

    // Box drawing and block elements (U+2500 to U+259F), the bars of many
    // progress meters: one column each, and like ASCII they start a cluster
    // after ASCII or one another. Gives their UTF-8 length at `i`, or 0.
    static std::size_t barCharacterAt(std::string_view text, std::size_t i)
    {
        if (i + 3 > text.size() || text[i] != '\xE2')
            return 0;
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        const auto b2 = static_cast<unsigned char>(text[i + 2]);
        if ((b2 & 0xC0) != 0x80)
            return 0;
        return b1 == 0x94 || b1 == 0x95 || (b1 == 0x96 && b2 <= 0x9F) ? 3 : 0;
    }

    // Bounds on the columns a text token of a simple segment takes. Every
    // cluster takes the width of its first character (at most 2, 1 when it
    // is ASCII or a bar character; a lone mark at most 1), so counting 1 for
    // those and 2 for any other byte bounds it from above. From below: an
    // ASCII or bar character whose text neighbour before it is one too (or
    // none) starts a cell of its own, one that nothing joins it to.
    static void measure(std::string_view text, Segment& segment, bool& afterPlain)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            if (isAscii(text[i])) {
                const std::size_t end = asciiEnd(text, i, text.size());
                const std::size_t count = end - i;
                segment.most += count;
                segment.least += afterPlain ? count : count - 1;
                afterPlain = true;
                i = end;
                continue;
            }
            if (const std::size_t length = barCharacterAt(text, i)) {
                segment.most += 1;
                segment.least += afterPlain ? 1 : 0;
                afterPlain = true;
                i += length;
                continue;
            }
            segment.most += 2;
            afterPlain = false;
            ++i;
        }
    }

    // Where a sequence starting with the ESC at `escape` ends, and whether
    // it is complete, framed as the scanner frames it: a control sequence of
    // plain parameters (nearly every sequence of coloured output) in one
    // look at its bytes, any other by the scanner. `sgr` tells whether it is
    // an SGR, and `parameters` then holds its parameter text and `packed`
    // their bytes as plainParametersEnd packs them (unless `viaScanner`).
    struct Framed {
        std::size_t end = 0;
        bool complete = false;
        bool sgr = false;
        bool viaScanner = false;
        std::uint64_t packed = 0;
        std::string_view parameters;
    };
    Framed frame(std::size_t escape) const
    {
        Framed framed;
        const std::size_t n = m_line.size();
        if (escape + 1 < n && m_line[escape + 1] == '[') {
            const std::size_t k = SGR::plainParametersEnd(m_line, escape + 2, framed.packed);
            if (k < n && framing::kCSIByteClasses[static_cast<unsigned char>(m_line[k])] == framing::kFinalByte) {
                framed.end = k + 1;
                framed.complete = true;
                framed.sgr = m_line[k] == 'm';
                framed.parameters = m_line.substr(escape + 2, k - escape - 2);
                return framed;
            }
        }
        EscapeScanner scanner(m_line, kFoldOptions);
        scanner.seek(escape);
        EscapeToken token;
        scanner.next(token);
        framed.end = token.end;
        framed.complete = token.complete;
        framed.sgr = token.isSGR();
        framed.viaScanner = true;
        framed.parameters = token.parameters;
        return framed;
    }

    // The segments between CRs, each measured; TAB and any complete
    // sequence other than SGR make one not simple.
    void readSegments(std::vector<Segment>& segments) const
    {
        constexpr std::uint32_t kStops = EscapeScanner::bit('\r') | EscapeScanner::bit('\t') | EscapeScanner::bit(kEsc);
        const std::size_t n = m_line.size();
        segments.push_back(Segment{});
        bool afterPlain = true; // no text yet
        for (std::size_t at = 0;;) {
            const std::size_t stop = std::min(ByteSearch::findControl(m_line, at, kStops, false), n);
            Segment& segment = segments.back();
            if (stop > at)
                measure(m_line.substr(at, stop - at), segment, afterPlain);
            if (stop == n) {
                segment.end = n;
                return;
            }
            if (m_line[stop] == '\r') {
                segment.end = stop;
                segments.push_back(Segment{.begin = stop + 1});
                afterPlain = true;
                at = stop + 1;
            } else if (m_line[stop] == '\t') {
                segment.simple = false;
                at = stop + 1;
            } else {
                const Framed framed = frame(stop);
                segment.hasEscape = true;
                if (framed.complete && !framed.sgr)
                    segment.simple = false;
                at = std::max(framed.end, stop + 1);
            }
        }
    }

    // The SGRs of bytes [begin, end) applied to the pen, the rest skipped:
    // a covered segment holds nothing else that counts.
    void readPens(std::size_t begin, std::size_t end)
    {
        thread_local SGR::PenTransitions transitions;
        const std::string_view bytes = m_line.substr(0, end);
        for (std::size_t at = begin; at < end;) {
            const std::size_t escape = ByteSearch::findNear(bytes, at, kEsc);
            if (escape == ByteSearch::npos)
                return;
            const Framed framed = frame(escape);
            if (framed.sgr) {
                SGRStyle pen = m_pen;
                if (framed.viaScanner)
                    SGR::applyToPen(pen, framed.parameters, m_parameters);
                else
                    transitions.apply(pen, framed.parameters, framed.packed, m_parameters);
                setPen(pen);
            }
            at = std::max(framed.end, escape + 1);
        }
    }

    // A simple segment is covered when a later one writes at least as many
    // columns with only simple ones from here to there.
    static void markCovered(std::vector<Segment>& segments)
    {
        std::size_t reach = 0; // the most columns a later simple run surely writes
        for (std::size_t i = segments.size(); i-- > 0;) {
            Segment& segment = segments[i];
            if (!segment.simple) {
                reach = 0;
                continue;
            }
            segment.covered = segment.most <= reach && reach > 0;
            reach = std::max(reach, segment.least);
        }
    }

    enum class Shape : std::uint8_t {
        narrow, // a character in one column, or a blank when the text is empty
        wide, // the left half of a character in two columns
        rightHalf, // the right half of the wide character before it
        tabStart, // where a TAB over never-written cells starts
        tabGap, // the further cells it passes over
    };
    struct Cell {
        std::uint32_t offset = 0; // in the line, or in m_joined when `joined`
        std::uint32_t length = 0; // 0 for a blank
        std::uint32_t pen = 0; // index into m_pens
        Shape shape = Shape::narrow;
        bool joined = false;

        bool isBlank() const { return length == 0 && shape == Shape::narrow; }
    };
    struct Kept {
        std::string_view text;
        std::size_t column; // emitted before the cell of this column
    };

    std::string_view textOf(const Cell& cell) const
    {
        return (cell.joined ? std::string_view(m_joined) : m_line).substr(cell.offset, cell.length);
    }

    static bool showsOnBlank(const SGRStyle& pen)
    {
        return pen.background.kind() != SGRStyle::ColorSpec::Kind::none || pen.inverse || pen.underline
            || pen.strikethrough || pen.overline;
    }

    bool samePen(std::uint32_t a, std::uint32_t b) const { return a == b || m_pens[a] == m_pens[b]; }

    static Cell blankWithPen(std::uint32_t pen) { return Cell{0, 0, pen, Shape::narrow, false}; }

    // A wide character that loses one half loses both: the other half
    // becomes a blank, as on a terminal.
    void splitWideAt(std::size_t column)
    {
        if (column >= m_cells.size() || m_cells[column].shape != Shape::rightHalf)
            return;
        m_cells[column - 1] = blankWithPen(m_cells[column - 1].pen);
        m_cells[column] = blankWithPen(m_cells[column].pen);
    }

    // A TAB overwritten or cut in part leaves the rest of its cells blank,
    // as a terminal shows them.
    void splitTabAt(std::size_t column)
    {
        if (column >= m_cells.size() || m_cells[column].shape != Shape::tabGap)
            return;
        std::size_t first = column;
        while (m_cells[first].shape == Shape::tabGap)
            --first; // a gap always follows the TAB's start
        for (std::size_t k = first; k < m_cells.size() && (k == first || m_cells[k].shape == Shape::tabGap); ++k)
            m_cells[k] = blankWithPen(m_cells[k].pen);
    }

    void put(std::size_t offset, std::size_t length, std::size_t width)
    {
        splitWideAt(m_cursor);
        splitWideAt(m_cursor + width);
        splitTabAt(m_cursor);
        splitTabAt(m_cursor + width);
        if (m_cells.size() < m_cursor + width)
            m_cells.resize(m_cursor + width);
        const auto pen = static_cast<std::uint32_t>(m_penIndex);
        m_cells[m_cursor] = Cell{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), pen,
                                 width == 2 ? Shape::wide : Shape::narrow, false};
        if (width == 2)
            m_cells[m_cursor + 1] = Cell{0, 0, pen, Shape::rightHalf, false};
        m_cursor += width;
    }

    // ASCII characters that no mark follows, one cell each, in one step:
    // only the cells at both ends can cut a wide character.
    void putAscii(std::size_t from, std::size_t to)
    {
        const std::size_t count = to - from;
        splitWideAt(m_cursor);
        splitWideAt(m_cursor + count);
        splitTabAt(m_cursor);
        splitTabAt(m_cursor + count);
        if (m_cells.size() < m_cursor + count)
            m_cells.resize(m_cursor + count);
        const auto pen = static_cast<std::uint32_t>(m_penIndex);
        Cell* cell = m_cells.data() + m_cursor;
        for (std::size_t i = from; i < to; ++i)
            *cell++ = Cell{static_cast<std::uint32_t>(i), 1, pen, Shape::narrow, false};
        m_cursor += count;
    }

    // The written character just before the cursor, which a mark joins.
    Cell* characterBeforeCursor()
    {
        if (m_cursor == 0)
            return nullptr;
        std::size_t column = m_cursor - 1;
        if (m_cells[column].shape == Shape::rightHalf)
            --column;
        Cell& cell = m_cells[column];
        return cell.length == 0 ? nullptr : &cell;
    }

    // A mark after blanks goes on the blank before the cursor, as tmux and
    // the editor put it; a TAB there is blanks from then on.
    Cell* blankBeforeCursor()
    {
        const std::size_t column = m_cursor - 1;
        Cell& cell = m_cells[column];
        if (cell.shape == Shape::rightHalf || cell.shape == Shape::wide)
            return nullptr;
        if (cell.shape == Shape::tabGap)
            splitTabAt(column);
        else if (column + 1 < m_cells.size() && m_cells[column + 1].shape == Shape::tabGap)
            splitTabAt(column + 1);
        cell = blankWithPen(cell.pen);
        return &cell;
    }

    void join(Cell& cell, std::string_view cluster)
    {
        std::string joined;
        joined.reserve(cell.length + cluster.size() + 1);
        joined.append(cell.length == 0 ? std::string_view(" ") : textOf(cell)).append(cluster);
        cell.offset = static_cast<std::uint32_t>(m_joined.size());
        cell.length = static_cast<std::uint32_t>(joined.size());
        cell.joined = true;
        m_joined += joined;
    }

    void write(std::size_t from, std::size_t to)
    {
        // Two ASCII bytes always have a cluster boundary between them (no CR
        // reaches here), so all but the last byte of an ASCII stretch are
        // cells of their own; the last may take a mark that follows.
        const std::size_t ascii = asciiEnd(m_line, from, to);
        const std::size_t plainEnd = ascii == to ? to : (ascii > from ? ascii - 1 : from);
        if (plainEnd > from)
            putAscii(from, plainEnd);
        if (plainEnd < to)
            writeClusters(plainEnd, to);
    }

    void writeClusters(std::size_t from, std::size_t to)
    {
        Unicode::CellIterator it(m_line.substr(from, to - from));
        std::string_view cluster;
        while (it.next(cluster)) {
            const auto offset = static_cast<std::size_t>(cluster.data() - m_line.data());
            if (isAscii(cluster[0])) {
                put(offset, cluster.size(), 1);
                continue;
            }
            // A combining mark behind an escape sequence still joins the
            // character before it, and so does anything of no width. (At
            // column 0 there is none to join, and it takes a cell.)
            const std::size_t width = Unicode::columnWidth(cluster);
            Cell* base = characterBeforeCursor();
            if (!base && width == 0 && m_cursor > 0)
                base = blankBeforeCursor();
            if (base && width == 0)
                join(*base, cluster);
            else
                put(offset, cluster.size(), width == 0 ? 1 : width);
        }
    }

    // A TAB from the end of the line keeps being a TAB; one that starts over
    // written cells only moves over them, and the cells past them it passes
    // stay never written.
    void tab()
    {
        const std::size_t stop = nextTabStop(m_cursor);
        const bool whole = m_cursor == m_cells.size();
        for (std::size_t column = m_cells.size(); column < stop; ++column) {
            if (!whole)
                m_cells.push_back(Cell{});
            else
                m_cells.push_back(Cell{0, 0, static_cast<std::uint32_t>(m_penIndex),
                                       column == m_cursor ? Shape::tabStart : Shape::tabGap, false});
        }
        m_cursor = stop;
    }

    void cursorForward(std::string_view parameters)
    {
        const std::string_view first = parameters.substr(0, parameters.find(';'));
        int count = 0; // empty or 0 moves one column
        std::from_chars(first.data(), first.data() + first.size(), count);
        // A few bytes must not ask for gigabytes: moves stop where no line
        // is ever shown (a committed line keeps 16384 bytes).
        constexpr std::size_t kMaxForwardColumn = 32768;
        const std::size_t limit = std::max(m_cursor, kMaxForwardColumn);
        m_cursor = std::min(m_cursor + (count > 0 ? static_cast<std::size_t>(count) : 1), limit);
        if (m_cells.size() < m_cursor)
            m_cells.resize(m_cursor);
    }

    void keep(std::size_t from, std::size_t to)
    {
        // Later sequences must not move ahead of earlier ones (a mode set then
        // reset must stay in that order), so a sequence written after a CR
        // lands no earlier than the one before it.
        const std::size_t column = m_kept.empty() ? m_cursor : std::max(m_cursor, m_kept.back().column);
        m_kept.push_back(Kept{m_line.substr(from, to - from), column});
    }

    // Erase in line: what is erased becomes blank, and blanks at the end are
    // nothing at all. Without it "\r ESC[K done" would keep the tail of the
    // longer text it replaced.
    void eraseInLine(std::string_view parameters)
    {
        const std::string_view first = parameters.substr(0, parameters.find(';'));
        int mode = 0; // empty or not a number counts as 0
        std::from_chars(first.data(), first.data() + first.size(), mode);
        std::size_t last;
        switch (mode) {
        case 0:
            splitWideAt(m_cursor);
            splitTabAt(m_cursor);
            if (m_cursor < m_cells.size())
                m_cells.resize(m_cursor);
            return;
        case 1:
            last = std::min(m_cursor + 1, m_cells.size());
            splitWideAt(last);
            splitTabAt(last);
            break;
        case 2: last = m_cells.size(); break;
        default: return;
        }
        for (std::size_t col = 0; col < last; ++col)
            m_cells[col] = Cell{};
    }

    void setPen(const SGRStyle& pen)
    {
        if (pen == m_pen)
            return;
        m_pen = pen;
        if (pen == m_pens[0]) {
            m_penIndex = 0;
            return;
        }
        m_pens.push_back(pen);
        m_penIndex = m_pens.size() - 1;
    }

    // Sequences cut by a CR or by the end, and strings broken off by the
    // next sequence, are dropped; SGR becomes the pen of the cells after it;
    // cursor forward moves over cells; the rest is kept where it came.
    void readEscape(const EscapeToken& token)
    {
        if (!token.complete)
            return;
        if (token.isSGR()) {
            SGRStyle pen = m_pen;
            SGR::applyToPen(pen, token.parameters, m_parameters);
            setPen(pen);
            return;
        }
        if (token.kind == EscapeToken::Kind::CSI && token.plainParameters) {
            if (token.final == 'C') {
                cursorForward(token.parameters);
                return;
            }
            if (token.final == 'K')
                eraseInLine(token.parameters);
        }
        keep(token.begin, token.end);
    }

    // A TAB kept whole is written back as the TAB; `col` is its start.
    // Gives its stop, or `col` when it must be written as blanks.
    std::size_t tabRunEnd(std::size_t col, std::size_t end, std::size_t kept) const
    {
        const std::size_t stop = nextTabStop(col);
        if (stop > end)
            return col;
        for (std::size_t k = col + 1; k < stop; ++k) {
            if (m_cells[k].shape != Shape::tabGap || !samePen(m_cells[k].pen, m_cells[col].pen))
                return col;
        }
        // A sequence kept inside the run must still come out in its place.
        return kept < m_kept.size() && m_kept[kept].column < stop ? col : stop;
    }

    std::string serialize() const
    {
        // Blanks at the end are nothing, unless their pen shows on a blank:
        // the broken half of an underlined wide character stays underlined,
        // as the editor keeps it.
        std::size_t end = m_cells.size();
        while (end > 0 && m_cells[end - 1].isBlank() && !showsOnBlank(m_pens[m_cells[end - 1].pen]))
            --end;

        std::string out;
        out.reserve(m_line.size() + 16);
        std::uint32_t current = 1; // the start pen
        std::size_t k = 0;
        for (std::size_t col = 0; col < end; ++col) {
            for (; k < m_kept.size() && m_kept[k].column <= col; ++k)
                out += m_kept[k].text;
            const Cell& cell = m_cells[col];
            if (cell.shape == Shape::rightHalf)
                continue;
            if (cell.pen != current) {
                if (!(m_pens[cell.pen] == m_pens[current]))
                    appendTransition(out, m_pens[cell.pen]);
                current = cell.pen;
            }
            if (cell.shape == Shape::tabStart) {
                if (const std::size_t stop = tabRunEnd(col, end, k); stop != col) {
                    out += '\t';
                    col = stop - 1;
                    continue;
                }
            }
            if (cell.length == 0)
                out += ' ';
            else if (cell.length == 1 && !cell.joined)
                out += m_line[cell.offset];
            else
                out += textOf(cell);
        }
        for (; k < m_kept.size(); ++k)
            out += m_kept[k].text;
        // A reader scanning the result must end with the terminal's pen, also
        // when the last SGR coloured nothing that stayed visible.
        if (!(m_pen == m_pens[current]))
            appendTransition(out, m_pen);
        return out;
    }

    std::string_view m_line;
    SGRStyle m_pen; // the pen now, m_pens[m_penIndex]
    std::size_t m_penIndex = 0;
    std::vector<SGRStyle> m_pens;
    std::size_t m_cursor = 0;
    std::vector<Cell> m_cells;
    std::vector<Kept> m_kept;
    std::string m_joined; // clusters joined across a sequence
    SGR::ParameterList m_parameters;
};

// Han ideographs and precomposed Hangul syllables: nothing joins two of them
// (no mark, joiner, jamo, prepended or regional-indicator rule applies).
bool standsAlone(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xAC00 && c <= 0xD7A3);
}

// Decoded by hand: the bounds ask this at every byte they step over. Overlong
// forms and surrogates decode outside the ranges that stand alone.
bool isThreeByteStandingAlone(std::string_view text, std::size_t pos)
{
    if (pos + 3 > text.size())
        return false;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    const auto b2 = static_cast<unsigned char>(text[pos + 2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80)
        return false;
    return standsAlone((char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F));
}

// Whether 0 < q < size is a cluster boundary whatever surrounds it: between
// two ASCII bytes other than CR LF, or between two characters that stand
// alone. No rule joins across such a pair and none looks back or ahead past
// it, so the cluster walk from the front has a boundary there too and walks
// on exactly as a walk of the text cut there does.
bool isCertainBoundary(std::string_view text, std::size_t q)
{
    const char before = text[q - 1];
    const char after = text[q];
    if (isAscii(after))
        return isAscii(before) && !(before == '\r' && after == '\n');
    return q >= 3 && static_cast<unsigned char>(after) >= 0xE3 && isThreeByteStandingAlone(text, q)
        && isThreeByteStandingAlone(text, q - 3);
}

// The text's cluster boundaries near `pos` lie in [lo, hi): both ends are
// certain boundaries, so walking the clusters of that stretch alone finds
// them without walking from the front or to the end.
struct Stretch {
    std::size_t lo, hi;
};

Stretch stretchAround(std::string_view text, std::size_t pos)
{
    std::size_t lo = pos;
    while (lo > 0 && lo < text.size() && !isCertainBoundary(text, lo))
        --lo;
    std::size_t hi = pos;
    while (hi < text.size() && hi > 0 && !isCertainBoundary(text, hi))
        ++hi;
    return {lo, hi};
}

} // namespace

std::optional<Terminator> earliestLineTerminator(std::string_view text, std::size_t from)
{
    if (from >= text.size())
        return std::nullopt;
    const std::size_t at = findEither(text, from, '\r', '\n');
    if (at == npos)
        return std::nullopt;
    if (text[at] == '\n')
        return Terminator{at, at + 1, TerminatorKind::LF};
    if (at + 1 < text.size() && text[at + 1] == '\n')
        return Terminator{at, at + 2, TerminatorKind::CRLF};
    return Terminator{at, at + 1, TerminatorKind::CR};
}

std::string resolveCarriageReturns(std::string_view line, const SGRStyle& startPen)
{
    if (line.find('\r') == npos)
        return std::string(line);
    return CarriageReturnFolder(line, startPen).fold();
}

std::string resolveCarriageReturnsCellByCell(std::string_view line, const SGRStyle& startPen)
{
    if (line.find('\r') == npos)
        return std::string(line);
    return CarriageReturnFolder(line, startPen).fold(true);
}

void scanStyle(std::string_view line, SGRStyle& pen)
{
    std::size_t at = ByteSearch::findAny(line, 0, kEsc);
    if (at == npos)
        return;
    // Framed and read as the line styler frames and reads it: the pen that
    // goes on is the one the line was shown to end with. Text runs end only
    // at ESC, and a CSI of plain parameters (nearly every sequence of
    // coloured output) is framed here in one look at its bytes; any other
    // sequence is left to the scanner.
    SGR::ParameterList parameters;
    thread_local SGR::PenTransitions transitions;
    const std::size_t n = line.size();
    const auto classOf = [&](std::size_t k) { return framing::kCSIByteClasses[static_cast<unsigned char>(line[k])]; };
    while (at != npos) {
        std::size_t next;
        if (at + 1 < n && line[at + 1] == '[') {
            std::uint64_t packed;
            const std::size_t k = SGR::plainParametersEnd(line, at + 2, packed);
            if (k < n && classOf(k) == framing::kFinalByte) {
                if (line[k] == 'm')
                    transitions.apply(pen, line.substr(at + 2, k - at - 2), packed, parameters);
                at = ByteSearch::findAny(line, k + 1, kEsc);
                continue;
            }
        }
        EscapeScanner scanner(line, EscapeScanner::Options{});
        scanner.seek(at);
        EscapeToken token;
        scanner.next(token);
        if (token.isSGR())
            SGR::applyToPen(pen, token.parameters, parameters);
        next = token.end;
        at = ByteSearch::findAny(line, next, kEsc);
    }
}

std::string droppingLongSequences(std::string_view line, std::size_t maxSequenceBytes)
{
    std::string out;
    out.reserve(line.size());
    EscapeScanner scanner(line, {});
    EscapeToken token;
    while (scanner.next(token)) {
        if (token.kind != EscapeToken::Kind::Text && token.end - token.begin > maxSequenceBytes)
            continue;
        out.append(line.substr(token.begin, token.end - token.begin));
    }
    return out;
}

std::size_t rowCount(std::string_view line, int columns)
{
    const auto width = std::size_t(std::max(columns, 1));
    // Most lines are short text: a row at most, whatever they hold, unless a
    // TAB spreads over more cells than its byte.
    if (line.size() <= width && line.find('\t') == std::string_view::npos)
        return 1;
    std::size_t cells = 0;
    std::size_t rows = 1;
    const auto place = [&](std::size_t w) {
        if (cells + w > width) {
            ++rows;
            cells = 0;
        }
        cells += w;
    };
    EscapeScanner scanner(line, {.controls = 1u << 9});
    EscapeToken token;
    while (scanner.next(token)) {
        if (token.kind == EscapeToken::Kind::Control) {
            // A TAB moves to the next stop, held in the row's last column,
            // and stays put with a wrap pending: as the screen and the view
            // place it.
            if (cells < width)
                cells = std::max(cells, std::min(width - 1, (cells / 8 + 1) * 8));
            continue;
        }
        if (token.kind != EscapeToken::Kind::Text)
            continue;
        const std::string_view text = line.substr(token.begin, token.end - token.begin);
        for (std::size_t at = 0; at < text.size();) {
            if (static_cast<unsigned char>(text[at]) < 0x80) {
                place(1);
                ++at;
                continue;
            }
            const auto decoded = Unicode::decodeUtf8(text, at);
            at += std::max<std::size_t>(decoded.length, 1);
            const int w = Unicode::displayWidth(decoded.scalar);
            if (w > 0)
                place(std::size_t(std::min(w, 2)));
        }
    }
    return rows;
}

std::string truncateLine(std::string_view line, std::size_t maxUTF8Bytes)
{
    if (line.size() <= maxUTF8Bytes)
        return std::string(line);
    // The last cluster boundary at or before the bound.
    const Stretch stretch = stretchAround(line, maxUTF8Bytes);
    std::size_t cut = stretch.lo;
    Unicode::GraphemeIterator it(line.substr(stretch.lo, stretch.hi - stretch.lo));
    std::string_view cluster;
    while (it.next(cluster) && cut + cluster.size() <= maxUTF8Bytes)
        cut += cluster.size();
    std::string out;
    out.reserve(cut + 3);
    out.append(line.substr(0, cut)).append("\u2026");
    return out;
}

std::string keepTail(std::string_view text, std::size_t maxUTF8Bytes)
{
    if (text.size() <= maxUTF8Bytes)
        return std::string(text);
    // The first cluster boundary at or after the least start that fits.
    const std::size_t need = text.size() - maxUTF8Bytes;
    const Stretch stretch = stretchAround(text, need);
    std::size_t start = stretch.lo;
    Unicode::GraphemeIterator it(text.substr(stretch.lo, stretch.hi - stretch.lo));
    std::string_view cluster;
    while (start < need && it.next(cluster))
        start += cluster.size();
    return std::string(text.substr(start));
}

} // namespace vantile::LineText
