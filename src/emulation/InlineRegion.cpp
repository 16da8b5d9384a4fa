#include "emulation/InlineRegion.h"

#include "emulation/ColorQuery.h"
#include "emulation/CommandText.h"
#include "emulation/ControlFunction.h"
#include "emulation/EscapeScanner.h"
#include "emulation/PenTransitions.h"
#include "platform/CellIterator.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace vantile {

namespace {

// Stamps for InlineRegion::m_changes, unique across regions: a look at a
// plain run goes on only at the very region and state it was made at.
std::uint64_t nextChangeStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

constexpr char kEsc = 0x1B;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kStringTerminator = "\xC2\x9C"; // U+009C
// The cluster table is collected no sooner than at this many entries.
constexpr std::size_t kMinClusterCollect = 256;
// What internCluster answers when the table is full.
constexpr std::uint32_t kNoCluster = 0xFFFFFFFF;

int clampSize(int n)
{
    return std::clamp(n, 1, InlineRegion::kMaxSize);
}

std::size_t scalarCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A cell whose other half is gone: a space that keeps only its background.
InlineRegion::Cell repairedHalf(const InlineRegion::Cell& cell)
{
    InlineRegion::Cell half;
    half.style.background = cell.style.background;
    return half;
}

// The longest start of a character that fits in a cell, cut between scalars.
std::string_view boundedCharacter(std::string_view cluster)
{
    if (cluster.size() <= InlineRegion::kMaxCellBytes)
        return cluster;
    std::size_t end = InlineRegion::kMaxCellBytes;
    while (end > 0 && (static_cast<unsigned char>(cluster[end]) & 0xC0) == 0x80)
        --end;
    return cluster.substr(0, end);
}

} // namespace

InlineRegion::InlineRegion(int rows, int cols)
    : m_rows(clampSize(rows))
    , m_cols(clampSize(cols))
    , m_grid(static_cast<std::size_t>(m_rows), Row(static_cast<std::size_t>(m_cols)))
    , m_extent(static_cast<std::size_t>(m_rows), 0)
    , m_wrapped(static_cast<std::size_t>(m_rows), 0)
    , m_scrollBottom(m_rows - 1)
    , m_clusterCollectAt(kMinClusterCollect)
{
}

bool InlineRegion::resize(int rows, int cols)
{
    std::lock_guard lock(m_lock);
    const std::size_t waiting = m_pushedOut.size();
    const std::int64_t scrolled = m_scrolled;
    resizeLocked(rows, cols);
    return m_pushedOut.size() != waiting || m_scrolled != scrolled;
}

void InlineRegion::resizeLocked(int rows, int cols)
{
    m_changes = nextChangeStamp();
    rows = clampSize(rows);
    cols = clampSize(cols);
    if (rows == m_rows && cols == m_cols)
        return;
    if (cols != m_cols) {
        // Rows the new width adds go off the top, as tmux keeps the screen's
        // bottom in place: the cursor stays on its screen row, where a shell
        // redrawing its line after the size change starts again.
        const int before = m_rows;
        reflow(cols);
        scrollOffTop(static_cast<int>(m_grid.size()) - before);
    } else {
        m_wrapPending = false;
    }
    fitRows(rows);
    m_screenTop = std::min(m_screenTop, m_rows - 1);
    m_cursorCol = std::min(m_cursorCol, m_cols - 1);
    if (m_savedCursor) {
        m_savedCursor->row = std::clamp(m_savedCursor->row, 0, m_rows - 1);
        m_savedCursor->col = std::min(m_savedCursor->col, m_cols - 1);
    }
    resetScrollRegion();
}

namespace {

// The column from which every cell of a row is a default blank.
int rowExtent(const InlineRegion::Row& row)
{
    int extent = static_cast<int>(row.size());
    while (extent > 0 && row[static_cast<std::size_t>(extent - 1)] == InlineRegion::Cell())
        --extent;
    return extent;
}

} // namespace

void InlineRegion::reflow(int cols)
{
    // A line that scrolled partly off the top keeps the columns it had
    // there: what is left of it starts a line of its own.
    if (m_partialRows > 0)
        closePartialLine();
    const Cell blank;
    std::vector<Row> grid;
    std::vector<char> wrapped;
    int cursorRow = 0;
    int cursorCol = 0;
    bool cursorPending = false;
    Row line;
    for (int first = 0; first < m_rows;) {
        int last = first;
        while (last + 1 < m_rows && m_wrapped[static_cast<std::size_t>(last)])
            ++last;
        // The line's cells, and where the cursor stands among them.
        line.clear();
        std::optional<std::size_t> cursorAt;
        for (int r = first; r <= last; ++r) {
            const Row& row = m_grid[static_cast<std::size_t>(r)];
            std::size_t take = r < last ? row.size() : static_cast<std::size_t>(m_extent[static_cast<std::size_t>(r)]);
            // A wide character that did not fit left the column before the
            // edge blank: no part of the text.
            if (r < last && take > 0 && row[take - 1] == blank
                && m_grid[static_cast<std::size_t>(r + 1)][0].width() == 2)
                --take;
            if (r == m_cursorRow)
                cursorAt = line.size() + static_cast<std::size_t>(m_wrapPending ? m_cols : m_cursorCol);
            line.insert(line.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(take));
        }
        // Laid out again at the new width: every character is kept.
        grid.emplace_back(static_cast<std::size_t>(cols));
        wrapped.push_back(0);
        int col = 0;
        std::optional<std::pair<std::size_t, int>> cursorCell;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const Cell& cell = line[i];
            if (cell.isContinuation())
                continue; // placed with its left half
            const bool wide = cell.width() == 2 && i + 1 < line.size() && line[i + 1].isContinuation();
            const int width = wide ? 2 : 1;
            if (col + width > cols) {
                wrapped.back() = 1;
                grid.emplace_back(static_cast<std::size_t>(cols));
                wrapped.push_back(0);
                col = 0;
            }
            Row& row = grid.back();
            if (wide && cols < 2) {
                row[static_cast<std::size_t>(col)] = repairedHalf(cell);
            } else {
                row[static_cast<std::size_t>(col)] = cell;
                if (wide)
                    row[static_cast<std::size_t>(col + 1)] = line[i + 1];
            }
            if (cursorAt && (*cursorAt == i || (wide && *cursorAt == i + 1)))
                cursorCell = std::pair(grid.size() - 1, std::min(col + int(*cursorAt - i), cols - 1));
            col += width;
        }
        if (cursorAt) {
            if (cursorCell) {
                cursorRow = static_cast<int>(cursorCell->first);
                cursorCol = cursorCell->second;
            } else {
                // Past the line's last character: on its last row, as far
                // past it as the row allows.
                const std::size_t past = *cursorAt - line.size();
                cursorRow = static_cast<int>(grid.size() - 1);
                cursorCol = static_cast<int>(std::min<std::size_t>(std::size_t(col) + past, std::size_t(cols - 1)));
                cursorPending = past == 0 && col == cols;
            }
        }
        first = last + 1;
    }
    m_grid = std::move(grid);
    m_wrapped = std::move(wrapped);
    m_extent.resize(m_grid.size());
    for (std::size_t r = 0; r < m_grid.size(); ++r)
        m_extent[r] = rowExtent(m_grid[r]);
    m_cols = cols;
    m_rows = static_cast<int>(m_grid.size());
    m_cursorRow = cursorRow;
    m_cursorCol = cursorCol;
    m_wrapPending = cursorPending;
}

int InlineRegion::scrollOffTop(int n)
{
    const int off = std::min(n, m_cursorRow);
    if (off <= 0)
        return 0;
    for (int r = 0; r < off; ++r) {
        ++m_scrolled;
        pushOut(m_grid[static_cast<std::size_t>(r)], m_wrapped[static_cast<std::size_t>(r)] != 0);
    }
    m_grid.erase(m_grid.begin(), m_grid.begin() + off);
    m_extent.erase(m_extent.begin(), m_extent.begin() + off);
    m_wrapped.erase(m_wrapped.begin(), m_wrapped.begin() + off);
    m_rows = static_cast<int>(m_grid.size());
    m_cursorRow -= off;
    if (m_savedCursor)
        m_savedCursor->row -= off;
    return off;
}

void InlineRegion::fitRows(int rows)
{
    int have = static_cast<int>(m_grid.size());
    // Blank rows below the cursor go first, from the bottom.
    while (have > rows && have - 1 > m_cursorRow && m_extent[static_cast<std::size_t>(have - 1)] == 0)
        --have;
    // Then rows from the top leave for the scrollback, as if output had
    // scrolled them off, so the cursor stays on its row of text and the
    // rows a program redraws in place stay where it counted them.
    scrollOffTop(have - rows);
    // What is still too much stands below the cursor, and goes.
    const bool cut = m_grid.size() > static_cast<std::size_t>(rows);
    m_grid.resize(static_cast<std::size_t>(rows), Row(static_cast<std::size_t>(m_cols)));
    m_extent.resize(static_cast<std::size_t>(rows), 0);
    m_wrapped.resize(static_cast<std::size_t>(rows), 0);
    if (cut)
        m_wrapped[static_cast<std::size_t>(rows - 1)] = 0;
    m_rows = rows;
}

void InlineRegion::resetScrollRegion()
{
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
}

void InlineRegion::seedCurrentRow(std::string_view text, std::optional<int> cursorCol)
{
    const std::string plain = ANSIParser::stripEscapeSequences(text);
    std::lock_guard lock(m_lock);
    m_changes = nextChangeStamp();
    Row& row = m_grid[0];
    int col = 0;
    Unicode::CellIterator it(plain);
    std::string_view cluster;
    while (it.next(cluster)) {
        const char32_t first = Unicode::decodeUtf8(cluster, 0).scalar;
        if (first >= 0x80 && first <= 0x9F)
            continue;
        const int width = static_cast<int>(Unicode::columnWidth(cluster));
        if (width == 0) {
            // A mark with nothing before it on the row has nowhere to go.
            const int previous = col > 1 && row[col - 1].isContinuation() ? col - 2 : col - 1;
            if (previous >= 0)
                join(row[static_cast<std::size_t>(previous)], cluster);
            continue;
        }
        const int w = m_cols < 2 ? 1 : width;
        if (col + w > m_cols)
            break;
        breakWide(row, col);
        if (w == 2)
            breakWide(row, col + 1);
        row[col] = Cell{glyphOf(boundedCharacter(cluster), static_cast<unsigned>(w)), SGRStyle()};
        if (w == 2)
            row[col + 1] = Cell{GlyphWord::kContinuation, SGRStyle()};
        col += w;
        m_extent[0] = std::max(m_extent[0], col);
    }
    m_cursorRow = 0;
    m_cursorCol = std::min(cursorCol ? std::max(*cursorCol, 0) : col, m_cols - 1);
    m_wrapPending = false;
}

std::vector<std::string> InlineRegion::process(std::string_view chunk)
{
    LineBatch lines;
    process(chunk, lines);
    return lines.toStrings();
}

void InlineRegion::process(std::string_view chunk, LineBatch& lines)
{
    std::lock_guard lock(m_lock);
    ++m_processRevision;
    if (m_carry.empty()) {
        processLocked(chunk);
    } else {
        m_joined.assign(m_carry);
        m_joined.append(chunk);
        m_carry.clear();
        processLocked(m_joined);
    }
    if (lines.empty())
        lines.swap(m_pushedOut);
    else
        lines.append(m_pushedOut, 0, m_pushedOut.size());
    m_pushedOut.clear();
}

void InlineRegion::processLocked(std::string_view text)
{
    m_changes = nextChangeStamp();
    EscapeScanner scanner(text, {.controls = 0xFFFFFFFFu, .del = true});
    EscapeToken token;
    const std::size_t n = text.size();
    while (scanner.next(token)) {
        if (token.kind != EscapeToken::Kind::Text)
            m_lastCharacterOpen = false;
        switch (token.kind) {
        case EscapeToken::Kind::Text: writeText(text.substr(token.begin, token.end - token.begin)); break;
        case EscapeToken::Kind::Control:
            control(text[token.begin]);
            if (m_scrollOffLimit > 0 && text[token.begin] == '\n' && m_appendedRows >= m_scrollOffLimit) {
                m_scrolledOff = true;
                m_scrolledOffRest.assign(text.substr(token.end));
                return;
            }
            break;
        case EscapeToken::Kind::CSI: {
            // ESC, CAN and SUB end a sequence they fall into, as in every
            // terminal: its controls before them act, and an ESC begins the
            // next sequence.
            const std::string_view body = text.substr(token.begin + 2, token.end - token.begin - 2);
            if (std::size_t cut = 0; !token.valid || !token.complete ? cancelsSequence(body, cut) : false) {
                embeddedControls(body.substr(0, cut));
                const std::size_t at = token.begin + 2 + cut;
                scanner.seek(text[at] == kEsc ? at : at + 1);
                break;
            }
            if (!token.complete) {
                stashCarry(text.substr(token.begin), false);
                return;
            }
            // A length that would not have fit in the carry (whole or cut,
            // the same sequence reads the same) drops the sequence; its
            // controls still act, as in a terminal.
            if (token.end - token.begin > kMaxCarryScalars) {
                embeddedControls(text.substr(token.begin + 2, token.end - token.begin - 3));
                break;
            }
            if (!token.valid) {
                controlSequenceWithControls(token);
                break;
            }
            // Private sequences and those with intermediates are not ours.
            if (token.plainParameters) {
                const ControlFunction fn = ControlFunction::decode(token.parameters, {}, token.final, true);
                if (m_stopsAtScreenOperations && needsScreen(fn)) {
                    m_screenRest.assign(text.substr(token.begin));
                    return;
                }
                apply(fn);
            } else if (token.privateMarker == '?' && (token.final == 'h' || token.final == 'l')
                       && token.intermediates.empty()) {
                apply(ControlFunction::decode(token.parameters, {}, token.final, false));
            }
            break;
        }
        case EscapeToken::Kind::String: {
            const std::string_view content = text.substr(token.begin + 2, token.end - token.begin - 2);
            if (const std::size_t st = content.find(kStringTerminator); st != std::string_view::npos) {
                scanner.seek(token.begin + 2 + st + kStringTerminator.size());
                break;
            }
            if (token.complete)
                break;
            if (token.end == n) {
                stashCarry(text.substr(token.begin, 2), true);
                return;
            }
            if (token.end + 1 == n) {
                // The ESC at the very end may begin the string's terminator.
                m_carry.assign(text.substr(token.begin, 2));
                m_carry += kEsc;
                return;
            }
            // Broken off by the ESC of the next sequence, which goes on.
            break;
        }
        case EscapeToken::Kind::Escape: {
            if (!token.complete) {
                if (token.end == n) {
                    stashCarry(text.substr(token.begin), false);
                    return;
                }
                // An ESC that cannot go on is dropped; what follows is read.
                break;
            }
            const EscapeFunction op = ControlFunction::decodeEscape(token.intermediates, token.final);
            if (m_stopsAtScreenOperations && needsScreen(op)) {
                m_screenRest.assign(text.substr(token.begin));
                return;
            }
            escape(op);
            break;
        }
        }
    }
}

void InlineRegion::stashCarry(std::string_view sequence, bool isString)
{
    if (isString || scalarCount(sequence) <= kMaxCarryScalars) {
        m_carry.assign(sequence);
        return;
    }
    if (sequence[1] == '[') {
        // Over-long: its controls act now, and a stray scalar (U+0080) marks
        // what is left of it as broken, so that the rest is skipped up to its final byte.
        embeddedControls(sequence.substr(2));
        m_carry.assign("\x1b[\xc2\x80");
    } else {
        // ESC and intermediates: one intermediate stands for all of them.
        m_carry.assign("\x1b ");
    }
}

// Controls inside a control sequence act where they stand and the sequence
// goes on without them, as the framer reads it for the other screens; any
// other stray byte (a scalar past ASCII) drops it.
void InlineRegion::controlSequenceWithControls(const EscapeToken& token)
{
    std::string parameters;
    bool spoiled = false;
    for (const char c : token.parameters) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20) {
            control(c);
        } else if (b >= 0x80) {
            spoiled = true;
        } else if (b != 0x7F) {
            spoiled = spoiled || framing::kCSIByteClasses[b] != framing::kPlainByte;
            parameters.push_back(c);
        }
    }
    // Private sequences and those with intermediates are not ours.
    if (!spoiled)
        apply(ControlFunction::decode(parameters, {}, token.final, true));
}

bool InlineRegion::cancelsSequence(std::string_view body, std::size_t& at)
{
    at = body.find_first_of("\x1b\x18\x1a");
    return at != std::string_view::npos;
}

void InlineRegion::embeddedControls(std::string_view body)
{
    for (const char c : body) {
        if (static_cast<unsigned char>(c) < 0x20)
            control(c);
    }
}

void InlineRegion::control(char c)
{
    switch (c) {
    case '\r':
        m_cursorCol = 0;
        m_wrapPending = false;
        break;
    case '\n': lineFeed(); break;
    case '\b':
        m_cursorCol = std::max(m_cursorCol - 1, 0);
        m_wrapPending = false;
        break;
    case '\t':
        // A pending wrap stays: the tab has nowhere to go from the last
        // column, and the next character still wraps.
        m_cursorCol = std::min((m_cursorCol / 8) * 8 + 8, m_cols - 1);
        break;
    default: break; // BEL, SO, SI, VT, FF, DEL and the rest
    }
}

void InlineRegion::writeText(std::string_view run)
{
    // Text runs hold no C0 control and no DEL: those come as controls.
    const std::size_t n = run.size();
    std::size_t i = 0;
    while (i < n) {
        if (static_cast<unsigned char>(run[i]) < 0x80) {
            std::size_t end = i + 1;
            while (end < n && static_cast<unsigned char>(run[end]) < 0x80)
                ++end;
            putAsciiRun(run.substr(i, end - i));
            i = end;
            continue;
        }
        // Characters are cell characters (Unicode::CellIterator), found over
        // the longest stretch of valid UTF-8; each broken part becomes one
        // U+FFFD.
        std::size_t end = i;
        int length = 0;
        while (end < n) {
            if (static_cast<unsigned char>(run[end]) < 0x80) {
                ++end;
                continue;
            }
            length = Unicode::scanUtf8(reinterpret_cast<const unsigned char*>(run.data() + end), n - end);
            if (length < 0)
                break;
            end += static_cast<std::size_t>(length);
        }
        if (end > i) {
            Unicode::CellIterator it(run.substr(i, end - i));
            std::string_view cluster;
            while (it.next(cluster))
                putCluster(cluster);
            i = end;
        }
        if (i < n && length < 0) {
            putCluster(kReplacement);
            i += static_cast<std::size_t>(-length);
        }
    }
}

void InlineRegion::putAsciiRun(std::string_view text)
{
    if (m_insertMode || !m_autowrap) {
        for (std::size_t i = 0; i < text.size(); ++i)
            put(text.substr(i, 1), 1);
        return;
    }
    m_lastCharacter.assign(1, text.back());
    m_lastWidth = 1;
    m_lastCharacterOpen = true;
    // Row by row rather than character by character: most redrawn output
    // is ASCII.
    while (!text.empty()) {
        if (m_wrapPending) {
            m_wrapPending = false;
            m_cursorCol = 0;
            lineFeed(true);
        }
        Row& row = m_grid[static_cast<std::size_t>(m_cursorRow)];
        const int col = m_cursorCol;
        const int count = static_cast<int>(std::min(text.size(), static_cast<std::size_t>(m_cols - col)));
        for (int i = 0; i < count; ++i) {
            Cell& cell = row[static_cast<std::size_t>(col) + static_cast<std::size_t>(i)];
            if (cell.width() != 1)
                breakWide(row, col + i);
            cell.glyph = GlyphWord::of(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]), 1);
            cell.style = m_activeStyle;
        }
        int& extent = m_extent[static_cast<std::size_t>(m_cursorRow)];
        extent = std::max(extent, col + count);
        if (col + count < m_cols) {
            m_cursorCol = col + count;
        } else {
            m_cursorCol = m_cols - 1;
            m_wrapPending = true;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

void InlineRegion::putCluster(std::string_view cluster)
{
    if (cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80) {
        putAsciiRun(cluster);
        return;
    }
    const char32_t first = Unicode::decodeUtf8(cluster, 0).scalar;
    if (first >= 0x80 && first <= 0x9F)
        return; // C1 controls
    // A cell's character that is more than one grapheme (a format character
    // after it) is its first grapheme with the rest attached one by one, as
    // when they come in another read: only what joins it stays. So are marks
    // with no width followed by such a character, which would otherwise
    // attach as one and, not joining, be lost together.
    if (!Unicode::isSingleGrapheme(cluster)) {
        Unicode::GraphemeIterator it(cluster);
        std::string_view grapheme;
        if (it.next(grapheme) && grapheme.size() < cluster.size()) {
            const std::size_t rest = grapheme.size();
            putCluster(grapheme);
            Unicode::forEachGrapheme(cluster.substr(rest), [&](std::string_view next) { putCluster(next); });
            return;
        }
    }
    const int width = static_cast<int>(Unicode::columnWidth(cluster));
    if (width == 0) {
        attach(cluster);
        return;
    }
    put(boundedCharacter(cluster), width);
}

int InlineRegion::previousCellCol() const
{
    int col = m_wrapPending ? m_cursorCol : m_cursorCol - 1;
    if (col < 0 || col >= m_cols)
        return -1;
    const Row& row = m_grid[static_cast<std::size_t>(m_cursorRow)];
    if (row[static_cast<std::size_t>(col)].isContinuation() && col > 0)
        --col;
    return row[static_cast<std::size_t>(col)].isContinuation() ? -1 : col;
}

void InlineRegion::attach(std::string_view cluster)
{
    const int col = previousCellCol();
    if (col < 0)
        return;
    if (join(m_grid[static_cast<std::size_t>(m_cursorRow)][static_cast<std::size_t>(col)], cluster)
        && m_lastCharacterOpen)
        m_lastCharacter = m_scratch;
    // A mark may land on a blank the cursor was moved past.
    int& extent = m_extent[static_cast<std::size_t>(m_cursorRow)];
    extent = std::max(extent, col + 1);
}

bool InlineRegion::join(Cell& cell, std::string_view cluster)
{
    m_scratch.clear();
    appendCellText(m_scratch, cell, m_clusters);
    if (m_scratch.size() + cluster.size() > kMaxCellBytes)
        return false;
    // Only what joins the character before it; a lone format character (a
    // bidirectional override, a zero-width space) would hide text.
    m_scratch.append(cluster);
    if (!Unicode::isSingleGrapheme(m_scratch))
        return false;
    cell.glyph = glyphOf(m_scratch, cell.width());
    return true;
}

std::uint32_t InlineRegion::glyphOf(std::string_view character, unsigned width)
{
    const Unicode::DecodedScalar first = Unicode::decodeUtf8(character, 0);
    // A broken sequence keeps its bytes as they came, as a cluster.
    if (first.length == character.size() && (first.scalar != 0xFFFD || character == kReplacement))
        return GlyphWord::of(first.scalar, width);
    const std::uint32_t index = internCluster(character);
    return index == kNoCluster ? GlyphWord::of(0xFFFD, width) : GlyphWord::cluster(index, width);
}

std::uint32_t InlineRegion::internCluster(std::string_view text)
{
    if (const auto it = m_clusterIndex.find(text); it != m_clusterIndex.end())
        return it->second;
    if (m_clusters.size() >= m_clusterCollectAt)
        collectClusters();
    const auto index = static_cast<std::uint32_t>(m_clusters.size());
    if (index > GlyphWord::kMaxClusterIndex)
        return kNoCluster;
    m_clusters.emplace_back(text);
    m_clusterIndex.emplace(m_clusters.back(), index);
    return index;
}

// Keeps only the characters some cell still shows, renumbered. The next
// collection waits until the table has grown well past that, so the cost
// per new character stays a few cells.
void InlineRegion::collectClusters()
{
    std::vector<std::uint32_t> renumbered(m_clusters.size(), kNoCluster);
    std::vector<std::string> kept;
    std::size_t cells = 0;
    for (Row& row : m_grid) {
        cells += row.size();
        for (Cell& cell : row) {
            if (!GlyphWord::isCluster(cell.glyph))
                continue;
            std::uint32_t& target = renumbered[GlyphWord::value(cell.glyph)];
            if (target == kNoCluster) {
                target = static_cast<std::uint32_t>(kept.size());
                kept.push_back(std::move(m_clusters[GlyphWord::value(cell.glyph)]));
            }
            cell.glyph = (cell.glyph & ~GlyphWord::kValueMask) | target;
        }
    }
    m_clusters = std::move(kept);
    m_clusterIndex.clear();
    for (std::size_t i = 0; i < m_clusters.size(); ++i)
        m_clusterIndex.emplace(m_clusters[i], static_cast<std::uint32_t>(i));
    m_clusterCollectAt = std::max({kMinClusterCollect, 2 * m_clusters.size(), cells / 4});
}

void InlineRegion::releaseClusters()
{
    m_clusters.clear();
    m_clusterIndex.clear();
    m_clusterCollectAt = kMinClusterCollect;
}

void InlineRegion::put(std::string_view character, int width)
{
    m_lastCharacter.assign(character);
    m_lastWidth = width;
    m_lastCharacterOpen = true;
    // Without autowrap a pending wrap only marks the last column written
    // (the cell a mark joins); the next character takes that column again.
    const bool lastColumnWritten = m_wrapPending;
    if (m_wrapPending) {
        m_wrapPending = false;
        if (m_autowrap) {
            m_cursorCol = 0;
            lineFeed(true);
        }
    }
    const int w = m_cols < 2 ? 1 : width;
    if (w == 2 && m_cursorCol == m_cols - 1) {
        // A wide character does not fit in the last column: it goes to the
        // next row, the last cell left as it was; without autowrap it is
        // dropped. So xterm and tmux do.
        if (!m_autowrap) {
            m_wrapPending = lastColumnWritten;
            return;
        }
        m_cursorCol = 0;
        lineFeed(true);
    }
    if (m_insertMode)
        insertCells(w);
    Row& row = m_grid[static_cast<std::size_t>(m_cursorRow)];
    breakWide(row, m_cursorCol);
    if (w == 2)
        breakWide(row, m_cursorCol + 1);
    Cell& cell = row[static_cast<std::size_t>(m_cursorCol)];
    cell.glyph = glyphOf(character, static_cast<unsigned>(w));
    cell.style = m_activeStyle;
    if (w == 2) {
        Cell& half = row[static_cast<std::size_t>(m_cursorCol) + 1];
        half.glyph = GlyphWord::kContinuation;
        half.style = m_activeStyle;
    }
    int& extent = m_extent[static_cast<std::size_t>(m_cursorRow)];
    extent = std::max(extent, m_cursorCol + w);
    if (m_cursorCol + w < m_cols) {
        m_cursorCol += w;
    } else {
        m_cursorCol = m_cols - 1;
        m_wrapPending = true;
    }
}

void InlineRegion::insertCells(int n)
{
    Row& row = m_grid[static_cast<std::size_t>(m_cursorRow)];
    const auto at = row.begin() + m_cursorCol;
    const int shift = std::min(n, m_cols - m_cursorCol);
    std::move_backward(at, row.end() - shift, row.end());
    const Cell blank = erasedCell();
    std::fill(at, at + shift, blank);
    sanitizeWide(row);
    int& extent = m_extent[static_cast<std::size_t>(m_cursorRow)];
    extent = std::min((blank == Cell() ? extent : std::max(extent, m_cursorCol)) + shift, m_cols);
}

void InlineRegion::repeatLast(int n)
{
    if (m_lastCharacter.empty())
        return;
    const std::string character = m_lastCharacter;
    const int width = m_lastWidth;
    for (int i = std::min(n, m_rows * m_cols); i > 0; --i)
        put(character, width);
}

void InlineRegion::lineFeed(bool wrap)
{
    m_wrapPending = false;
    // Only the edge wraps a line; a line feed of the program's own leaves
    // the mark as it was, as a terminal keeps it.
    if (wrap)
        m_wrapped[static_cast<std::size_t>(m_cursorRow)] = 1;
    if (m_cursorRow == m_scrollBottom) {
        // Lines cannot hold insert mode or autowrap off: while either is
        // set, no scrolled row counts towards handing the screen back.
        if (isWholeScreen() && !m_insertMode && m_autowrap)
            ++m_appendedRows;
        scrollUp(m_scrollTop, m_scrollBottom, 1, scrollsIntoScrollback());
        return;
    }
    if (m_cursorRow < m_rows - 1)
        ++m_cursorRow;
    // Below the screen's bottom row the screen scrolled: the region's rows
    // stand higher on it, and a saved cursor stays on its screen row.
    if (const int scrolled = m_screenTop - (m_rows - 1 - m_cursorRow); scrolled > 0) {
        m_screenTop -= scrolled;
        if (m_savedCursor)
            m_savedCursor->row = std::min(m_savedCursor->row + scrolled, m_rows - 1);
    }
}

void InlineRegion::reverseIndex()
{
    m_wrapPending = false;
    m_appendedRows = 0;
    if (m_cursorRow == m_scrollTop)
        scrollDown(m_scrollTop, m_scrollBottom, 1);
    else if (m_cursorRow > 0)
        --m_cursorRow;
}

bool InlineRegion::isWholeScreen() const
{
    return m_scrollTop == 0 && m_scrollBottom == m_rows - 1;
}

bool InlineRegion::scrollsIntoScrollback() const
{
    return m_scrollTop == 0;
}

void InlineRegion::scrollUp(int top, int bottom, int n, bool intoScrollback)
{
    n = std::min(n, bottom - top + 1);
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        if (intoScrollback) {
            ++m_scrolled;
            pushOut(m_grid[static_cast<std::size_t>(top)], m_wrapped[static_cast<std::size_t>(top)] != 0);
        }
        const auto first = static_cast<std::ptrdiff_t>(top);
        const auto last = static_cast<std::ptrdiff_t>(bottom) + 1;
        std::rotate(m_grid.begin() + first, m_grid.begin() + first + 1, m_grid.begin() + last);
        std::rotate(m_extent.begin() + first, m_extent.begin() + first + 1, m_extent.begin() + last);
        std::rotate(m_wrapped.begin() + first, m_wrapped.begin() + first + 1, m_wrapped.begin() + last);
        if (m_scrollsInBlank)
            blankRow(bottom);
        else
            eraseRow(bottom);
    }
    // The row above the region no longer continues into it.
    if (top > 0)
        m_wrapped[static_cast<std::size_t>(top) - 1] = 0;
}

void InlineRegion::scrollDown(int top, int bottom, int n)
{
    n = std::min(n, bottom - top + 1);
    if (n <= 0)
        return;
    const auto first = static_cast<std::ptrdiff_t>(top);
    const auto last = static_cast<std::ptrdiff_t>(bottom) + 1;
    std::rotate(m_grid.begin() + first, m_grid.begin() + last - n, m_grid.begin() + last);
    std::rotate(m_extent.begin() + first, m_extent.begin() + last - n, m_extent.begin() + last);
    std::rotate(m_wrapped.begin() + first, m_wrapped.begin() + last - n, m_wrapped.begin() + last);
    for (int r = top; r < top + n; ++r)
        eraseRow(r);
    m_wrapped[static_cast<std::size_t>(bottom)] = 0;
    // The row above no longer continues into the rows pushed in: a line
    // that wrapped off the top ends where it is, as the terminal shows it
    // (else the blank rows pushed in would join it and take no row).
    if (top > 0)
        m_wrapped[static_cast<std::size_t>(top) - 1] = 0;
    else if (m_partialRows > 0)
        closePartialLine();
}

void InlineRegion::eraseScreenIntoScrollback()
{
    int last = -1;
    for (int r = 0; r < m_rows; ++r)
        if (m_extent[static_cast<std::size_t>(r)] > 0)
            last = r;
    // The last row drawn ends its line: the blank rows below it are no part
    // of it.
    if (last >= 0)
        m_wrapped[static_cast<std::size_t>(last)] = 0;
    m_screenErased = m_screenErased || last >= 0;
    for (int r = 0; r <= last; ++r) {
        ++m_scrolled;
        pushOut(m_grid[static_cast<std::size_t>(r)], m_wrapped[static_cast<std::size_t>(r)] != 0);
    }
    for (int r = 0; r < m_rows; ++r)
        eraseRow(r);
    // No cell names a cluster any more.
    releaseClusters();
}

void InlineRegion::saveCursor()
{
    m_savedCursor = SavedCursor{m_cursorRow, m_cursorCol, m_activeStyle};
}

void InlineRegion::restoreCursor()
{
    const SavedCursor saved = m_savedCursor.value_or(SavedCursor{});
    m_cursorRow = std::min(saved.row, m_rows - 1);
    m_cursorCol = std::min(saved.col, m_cols - 1);
    m_activeStyle = saved.pen;
    m_wrapPending = false;
    m_appendedRows = 0;
}

bool InlineRegion::needsScreen(const ControlFunction& fn) const
{
    switch (fn.op) {
    case Mnemonic::CUU:
    case Mnemonic::CPL: return fn.count() > m_cursorRow;
    case Mnemonic::CUP:
    case Mnemonic::HVP:
    case Mnemonic::VPA:
    case Mnemonic::IL:
    case Mnemonic::DL:
    case Mnemonic::SU:
    case Mnemonic::SD:
    case Mnemonic::DECSTBM: return true;
    // Erasing below stays in the region's rows, whatever its top.
    case Mnemonic::ED: return fn.selector() == 1 || fn.selector() == 2;
    // A restore with nothing saved goes to the screen's home.
    case Mnemonic::SCORC: return !m_savedCursor;
    default: return false;
    }
}

bool InlineRegion::needsScreen(EscapeFunction op) const
{
    return op == EscapeFunction::RIS || (op == EscapeFunction::RI && m_cursorRow == 0)
        || (op == EscapeFunction::DECRC && !m_savedCursor);
}

void InlineRegion::setStopsAtScreenOperations(bool on)
{
    std::lock_guard lock(m_lock);
    m_stopsAtScreenOperations = on;
}

void InlineRegion::setStopsWhenScrolledOff(int rows)
{
    std::lock_guard lock(m_lock);
    m_scrollOffLimit = std::max(rows, 0);
}

bool InlineRegion::takeScrolledOff(std::string& rest)
{
    std::lock_guard lock(m_lock);
    if (!m_scrolledOff)
        return false;
    m_scrolledOff = false;
    rest = std::exchange(m_scrolledOffRest, {});
    return true;
}

namespace {

// A pen of colours alone, as the plain SGR sequences below set it.
bool isPlainPen(const SGRStyle& style)
{
    using Kind = SGRStyle::ColorSpec::Kind;
    SGRStyle colours;
    colours.foreground = style.foreground;
    colours.background = style.background;
    return style == colours && style.foreground.kind() != Kind::rgb && style.background.kind() != Kind::rgb;
}

// The parameters of an SGR sequence that sets colours alone: resets, the
// 16 colours and 256-colour indexes, as every model reads them alike.
bool isPlainSGR(std::string_view parameters)
{
    int expect = 0; // 2: the "5" of 38;5 or 48;5, 1: its index
    int n = 0;
    std::size_t digits = 0;
    // Read byte by byte: a pen of coloured output is a handful of short
    // fields, and a search for each ";" would cost more than the field.
    for (std::size_t at = 0;; ++at) {
        if (at < parameters.size() && parameters[at] != ';') {
            const char c = parameters[at];
            if (c < '0' || c > '9' || ++digits > 3)
                return false;
            n = n * 10 + (c - '0');
            continue;
        }
        if (expect == 2) {
            if (n != 5 || digits == 0)
                return false;
            expect = 1;
        } else if (expect == 1) {
            if (n > 255 || digits == 0)
                return false;
            expect = 0;
        } else if (n == 38 || n == 48) {
            expect = 2;
        } else if (!(n == 0 || (n >= 30 && n <= 37) || n == 39 || (n >= 40 && n <= 47) || n == 49
                     || (n >= 90 && n <= 97) || (n >= 100 && n <= 107))) {
            return false;
        }
        if (at == parameters.size())
            return expect == 0;
        n = 0;
        digits = 0;
    }
}

// The length of a plain SGR sequence at the start of `text`, or 0.
std::size_t plainSGRLength(std::string_view text)
{
    if (text.size() < 3 || text[0] != kEsc || text[1] != '[')
        return 0;
    std::size_t end = 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';'))
        ++end;
    if (end == text.size() || text[end] != 'm' || !isPlainSGR(text.substr(2, end - 2)))
        return 0;
    return end + 1;
}

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Row text of plain cells: printable ASCII and plain SGR sequences.
bool isPlainRowText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (isPrintableAscii(text[i])) {
            ++i;
        } else if (const std::size_t length = plainSGRLength(text.substr(i))) {
            i += length;
        } else {
            return false;
        }
    }
    return true;
}

// Bytes a plain cell takes at most in row text: its character and a pen
// (two 256-colour indexes at most) after a reset.
constexpr std::size_t kMaxPlainCellBytes = 24;
// Lines that long stay far below any cut of a committed line, whichever
// model writes them.
constexpr std::size_t kMaxPlainLineBytes = 12000;
constexpr std::size_t kMaxPlainLineCells = kMaxPlainLineBytes / kMaxPlainCellBytes;
constexpr std::size_t kMaxPlainLineRows = 2;

} // namespace

std::optional<std::size_t> InlineRegion::plainRunToHome(std::string_view rest) const
{
    const PlainRun run = findPlainRun(rest);
    return run.reachesHome ? std::optional(run.home) : std::nullopt;
}

// A screen drawn by plain lines down to a fresh bottom row, as the
// scroll-off leaves it. Each line on the screen, as committed when the region
// ends, stays short of any cut and of two rows at most: a new region is
// seeded with them from its top row down, and a longer line at the top would
// scroll rows in there (lock held).
bool InlineRegion::screenMayGoOnAsPlainRun() const
{
    if (!m_holdsScreen || m_rows < 2 || !isWholeScreen() || m_cursorRow != m_rows - 1 || m_cursorCol != 0
        || m_wrapPending || m_insertMode || !m_autowrap || !m_carry.empty() || !isPlainPen(m_activeStyle)
        || m_partial.size() > kMaxPlainLineBytes / 2 || !isPlainRowText(m_partial))
        return false;
    std::size_t lineBytes = m_partial.size();
    std::size_t lineRows = m_partialRows;
    for (int r = 0; r < m_rows; ++r) {
        for (const Cell& cell : m_grid[static_cast<std::size_t>(r)]) {
            const std::uint32_t value = GlyphWord::value(cell.glyph);
            if (GlyphWord::isCluster(cell.glyph) || GlyphWord::width(cell.glyph) != 1 || value < 0x20 || value > 0x7E
                || !isPlainPen(cell.style))
                return false;
        }
        if (r > 0 && !m_wrapped[static_cast<std::size_t>(r) - 1]) {
            lineBytes = 0;
            lineRows = 0;
        }
        lineBytes += static_cast<std::size_t>(m_cols) * kMaxPlainCellBytes;
        if (lineBytes > kMaxPlainLineBytes || ++lineRows > kMaxPlainLineRows)
            return false;
    }
    return true;
}

InlineRegion::PlainRun InlineRegion::findPlainRun(std::string_view rest, PlainRunResume* resume) const
{
    std::lock_guard lock(m_lock);
    PlainRun none;
    // A look that goes on from an earlier one, the region unchanged since,
    // has the screen checked already: a held run's next reads skip it.
    const bool resumes = resume && resume->checked && resume->changes == m_changes && resume->at <= rest.size();
    if (!resumes && !screenMayGoOnAsPlainRun())
        return none;
    const std::size_t cols = static_cast<std::size_t>(m_cols);
    const auto rowsOf = [cols](std::size_t cells) { return cells == 0 ? std::size_t{1} : (cells + cols - 1) / cols; };
    // Every line the line model would commit must still be on the screen at
    // the home, where the new region takes it back.
    const auto screen = static_cast<std::size_t>(m_rows);
    PlainRunResume state = resumes ? *resume : PlainRunResume();
    state.checked = true;
    state.changes = m_changes;
    std::size_t& rows = state.rows;
    std::size_t& cells = state.cells;
    std::size_t& bytes = state.bytes;
    // Text that stops before it could go on as such a run: more may follow.
    // The next look goes on from `at`, where the bytes read so far end.
    PlainRun unfinished;
    unfinished.unfinished = true;
    const auto stopAt = [&](std::size_t at) {
        if (resume) {
            state.at = at;
            *resume = state;
        }
        return unfinished;
    };
    for (std::size_t i = state.at; i < rest.size();) {
        const char c = rest[i];
        if (isPrintableAscii(c)) {
            ++cells;
            ++bytes;
            ++i;
        } else if (c == '\r') {
            // Only ending a line: a CR within one would draw over it.
            std::size_t j = i;
            while (j < rest.size() && rest[j] == '\r')
                ++j;
            if (j == rest.size())
                return stopAt(i);
            if (rest[j] != '\n')
                return none;
            rows += rowsOf(cells);
            if (rows > screen - 1 || rowsOf(cells) > kMaxPlainLineRows)
                return none;
            cells = 0;
            bytes = 0;
            i = j + 1;
        } else if (rest.substr(i).starts_with("\x1b[H")) {
            if (rows + rowsOf(cells) > screen || rowsOf(cells) > kMaxPlainLineRows)
                return none;
            PlainRun home;
            home.reachesHome = true;
            home.home = i;
            return home;
        } else if (const std::size_t length = plainSGRLength(rest.substr(i))) {
            bytes += length;
            i += length;
        } else {
            // A home or a colour sequence the end of the text cut.
            const std::string_view tail = rest.substr(i);
            if (tail.size() < 3 && std::string_view("\x1b[H").starts_with(tail))
                return stopAt(i);
            if (tail.size() >= 2 && tail.starts_with("\x1b[")
                && tail.find_first_not_of("0123456789;", 2) == std::string_view::npos)
                return stopAt(i);
            return none;
        }
        if (cells > kMaxPlainLineCells || bytes > kMaxPlainLineBytes)
            return none;
    }
    return stopAt(rest.size());
}

void InlineRegion::setScrollsInBlank(bool on)
{
    std::lock_guard lock(m_lock);
    m_scrollsInBlank = on;
}

void InlineRegion::setSavedCursor(const SavedCursor& saved)
{
    std::lock_guard lock(m_lock);
    m_savedCursor = SavedCursor{std::clamp(saved.row, 0, m_rows - 1), std::clamp(saved.col, 0, m_cols - 1), saved.pen};
}

std::optional<SavedCursor> InlineRegion::savedCursor() const
{
    std::lock_guard lock(m_lock);
    return m_savedCursor;
}

SGRStyle InlineRegion::pen() const
{
    std::lock_guard lock(m_lock);
    return m_activeStyle;
}

std::string InlineRegion::takeScreenRest()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_screenRest, {});
}

void InlineRegion::setScreenTop(int row)
{
    std::lock_guard lock(m_lock);
    m_changes = nextChangeStamp();
    m_screenTop = std::clamp(row, 0, m_rows - 1);
}

int InlineRegion::screenTop() const
{
    std::lock_guard lock(m_lock);
    return m_screenTop;
}

void InlineRegion::setHoldsScreen(bool on)
{
    std::lock_guard lock(m_lock);
    m_changes = nextChangeStamp();
    m_holdsScreen = on;
}

bool InlineRegion::holdsScreen() const
{
    std::lock_guard lock(m_lock);
    return m_holdsScreen;
}

void InlineRegion::adoptRows(const InlineRegion& from, int top)
{
    std::scoped_lock lock(m_lock, from.m_lock);
    m_changes = nextChangeStamp();
    top = std::clamp(top, 0, m_rows - 1);
    const int count = std::min(from.m_rows, m_rows - top);
    const int cols = std::min(from.m_cols, m_cols);
    for (int r = 0; r < count; ++r) {
        const auto to = static_cast<std::size_t>(top + r);
        blankRow(top + r);
        const Row& source = from.m_grid[static_cast<std::size_t>(r)];
        Row& row = m_grid[to];
        for (int c = 0; c < cols; ++c) {
            Cell cell = source[static_cast<std::size_t>(c)];
            // Characters of several scalars are named anew in this table.
            if (GlyphWord::isCluster(cell.glyph))
                cell.glyph = glyphOf(from.m_clusters[GlyphWord::value(cell.glyph)], cell.width());
            row[static_cast<std::size_t>(c)] = cell;
        }
        sanitizeWide(row);
        m_extent[to] = std::min(from.m_extent[static_cast<std::size_t>(r)], m_cols);
        m_wrapped[to] = from.m_wrapped[static_cast<std::size_t>(r)];
    }
    m_cursorRow = std::min(top + from.m_cursorRow, m_rows - 1);
    m_cursorCol = std::min(from.m_cursorCol, m_cols - 1);
    m_wrapPending = from.m_wrapPending;
    m_activeStyle = from.m_activeStyle;
    m_savedCursor = from.m_savedCursor;
    m_insertMode = from.m_insertMode;
    m_autowrap = from.m_autowrap;
    m_lastCharacter = from.m_lastCharacter;
    m_lastWidth = from.m_lastWidth;
    m_lastCharacterOpen = from.m_lastCharacterOpen;
    if (m_savedCursor)
        m_savedCursor->row = std::min(top + m_savedCursor->row, m_rows - 1);
    m_carry = from.m_carry;
    m_appendedRows = 0;
}

void InlineRegion::escape(EscapeFunction op)
{
    switch (op) {
    case EscapeFunction::DECSC: saveCursor(); break;
    case EscapeFunction::DECRC: restoreCursor(); break;
    case EscapeFunction::IND: lineFeed(); break;
    case EscapeFunction::NEL:
        m_cursorCol = 0;
        lineFeed();
        break;
    case EscapeFunction::RI: reverseIndex(); break;
    case EscapeFunction::RIS:
        // The modes are the session's; the screen is erased as by ED 2 and
        // the pen, the margins and the saved cursor start again.
        m_activeStyle = SGRStyle();
        eraseScreenIntoScrollback();
        resetScrollRegion();
        m_savedCursor.reset();
        m_insertMode = false;
        m_autowrap = true;
        m_lastCharacter.clear();
        m_cursorRow = 0;
        m_cursorCol = 0;
        m_wrapPending = false;
        m_appendedRows = 0;
        break;
    // Character sets and the alignment test are the alternate screen's.
    case EscapeFunction::unknown:
    case EscapeFunction::DECALN:
    case EscapeFunction::SCS_G0:
    case EscapeFunction::SCS_G1: break;
    }
}

namespace {

// Whether a cell shows more than a background: a character, reverse video
// or one of its lines.
bool showsMoreThanBackground(const InlineRegion::Cell& cell)
{
    const SGRStyle& s = cell.style;
    return cell.glyph != GlyphWord::kBlank || s.underline || s.inverse || s.strikethrough || s.overline;
}

// Whether a cell shows more than the default blank: that, or a background.
bool showsSomething(const InlineRegion::Cell& cell)
{
    return showsMoreThanBackground(cell) || cell.style.background.kind() != SGRStyle::ColorSpec::Kind::none;
}

// Columns up to the last cell a row shows, as rawRow draws it.
int shownWidth(std::span<const InlineRegion::Cell> cells)
{
    for (int i = static_cast<int>(cells.size()) - 1; i >= 0; --i) {
        if (showsSomething(cells[static_cast<std::size_t>(i)]))
            return i + 1;
    }
    return 0;
}

// A wrapped row keeps its blanks at the edge: the line goes on after them.
// A row a wrap `continued` into holds at least the blank the wrap wrote
// there (a space shows as nothing): the line's length must count the row,
// as the rows a screen's lines take are counted from their lengths.
void appendLineRow(std::string& out, std::span<const InlineRegion::Cell> cells, InlineRegion::ClusterTexts clusters,
                   bool wrapped, bool continued, std::vector<LinePiece>* pieces = nullptr)
{
    const std::size_t before = out.size();
    InlineRegion::appendRawRow(out, cells, clusters, std::nullopt, pieces, 0);
    if (continued && !wrapped && out.size() == before && !cells.empty())
        out += ' ';
    if (wrapped) {
        const std::size_t start = out.size();
        out.append(cells.size() - static_cast<std::size_t>(shownWidth(cells)), ' ');
        if (pieces && out.size() > start)
            pieces->push_back(
                LinePiece{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(out.size()), SGRStyle()});
    }
}

} // namespace

void InlineRegion::pushOut(const Row& row, bool wrapped)
{
    // A line longer than any committed line is cut where the session would
    // cut it anyway.
    if (m_partial.size() <= kMaxLineBytes)
        appendLineRow(m_partial, row, m_clusters, wrapped, m_partialRows > 0, &m_partialPieces);
    if (wrapped) {
        ++m_partialRows;
        return;
    }
    closePartialLine();
}

void InlineRegion::closePartialLine()
{
    m_pushedOut.openLine().append(m_partial);
    m_pushedOut.addPieces(m_partialPieces);
    m_pushedOut.closeLineWithPieces();
    m_partial.clear();
    m_partialPieces.clear();
    m_partialRows = 0;
}

int InlineRegion::lineStart(int row) const
{
    while (row > 0 && m_wrapped[static_cast<std::size_t>(row - 1)])
        --row;
    return row;
}

int InlineRegion::lineEnd(int row) const
{
    while (row < m_rows - 1 && m_wrapped[static_cast<std::size_t>(row)])
        ++row;
    return row;
}

std::string InlineRegion::joinedRows(int first, int last, std::vector<LinePiece>* pieces) const
{
    std::string out;
    if (first == 0) {
        out = m_partial;
        if (pieces)
            pieces->assign(m_partialPieces.begin(), m_partialPieces.end());
    }
    for (int r = first; r <= last; ++r)
        appendLineRow(out, m_grid[static_cast<std::size_t>(r)], m_clusters,
                      r < last && m_wrapped[static_cast<std::size_t>(r)],
                      r > first ? m_wrapped[static_cast<std::size_t>(r) - 1] != 0 : first == 0 && m_partialRows > 0,
                      pieces);
    return out;
}

void InlineRegion::seedLine(std::string_view raw, int cursorRow, int cursorCol)
{
    std::lock_guard lock(m_lock);
    const int top = m_cursorRow;
    const std::int64_t scrolledBefore = m_scrolled;
    processLocked(raw);
    // The line began on the cursor's row, higher by what scrolled off since.
    int lineTop = top - static_cast<int>(m_scrolled - scrolledBefore);
    // A cursor below the bottom row (a full row and then a line feed, or a
    // wrap that was drawn over) scrolled the screen on the terminal.
    if (const int below = lineTop + cursorRow - (m_rows - 1); below > 0) {
        scrollUp(0, m_rows - 1, below, true);
        lineTop -= below;
    }
    const int row = std::clamp(lineTop + cursorRow, 0, m_rows - 1);
    const int col = std::clamp(cursorCol, 0, m_cols - 1);
    if (row != m_cursorRow || col != m_cursorCol)
        m_wrapPending = false;
    m_cursorRow = row;
    m_cursorCol = col;
}

void InlineRegion::seedScreen(std::span<const std::string> lines, int firstRow, std::string_view liveRaw,
                              int liveCursorRow, int liveCursorCol)
{
    {
        std::lock_guard lock(m_lock);
        const int start = std::clamp(firstRow, 0, m_rows - 1);
        m_cursorRow = start;
        m_cursorCol = 0;
        m_wrapPending = false;
        const std::int64_t scrolledBefore = m_scrolled;
        for (const std::string& line : lines) {
            processLocked(line);
            // Each line brings its own pen; the next starts from none.
            processLocked("\x1b[0m\r\n");
        }
        // A committed line's text is what stayed of it, not what the
        // program drew last: REP repeats nothing until the live line draws.
        m_lastCharacter.clear();
        // A first line whose top rows are above the screen scrolls them off,
        // to be committed with the rest of it.
        const int end = m_cursorRow + int(m_scrolled - scrolledBefore);
        const int wanted = std::max(firstRow + (end - start), 0);
        if (m_cursorRow > wanted) {
            scrollUp(0, m_rows - 1, m_cursorRow - wanted, true);
            m_cursorRow = wanted;
        }
    }
    seedLine(liveRaw, liveCursorRow, liveCursorCol);
    std::lock_guard lock(m_lock);
    m_appendedRows = 0;
}

bool InlineRegion::takeScreenErased()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_screenErased, false);
}

bool InlineRegion::takeScrollbackCleared()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_scrollbackCleared, false);
}

std::size_t InlineRegion::takeDroppedLines()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_droppedLines, 0);
}

int InlineRegion::appendedRows() const
{
    std::lock_guard lock(m_lock);
    return m_appendedRows;
}

int InlineRegion::linesAboveCursorLine() const
{
    std::lock_guard lock(m_lock);
    const int first = lineStart(m_cursorRow);
    int lines = 0;
    for (int r = 0; r < first; r = lineEnd(r) + 1)
        ++lines;
    return lines;
}

InlineRegion::Ending InlineRegion::end() const
{
    Ending ending;
    std::lock_guard lock(m_lock);
    ending.pen = m_activeStyle;
    int lastShown = -1;
    int lastText = -1;
    for (int r = 0; r < m_rows; ++r) {
        if (m_extent[static_cast<std::size_t>(r)] == 0)
            continue;
        lastShown = r;
        if (std::any_of(m_grid[static_cast<std::size_t>(r)].begin(), m_grid[static_cast<std::size_t>(r)].end(),
                        showsMoreThanBackground))
            lastText = r;
    }
    const int first = lineStart(m_cursorRow);
    const int last = lineEnd(m_cursorRow);
    // Text below the cursor's line cannot follow a live line: all of it is
    // committed, in order. Rows only filled with a background (a screen
    // cleared in a colour) are no text: the cursor's line stays where it is.
    const bool textBelow = lastText > last;
    const int committedEnd = textBelow ? lastShown + 1 : first;
    for (int r = 0; r < committedEnd;) {
        const int end = std::min(lineEnd(r), committedEnd - 1);
        ending.linePieces.emplace_back();
        ending.lines.push_back(joinedRows(r, end, &ending.linePieces.back()));
        r = end + 1;
    }
    if (textBelow) {
        ending.liveRow = std::min(lastShown + 1, m_rows - 1);
        return ending;
    }
    ending.liveRow = first;
    ending.liveLine = lineToCursor();
    const int partialColumns = first == 0 ? static_cast<int>(m_partialRows) * m_cols : 0;
    const int cursorCol = m_wrapPending ? m_cols : m_cursorCol;
    ending.cursorColumn = partialColumns + (m_cursorRow - first) * m_cols + cursorCol;
    return ending;
}

std::string InlineRegion::lineAboveCursor() const
{
    std::lock_guard lock(m_lock);
    const int first = lineStart(m_cursorRow);
    if (first == 0)
        return {};
    return joinedRows(lineStart(first - 1), first - 1);
}

std::string InlineRegion::cursorLine() const
{
    std::lock_guard lock(m_lock);
    return lineToCursor();
}

std::string InlineRegion::lineToCursor() const
{
    std::string line = joinedRows(lineStart(m_cursorRow), lineEnd(m_cursorRow));
    // The blanks the cursor stands after belong to the line: "$ " is a
    // prompt waiting for its command.
    const int shown = shownWidth(m_grid[static_cast<std::size_t>(m_cursorRow)]);
    if (lineEnd(m_cursorRow) == m_cursorRow && shown < m_cursorCol)
        line.append(static_cast<std::size_t>(m_cursorCol - shown), ' ');
    return line;
}

int InlineRegion::shownRowCount() const
{
    std::lock_guard lock(m_lock);
    int count = m_cursorRow + 1;
    for (int r = m_rows - 1; r >= count; --r)
        if (m_extent[static_cast<std::size_t>(r)] > 0)
            return r + 1;
    return count;
}

bool InlineRegion::isWrapped(int row) const
{
    std::lock_guard lock(m_lock);
    return row >= 0 && row < m_rows && m_wrapped[static_cast<std::size_t>(row)];
}

void InlineRegion::blankRow(int row)
{
    clearCells(0, m_cols - 1, row);
}

void InlineRegion::eraseRow(int row)
{
    eraseCells(0, m_cols - 1, row);
}

// Erased cells take the pen's background and nothing else of it (back colour
// erase, as xterm and tmux do): `ESC[44m ESC[2J` paints the screen blue.
InlineRegion::Cell InlineRegion::erasedCell() const
{
    Cell erased;
    erased.style.background = m_activeStyle.background;
    return erased;
}

void InlineRegion::eraseCells(int from, int to, int row)
{
    const Cell erased = erasedCell();
    if (erased == Cell()) {
        clearCells(from, to, row);
        return;
    }
    if (!takeSpan(from, to, row))
        return;
    Row& cells = m_grid[static_cast<std::size_t>(row)];
    breakWide(cells, from);
    breakWide(cells, to);
    std::fill(cells.begin() + from, cells.begin() + to + 1, erased);
    int& extent = m_extent[static_cast<std::size_t>(row)];
    extent = std::max(extent, to + 1);
}

bool InlineRegion::takeSpan(int& from, int& to, int row)
{
    if (row < 0 || row >= m_rows)
        return false;
    from = std::max(from, 0);
    to = std::min(to, m_cols - 1);
    if (from > to)
        return false;
    // A whole row erased no longer goes on into the next.
    if (from == 0 && to == m_cols - 1)
        m_wrapped[static_cast<std::size_t>(row)] = 0;
    return true;
}

void InlineRegion::clearCells(int from, int to, int row)
{
    if (!takeSpan(from, to, row))
        return;
    // Cells at and past the row's extent are blank already: erasing to the
    // end of a short line costs its written part only.
    int& extent = m_extent[static_cast<std::size_t>(row)];
    if (from >= extent)
        return;
    Row& cells = m_grid[static_cast<std::size_t>(row)];
    breakWide(cells, from);
    breakWide(cells, to);
    const int last = std::min(to, extent - 1);
    for (int col = from; col <= last; ++col) {
        cells[static_cast<std::size_t>(col)] = Cell();
    }
    if (last == extent - 1)
        extent = from;
}

void InlineRegion::breakWide(Row& row, int col)
{
    if (col < 0 || col >= m_cols)
        return;
    const auto c = static_cast<std::size_t>(col);
    if (row[c].width() == 2 && col + 1 < m_cols && row[c + 1].width() == 0)
        row[c + 1] = repairedHalf(row[c + 1]);
    else if (row[c].width() == 0 && col > 0 && row[c - 1].width() == 2)
        row[c - 1] = repairedHalf(row[c - 1]);
}

void InlineRegion::sanitizeWide(Row& row)
{
    const std::size_t n = row.size();
    for (std::size_t c = 0; c < n; ++c) {
        const bool leftAlone = row[c].width() == 2 && (c + 1 == n || row[c + 1].width() != 0);
        const bool rightAlone = row[c].width() == 0 && (c == 0 || row[c - 1].width() != 2);
        if (leftAlone || rightAlone)
            row[c] = repairedHalf(row[c]);
    }
}

void InlineRegion::apply(const ControlFunction& fn)
{
    switch (fn.op) {
    case Mnemonic::SGR: m_activeStyle.apply(fn.parameters); return;
    // Modes leave a pending wrap as it is, unless autowrap goes.
    case Mnemonic::SM:
    case Mnemonic::RM:
        fn.forEachParameter([&](std::optional<int> mode) {
            if (mode == 4) { // IRM
                m_insertMode = fn.op == Mnemonic::SM;
                if (m_insertMode)
                    m_appendedRows = 0;
            }
        });
        return;
    case Mnemonic::DECSET:
    case Mnemonic::DECRST:
        fn.forEachParameter([&](std::optional<int> mode) {
            // DECAWM. A pending wrap stays, as in xterm: without autowrap
            // the next character takes the last column again. Written
            // without autowrap, the last column only marks where the next
            // character goes, which autowrap set again forgets.
            if (mode == 7) {
                if (fn.op == Mnemonic::DECSET && !m_autowrap)
                    m_wrapPending = false;
                m_autowrap = fn.op == Mnemonic::DECSET;
                if (!m_autowrap)
                    m_appendedRows = 0;
            }
        });
        return;
    default: break;
    }
    // Every other sequence, one we ignore included, ends a pending wrap;
    // scrolling leaves it, as in xterm and tmux: the next character still
    // goes to the row below the cursor.
    if (fn.op != Mnemonic::SU && fn.op != Mnemonic::SD)
        m_wrapPending = false;
    const int n = fn.count();
    Row& row = m_grid[static_cast<std::size_t>(m_cursorRow)];
    switch (fn.op) {
    case Mnemonic::CUU:
    case Mnemonic::CPL:
    case Mnemonic::VPA:
    case Mnemonic::CUP:
    case Mnemonic::HVP:
    case Mnemonic::IL:
    case Mnemonic::DL:
    case Mnemonic::SU:
    case Mnemonic::SD:
    case Mnemonic::DECSTBM:
    case Mnemonic::ED: m_appendedRows = 0; break;
    default: break;
    }
    switch (fn.op) {
    // Vertical moves stop at the scroll region's margins from inside it,
    // at the screen's edges from outside.
    case Mnemonic::CUU:
    case Mnemonic::CPL:
        m_cursorRow = std::max(m_cursorRow - n, m_cursorRow >= m_scrollTop ? m_scrollTop : 0);
        if (fn.op == Mnemonic::CPL)
            m_cursorCol = 0;
        break;
    case Mnemonic::CUD:
    case Mnemonic::VPR:
    case Mnemonic::CNL: {
        // A prompt's rows below the screen's top reach down only to its
        // bottom row: moving down stops there, as it scrolls nothing.
        const int bottom = (m_cursorRow <= m_scrollBottom ? m_scrollBottom : m_rows - 1) - m_screenTop;
        m_cursorRow = std::max(m_cursorRow, std::min(m_cursorRow + n, bottom));
        if (fn.op == Mnemonic::CNL)
            m_cursorCol = 0;
        break;
    }
    case Mnemonic::CUF:
    case Mnemonic::HPR: m_cursorCol = std::min(m_cursorCol + n, m_cols - 1); break;
    case Mnemonic::CUB: m_cursorCol = std::max(m_cursorCol - n, 0); break;
    case Mnemonic::CHA:
    case Mnemonic::HPA: m_cursorCol = std::min(n - 1, m_cols - 1); break;
    case Mnemonic::VPA: m_cursorRow = std::min(n - 1, m_rows - 1); break;
    case Mnemonic::CUP:
    case Mnemonic::HVP:
        m_cursorRow = std::min(fn.count() - 1, m_rows - 1);
        m_cursorCol = std::min(fn.secondCount() - 1, m_cols - 1);
        break;
    case Mnemonic::ED:
        // A row erased whole no longer continues the line above it.
        unwrapErasedRow(fn.selector());
        if (fn.selector() == 1) {
            for (int r = 0; r < m_cursorRow; ++r)
                eraseRow(r);
            eraseCells(0, m_cursorCol, m_cursorRow);
        } else if (fn.selector() == 2
                   || (fn.selector() == 0 && m_screenTop == 0 && m_cursorRow == 0 && m_cursorCol == 0)) {
            // Erasing from the top-left corner down erases the screen: its
            // rows go to the scrollback as tmux keeps them.
            eraseScreenIntoScrollback();
        } else if (fn.selector() == 3) {
            // The scrollback alone: the rows on screen stay.
            m_scrollbackCleared = true;
            m_droppedLines += m_pushedOut.size();
            m_pushedOut.clear();
            m_partial.clear();
            m_partialPieces.clear();
            m_partialRows = 0;
        } else {
            eraseCells(m_cursorCol, m_cols - 1, m_cursorRow);
            m_wrapped[static_cast<std::size_t>(m_cursorRow)] = 0;
            // A prompt's rows below the screen's top reach down only to its
            // bottom row: rows past it, erased in a background, would count
            // as shown and move the region up.
            for (int r = m_cursorRow + 1; r < m_rows - m_screenTop; ++r)
                eraseRow(r);
        }
        break;
    case Mnemonic::EL:
        unwrapErasedRow(fn.selector());
        if (fn.selector() == 1)
            eraseCells(0, m_cursorCol, m_cursorRow);
        else if (fn.selector() == 2)
            eraseCells(0, m_cols - 1, m_cursorRow);
        else
            eraseCells(m_cursorCol, m_cols - 1, m_cursorRow);
        break;
    case Mnemonic::ECH: eraseCells(m_cursorCol, std::min(m_cursorCol + n - 1, m_cols - 1), m_cursorRow); break;
    case Mnemonic::DCH: {
        const auto at = row.begin() + m_cursorCol;
        const int shift = std::min(n, m_cols - m_cursorCol);
        std::move(at + shift, row.end(), at);
        // The cells freed at the row's end take the background, as an erase's.
        const Cell blank = erasedCell();
        std::fill(row.end() - shift, row.end(), blank);
        sanitizeWide(row);
        if (blank != Cell())
            m_extent[static_cast<std::size_t>(m_cursorRow)] = m_cols;
        break;
    }
    case Mnemonic::ICH: insertCells(n); break;
    case Mnemonic::REP: repeatLast(n); break;
    // Tab stops every 8 columns, as the TAB here and on the other screens.
    case Mnemonic::CHT:
        for (int i = std::min(n, m_cols); i > 0; --i)
            m_cursorCol = std::min((m_cursorCol / 8 + 1) * 8, m_cols - 1);
        break;
    case Mnemonic::CBT:
        for (int i = std::min(n, m_cols); i > 0 && m_cursorCol > 0; --i)
            m_cursorCol = (m_cursorCol - 1) / 8 * 8;
        break;

    case Mnemonic::IL:
    case Mnemonic::DL:
        // Lines inserted or deleted at the cursor's row push the rest of the
        // scroll region down or pull it up; outside the region they do nothing.
        if (m_cursorRow >= m_scrollTop && m_cursorRow <= m_scrollBottom) {
            if (fn.op == Mnemonic::IL)
                scrollDown(m_cursorRow, m_scrollBottom, n);
            else
                scrollUp(m_cursorRow, m_scrollBottom, n, false);
            m_cursorCol = 0;
        }
        break;
    case Mnemonic::SU: scrollUp(m_scrollTop, m_scrollBottom, n, scrollsIntoScrollback()); break;
    case Mnemonic::SD: scrollDown(m_scrollTop, m_scrollBottom, n); break;
    case Mnemonic::SCOSC: saveCursor(); break;
    case Mnemonic::SCORC: restoreCursor(); break;
    case Mnemonic::DECSTBM: {
        const int top = fn.first > 0 ? fn.first - 1 : 0;
        const int bottom = fn.second > 0 ? std::min(fn.second, m_rows) - 1 : m_rows - 1;
        if (top < bottom) {
            m_scrollTop = top;
            m_scrollBottom = bottom;
            m_cursorRow = 0;
            m_cursorCol = 0;
        }
        break;
    }
    // The session reads the queries and the other modes.
    case Mnemonic::unknown:
    case Mnemonic::SGR:
    case Mnemonic::SM:
    case Mnemonic::RM:
    case Mnemonic::DECSET:
    case Mnemonic::DECRST:
    case Mnemonic::DA:
    case Mnemonic::DSR:
    case Mnemonic::DECSED:
    case Mnemonic::DECSEL:
    case Mnemonic::DECSTR:
    case Mnemonic::DECSCUSR: break;
    }
}

void InlineRegion::unwrapErasedRow(int selector)
{
    if (m_cursorRow > 0 && (selector == 2 || (selector == 0 && m_cursorCol == 0)))
        m_wrapped[static_cast<std::size_t>(m_cursorRow) - 1] = 0;
}

std::vector<std::string> InlineRegion::foldRows() const
{
    std::vector<std::string> rows;
    {
        std::lock_guard lock(m_lock);
        rows.reserve(m_grid.size());
        for (const Row& row : m_grid)
            rows.push_back(rawRow(row, m_clusters, std::nullopt));
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    const auto firstShown = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return !r.empty(); });
    rows.erase(rows.begin(), firstShown);
    return rows;
}

int InlineRegion::rowCount() const
{
    std::lock_guard lock(m_lock);
    return m_rows;
}

int InlineRegion::colCount() const
{
    std::lock_guard lock(m_lock);
    return m_cols;
}

int InlineRegion::cursorRow() const
{
    std::lock_guard lock(m_lock);
    return m_cursorRow;
}

int InlineRegion::cursorCol() const
{
    std::lock_guard lock(m_lock);
    return m_cursorCol;
}

std::pair<int, int> InlineRegion::cursorPosition() const
{
    std::lock_guard lock(m_lock);
    return {m_cursorRow, m_cursorCol};
}

std::int64_t InlineRegion::processRevision() const
{
    std::lock_guard lock(m_lock);
    return m_processRevision;
}

InlineRegion::Snapshot InlineRegion::snapshot() const
{
    Snapshot out;
    snapshot(out);
    return out;
}

void InlineRegion::snapshot(Snapshot& into) const
{
    std::lock_guard lock(m_lock);
    into.rows = m_grid;
    into.clusters = m_clusters;
    into.cursorRow = m_cursorRow;
    into.cursorCol = m_cursorCol;
    into.processRevision = m_processRevision;
}

void InlineRegion::snapshot(Snapshot& into, std::vector<bool>& changedRows) const
{
    static_assert(std::is_trivially_copyable_v<Cell>);
    std::lock_guard lock(m_lock);
    // A cell names a cluster by its index: with other texts behind the
    // indices every row counts as changed.
    const bool sameClusters = into.clusters == m_clusters;
    if (!sameClusters)
        into.clusters = m_clusters;
    changedRows.assign(m_grid.size(), true);
    into.rows.resize(m_grid.size());
    for (std::size_t r = 0; r < m_grid.size(); ++r) {
        const Row& row = m_grid[r];
        Row& kept = into.rows[r];
        // Equal bytes are equal cells; unequal padding only costs a copy.
        if (sameClusters && kept.size() == row.size()
            && (row.empty() || std::memcmp(kept.data(), row.data(), row.size() * sizeof(Cell)) == 0))
            changedRows[r] = false;
        else
            kept = row;
    }
    into.cursorRow = m_cursorRow;
    into.cursorCol = m_cursorCol;
    into.processRevision = m_processRevision;
}

bool InlineRegion::wrapPending() const
{
    std::lock_guard lock(m_lock);
    return m_wrapPending;
}

std::size_t InlineRegion::carryBytes() const
{
    std::lock_guard lock(m_lock);
    return m_carry.size();
}

std::size_t InlineRegion::clusterTableSize() const
{
    std::lock_guard lock(m_lock);
    return m_clusters.size();
}

std::string InlineRegion::Snapshot::text(const Cell& cell) const
{
    std::string out;
    appendCellText(out, cell, clusters);
    return out;
}

void InlineRegion::appendCellText(std::string& out, const Cell& cell, ClusterTexts clusters)
{
    if (cell.isContinuation())
        return;
    if (GlyphWord::isCluster(cell.glyph))
        out += clusters[GlyphWord::value(cell.glyph)];
    else
        Unicode::appendUtf8(out, GlyphWord::value(cell.glyph));
}

std::string InlineRegion::bookkeepingViolation() const
{
    std::lock_guard lock(m_lock);
    if (m_extent.size() != m_grid.size() || m_wrapped.size() != m_grid.size())
        return "extents, wrap marks and rows differ in number";
    if (m_clusterIndex.size() != m_clusters.size())
        return "the cluster table and its index differ in size";
    for (std::size_t r = 0; r < m_grid.size(); ++r) {
        if (m_extent[r] < 0 || m_extent[r] > m_cols)
            return "row " + std::to_string(r) + " has an extent outside it";
        for (std::size_t c = static_cast<std::size_t>(m_extent[r]); c < m_grid[r].size(); ++c) {
            const Cell& cell = m_grid[r][c];
            if (cell.glyph != GlyphWord::kBlank || !cell.style.isDefault())
                return "row " + std::to_string(r) + " has a cell past its extent";
        }
        for (const Cell& cell : m_grid[r]) {
            if (GlyphWord::isCluster(cell.glyph) && GlyphWord::value(cell.glyph) >= m_clusters.size())
                return "row " + std::to_string(r) + " names a character the cluster table does not hold";
        }
    }
    return {};
}

std::string InlineRegion::rawRow(std::span<const Cell> cells, ClusterTexts clusters, std::optional<int> cursorCol)
{
    std::string out;
    appendRawRow(out, cells, clusters, cursorCol);
    return out;
}

void InlineRegion::appendRawRow(std::string& out, std::span<const Cell> cells, ClusterTexts clusters,
                                std::optional<int> cursorCol)
{
    appendRawRow(out, cells, clusters, cursorCol, nullptr, 0);
}

namespace {

// A row's bytes are written into a buffer on the stack and appended to the
// string a few kilobytes at a time: a coloured row changes its pen at every
// cell, and appending each sequence and character to the string on its own
// costs more than writing them.
class RowWriter {
public:
    // Room for the longest pen change that is written in place and a
    // character.
    static constexpr std::size_t kRoom = 32;

    explicit RowWriter(std::string& out)
        : m_out(out)
    {
    }
    ~RowWriter() { flush(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    std::size_t size() const { return m_out.size() + static_cast<std::size_t>(m_at - m_buffer); }
    // At least kRoom bytes from the returned place; advance() says how many
    // were written.
    char* room()
    {
        if (static_cast<std::size_t>(m_buffer + sizeof m_buffer - m_at) < kRoom)
            flush();
        return m_at;
    }
    void advance(char* to) { m_at = to; }
    // The string itself, for what is not written in place.
    std::string& string()
    {
        flush();
        return m_out;
    }

private:
    void flush()
    {
        m_out.append(m_buffer, static_cast<std::size_t>(m_at - m_buffer));
        m_at = m_buffer;
    }

    std::string& m_out;
    char m_buffer[4096];
    char* m_at = m_buffer;
};

// Writes the SGR that takes `previous` to `style` (which differ): a reset
// alone, or the style's parameters after a reset when the pen was not the
// default. Colours alone, the usual cell of coloured output, are written in
// place in one step; any other pen the long way.
void appendPenChange(RowWriter& writer, const SGRStyle& style, const SGRStyle& previous)
{
    using Kind = SGRStyle::ColorSpec::Kind;
    char* at = writer.room();
    const auto put = [&](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    if (style.isDefault()) {
        put("\x1b[0m");
        writer.advance(at);
        return;
    }
    SGRStyle colours;
    colours.foreground = style.foreground;
    colours.background = style.background;
    if (!(colours == style) || style.foreground.kind() == Kind::rgb || style.background.kind() == Kind::rgb) {
        std::string& out = writer.string();
        out += previous.isDefault() ? "\x1b[" : "\x1b[0;";
        style.appendParameters(out);
        out += 'm';
        return;
    }
    // As SGRStyle::appendParameters writes colours; at most 22 bytes.
    const auto number = [&](int value) {
        if (value >= 100)
            *at++ = static_cast<char>('0' + value / 100);
        if (value >= 10)
            *at++ = static_cast<char>('0' + value / 10 % 10);
        *at++ = static_cast<char>('0' + value % 10);
    };
    put(previous.isDefault() ? std::string_view("\x1b[") : std::string_view("\x1b[0;"));
    bool first = true;
    const auto colour = [&](const SGRStyle::ColorSpec& color, bool background) {
        if (color.kind() == Kind::none)
            return;
        if (!first)
            *at++ = ';';
        first = false;
        if (color.kind() == Kind::indexed) {
            put(background ? "48;5;" : "38;5;");
            number(color.index());
        } else {
            const int n = color.index();
            number(background ? (n <= 7 ? 40 + n : 92 + n) : (n <= 7 ? 30 + n : 82 + n));
        }
    };
    colour(style.foreground, false);
    colour(style.background, true);
    *at++ = 'm';
    writer.advance(at);
}

} // namespace

void InlineRegion::appendRawRow(std::string& out, std::span<const Cell> cells, ClusterTexts clusters,
                                std::optional<int> cursorCol, std::vector<LinePiece>* pieces, std::size_t lineStart)
{
    const int n = static_cast<int>(cells.size());
    const auto at = [&](int i) -> const Cell& { return cells[static_cast<std::size_t>(i)]; };
    int end = -1;
    for (int i = n - 1; i >= 0; --i) {
        if (showsSomething(at(i))) {
            end = i;
            break;
        }
    }
    int cursor = -1;
    if (cursorCol) {
        end = std::max(end, std::min(*cursorCol, n - 1));
        cursor = *cursorCol;
        // The cursor covers the whole of a wide character.
        if (cursor > 0 && cursor < n && at(cursor).isContinuation() && at(cursor - 1).width() == 2)
            --cursor;
    }
    RowWriter writer(out);
    SGRStyle previous;
    std::size_t textStart = out.size();
    // The text since the last sequence, in the pen before it.
    const auto closePiece = [&] {
        if (pieces && writer.size() > textStart)
            pieces->push_back(LinePiece{static_cast<std::uint32_t>(textStart - lineStart),
                                        static_cast<std::uint32_t>(writer.size() - lineStart), previous});
    };
    for (int i = 0; i <= end; ++i) {
        const Cell& cell = at(i);
        const bool rightHalf = cell.isContinuation() && i > 0 && at(i - 1).width() == 2;
        if (rightHalf)
            continue;
        SGRStyle style = cell.style;
        if (i == cursor)
            style.inverse = !style.inverse;
        if (!(style == previous)) {
            closePiece();
            appendPenChange(writer, style, previous);
            textStart = writer.size();
            previous = style;
        }
        // A right half without its wide character shows as a blank.
        if (cell.isContinuation()) {
            char* to = writer.room();
            *to++ = ' ';
            writer.advance(to);
        } else if (const std::uint32_t ascii = cell.glyph - GlyphWord::of(0, 1); ascii < 0x80) {
            char* to = writer.room(); // the common case
            *to++ = static_cast<char>(ascii);
            writer.advance(to);
        } else {
            appendCellText(writer.string(), cell, clusters);
        }
    }
    closePiece();
    if (!previous.isDefault()) {
        char* to = writer.room();
        std::memcpy(to, "\x1b[0m", 4);
        writer.advance(to + 4);
    }
}

std::vector<std::string> InlineRegion::rawRows(const Snapshot& snapshot, bool cursorVisible)
{
    std::vector<std::string> rows;
    rows.reserve(snapshot.rows.size());
    for (std::size_t r = 0; r < snapshot.rows.size(); ++r) {
        const bool cursorHere = cursorVisible && static_cast<int>(r) == snapshot.cursorRow;
        rows.push_back(
            rawRow(snapshot.rows[r], snapshot.clusters, cursorHere ? std::optional(snapshot.cursorCol) : std::nullopt));
    }
    return rows;
}

std::string InlineRegion::extractSessionSequences(std::string_view text)
{
    std::string out;
    // Plain sequences (colours, cursor moves) are never the session's.
    if (SGR::holdsOnlyPlainSequences(text, {}))
        return out;
    EscapeScanner scanner(text, {});
    EscapeToken token;
    while (scanner.next(token)) {
        const std::string_view sequence = text.substr(token.begin, token.end - token.begin);
        switch (token.kind) {
        case EscapeToken::Kind::String:
            if (token.introducer != ']')
                break;
            // Colour queries are answered in order with the region's output.
            if (token.complete) {
                if (!ColorQuery::mayBeQuery(sequence.substr(2)))
                    out += sequence;
            } else if (token.end == text.size())
                return out; // unterminated
            break;
        case EscapeToken::Kind::CSI: {
            // Read as the region reads it: an ESC, CAN or SUB ends the
            // sequence it falls into, and an ESC begins the next one.
            const std::string_view body = text.substr(token.begin + 2, token.end - token.begin - 2);
            if (std::size_t cut = 0; (!token.valid || !token.complete) && cancelsSequence(body, cut)) {
                const std::size_t at = token.begin + 2 + cut;
                scanner.seek(text[at] == kEsc ? at : at + 1);
                break;
            }
            if (!token.complete)
                return out;
            // A malformed one is skipped, as the region skips it: what
            // follows in the same read still counts.
            if (!token.valid)
                break;
            if ((token.parameters.starts_with('?') && (token.final == 'h' || token.final == 'l'))
                || (token.final == 'q' && !token.intermediates.empty()))
                out += sequence;
            break;
        }
        case EscapeToken::Kind::Escape:
            // A reset's modes are the session's; the region erases itself.
            if (token.complete
                && ControlFunction::decodeEscape(token.intermediates, token.final) == EscapeFunction::RIS)
                out += sequence;
            break;
        default: break;
        }
    }
    return out;
}

} // namespace vantile
