#include "emulation/LineText.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace vantile::LineText {

namespace {

constexpr auto npos = std::string_view::npos;
constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// 0x80 in every byte of `v` that is zero, 0 in the others. Unlike the usual
// (v - 0x01..) & ~v trick no borrow crosses bytes, so every flag is exact.
constexpr std::uint64_t zeroBytes(std::uint64_t v)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & low7) + low7) | v | low7);
}

// First byte at or after `from` that is `a` or `b`, in one pass of eight bytes
// a step: every line of every pane goes through here.
std::size_t findEither(std::string_view text, std::size_t from, char a, char b)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    if constexpr (std::endian::native == std::endian::little || std::endian::native == std::endian::big) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        const std::uint64_t aa = ones * static_cast<unsigned char>(a);
        const std::uint64_t bb = ones * static_cast<unsigned char>(b);
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            const std::uint64_t hits = zeroBytes(word ^ aa) | zeroBytes(word ^ bb);
            if (hits != 0) {
                const int bit = std::endian::native == std::endian::little ? std::countr_zero(hits)
                                                                           : std::countl_zero(hits);
                return i + static_cast<std::size_t>(bit / 8);
            }
        }
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b)
            return i;
    }
    return npos;
}

// Escape sequences sit a few bytes apart, where a call of memchr costs more
// than the scan.
std::size_t findEscape(std::string_view text, std::size_t from)
{
    return findEither(text, from, kEsc, kEsc);
}

bool isStringIntroducer(char c)
{
    return c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_';
}

// One control sequence, read from just behind ESC "[".
struct ControlSequence {
    std::size_t end = npos; // just past the final byte; npos when there is none
    std::size_t stop = 0; // without a final: where the scan stopped (a CR or the end)
    std::string_view body; // between "[" and the final
    char final = 0;
    bool valid = true; // no control or non-ASCII byte inside
    bool intermediates = false; // a byte of 0x20-0x2F inside

    // The parameter bytes (0x30-0x3F) in order, intermediates left out.
    std::string_view parameters(std::string& scratch) const
    {
        if (!intermediates)
            return body;
        scratch.clear();
        for (char c : body) {
            if (c >= 0x30 && c <= 0x3F)
                scratch += c;
        }
        return scratch;
    }
    // "<", "=", ">" or "?" up front: a private sequence such as CSI > 4 ; 1 m
    // (xterm's key modifier options) is not SGR, for the terminal and for
    // the line styler alike.
    bool isPrivate() const
    {
        for (char c : body) {
            if (c >= 0x30 && c <= 0x3F)
                return c >= 0x3C;
        }
        return false;
    }
    bool isSGR() const { return final == 'm' && valid && !isPrivate(); }
};

void applySGR(SGRStyle& pen, const ControlSequence& seq, std::string& scratch)
{
    // The usual reset needs no parsing.
    if (seq.body.empty() || seq.body == "0")
        pen = SGRStyle();
    else
        pen.apply(seq.parameters(scratch));
}

ControlSequence readControlSequence(std::string_view text, std::size_t bodyStart, bool stopAtCR)
{
    ControlSequence seq;
    for (std::size_t j = bodyStart; j < text.size(); ++j) {
        const auto b = static_cast<unsigned char>(text[j]);
        if (b >= 0x40 && b <= 0x7E) {
            seq.end = j + 1;
            seq.body = text.substr(bodyStart, j - bodyStart);
            seq.final = static_cast<char>(b);
            return seq;
        }
        if (b >= 0x30 && b <= 0x3F)
            continue;
        if (b >= 0x20 && b <= 0x2F) {
            seq.intermediates = true;
            continue;
        }
        if (b == '\r' && stopAtCR) {
            seq.stop = j;
            return seq;
        }
        seq.valid = false;
    }
    seq.stop = text.size();
    return seq;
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

// The folded line as a terminal holds it: one cell per cluster, each with the
// pen it was written with, and the sequences that take no cell.
class CarriageReturnFolder {
public:
    CarriageReturnFolder(std::string_view line, const SGRStyle& startPen)
        : m_line(line)
        , m_startPen(startPen)
        , m_pen(startPen)
    {
    }

    std::string fold()
    {
        const std::size_t n = m_line.size();
        std::size_t i = 0;
        while (i < n) {
            const char c = m_line[i];
            if (c == '\r') {
                m_cursor = 0;
                ++i;
            } else if (c == kEsc) {
                i = readEscape(i);
            } else {
                std::size_t end = findEither(m_line, i, '\r', kEsc);
                if (end == npos)
                    end = n;
                write(m_line.substr(i, end - i));
                i = end;
            }
        }
        return serialize();
    }

private:
    struct Cell {
        std::string_view text; // empty for a blank left by an erase
        SGRStyle pen;
    };
    struct Kept {
        std::string_view text;
        std::size_t column; // emitted before the cell of this column
    };

    void put(std::string_view cluster)
    {
        if (m_cursor < m_cells.size())
            m_cells[m_cursor] = Cell{cluster, m_pen};
        else
            m_cells.push_back(Cell{cluster, m_pen});
        ++m_cursor;
    }

    void write(std::string_view run)
    {
        Unicode::GraphemeIterator it(run);
        std::string_view cluster;
        if (!it.next(cluster))
            return;
        // A combining mark behind an escape sequence still joins the character
        // before it, as on a terminal. (At column 0 there is none to join.)
        if (m_cursor > 0 && !isAscii(cluster[0]) && !m_cells[m_cursor - 1].text.empty()) {
            Cell& previous = m_cells[m_cursor - 1];
            std::string joined;
            joined.reserve(previous.text.size() + cluster.size());
            joined.append(previous.text).append(cluster);
            if (Unicode::isSingleGrapheme(joined)) {
                previous.text = m_joined.emplace_back(std::move(joined));
                if (!it.next(cluster))
                    return;
            }
        }
        do
            put(cluster);
        while (it.next(cluster));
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
        case 0: m_cells.resize(m_cursor); return;
        case 1: last = std::min(m_cursor + 1, m_cells.size()); break;
        case 2: last = m_cells.size(); break;
        default: return;
        }
        for (std::size_t col = 0; col < last; ++col)
            m_cells[col] = Cell{};
    }

    // Reads the escape sequence at `i` and gives where the walk goes on.
    std::size_t readEscape(std::size_t i)
    {
        const std::size_t n = m_line.size();
        if (i + 1 >= n)
            return n;
        const char introducer = m_line[i + 1];
        if (isStringIntroducer(introducer)) {
            std::size_t j = i + 2;
            while (j < n && m_line[j] != kBel && m_line[j] != kEsc && m_line[j] != '\r')
                ++j;
            if (j == n || m_line[j] == '\r')
                return j; // unterminated: dropped
            if (m_line[j] == kBel) {
                keep(i, j + 1);
                return j + 1;
            }
            if (j + 1 < n && m_line[j + 1] == '\\') {
                keep(i, j + 2);
                return j + 2;
            }
            return j; // broken off by another sequence: dropped
        }
        if (introducer == '[') {
            const ControlSequence seq = readControlSequence(m_line, i + 2, true);
            if (seq.end == npos)
                return seq.stop; // cut by a CR or by the end: dropped
            if (seq.isSGR()) {
                applySGR(m_pen, seq, m_scratch);
                return seq.end;
            }
            if (seq.final == 'K' && seq.valid && !seq.intermediates && !seq.isPrivate())
                eraseInLine(seq.body);
            keep(i, seq.end);
            return seq.end;
        }
        // ESC, intermediates, final (ESC ( B, ESC 7, ...).
        std::size_t j = i + 1;
        while (j < n && m_line[j] >= 0x20 && m_line[j] <= 0x2F)
            ++j;
        if (j < n && m_line[j] >= 0x30 && m_line[j] <= 0x7E) {
            keep(i, j + 1);
            return j + 1;
        }
        return j; // no final: the ESC and its intermediates are dropped
    }

    std::string serialize() const
    {
        std::size_t end = m_cells.size();
        while (end > 0 && m_cells[end - 1].text.empty())
            --end;

        std::string out;
        out.reserve(m_line.size() + 16);
        SGRStyle current = m_startPen;
        std::size_t k = 0;
        for (std::size_t col = 0; col < end; ++col) {
            for (; k < m_kept.size() && m_kept[k].column <= col; ++k)
                out += m_kept[k].text;
            const Cell& cell = m_cells[col];
            if (!(cell.pen == current)) {
                appendTransition(out, cell.pen);
                current = cell.pen;
            }
            if (cell.text.empty())
                out += ' ';
            else
                out += cell.text;
        }
        for (; k < m_kept.size(); ++k)
            out += m_kept[k].text;
        // A reader scanning the result must end with the terminal's pen, also
        // when the last SGR coloured nothing that stayed visible.
        if (!(m_pen == current))
            appendTransition(out, m_pen);
        return out;
    }

    std::string_view m_line;
    SGRStyle m_startPen;
    SGRStyle m_pen;
    std::size_t m_cursor = 0;
    std::vector<Cell> m_cells;
    std::vector<Kept> m_kept;
    std::deque<std::string> m_joined; // clusters joined across a sequence; stable addresses
    std::string m_scratch;
};

// Han ideographs and precomposed Hangul syllables: nothing joins two of them
// (no mark, joiner, jamo, prepended or regional-indicator rule applies).
bool standsAlone(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xAC00 && c <= 0xD7A3);
}

bool isThreeByteStandingAlone(std::string_view text, std::size_t pos)
{
    const Unicode::DecodedScalar d = Unicode::decodeUtf8(text, pos);
    return d.length == 3 && standsAlone(d.scalar);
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

void scanStyle(std::string_view line, SGRStyle& pen)
{
    const std::size_t n = line.size();
    std::string scratch;
    std::size_t i = findEscape(line, 0);
    // Nothing starts with fewer than two scalars left.
    while (i != npos && i + 1 < n) {
        const char introducer = line[i + 1];
        if (isStringIntroducer(introducer)) {
            const std::size_t j = findEither(line, i + 2, kBel, kEsc);
            if (j == npos)
                return;
            if (line[j] == kBel)
                i = j + 1;
            else if (j + 1 < n && line[j + 1] == '\\')
                i = j + 2;
            else
                i = j;
        } else if (introducer == '[') {
            const ControlSequence seq = readControlSequence(line, i + 2, false);
            if (seq.end == npos)
                return;
            if (seq.isSGR())
                applySGR(pen, seq, scratch);
            i = seq.end;
        } else {
            i += 1 + Unicode::decodeUtf8(line, i + 1).length;
        }
        i = findEscape(line, i);
    }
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
