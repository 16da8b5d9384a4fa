#pragma once

#include "emulation/ScreenBuffer.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The alternate-screen grid driven from one byte string, as the fuzzer and
// the corpus replay do it, with the invariants every run must keep.
namespace vantile::fuzz {

// Everything the grid shows or will act on, as text: two grids that were fed
// the same output in different cuts must give the same.
inline std::string screenFingerprint(const ScreenBuffer& buffer)
{
    std::string out;
    const auto number = [&out](std::int64_t value) {
        out += std::to_string(value);
        out += ',';
    };
    // Raw words: the fingerprint of a large grid is taken after every run.
    const auto attributes = [&](const ScreenCell& cell) {
        const std::uint32_t words[] = {cell.width() | cell.flags(), cell.foreground(), cell.background()};
        out.append(reinterpret_cast<const char*>(words), sizeof words);
    };
    number(buffer.rows());
    number(buffer.cols());
    number(buffer.cursorRow());
    number(buffer.cursorCol());
    number(buffer.isWrapPending());
    number(buffer.scrollTop());
    number(buffer.scrollBottom());
    number(buffer.isAutowrap());
    number(buffer.isInsertMode());
    number(buffer.cursorVisible());
    const CellAttributes pen = buffer.pen();
    const CellAttributes::Packed packed = pen.pack();
    number(packed.flags);
    number(packed.foreground);
    number(packed.background);
    for (int row = 0; row < buffer.rows(); ++row) {
        out += '\n';
        for (int col = 0; col < buffer.cols(); ++col) {
            out += buffer.cellText(row, col);
            out += '|';
            attributes(buffer.cell(row, col));
        }
    }
    out += "\nscrollback ";
    number(buffer.scrollbackBase());
    number(buffer.scrollbackRevision());
    for (std::size_t i = 0; i < buffer.scrollbackSize(); ++i) {
        out += '\n';
        out += buffer.scrollbackRowText(i);
        for (const ScreenCell& cell : buffer.scrollbackRow(i))
            attributes(cell);
    }
    return out;
}

// Where two grids differ in what they show or will act on, or "" when
// they do not: cheaper than two fingerprints, for the fuzzer.
inline std::string gridDifference(const ScreenBuffer& a, const ScreenBuffer& b)
{
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return "sizes";
    if (a.cursorRow() != b.cursorRow() || a.cursorCol() != b.cursorCol() || a.isWrapPending() != b.isWrapPending()
        || a.cursorVisible() != b.cursorVisible())
        return "cursors";
    if (a.scrollTop() != b.scrollTop() || a.scrollBottom() != b.scrollBottom() || a.isAutowrap() != b.isAutowrap()
        || a.isInsertMode() != b.isInsertMode() || !(a.pen() == b.pen()))
        return "modes";
    for (int row = 0; row < a.rows(); ++row) {
        for (int col = 0; col < a.cols(); ++col) {
            const ScreenCell x = a.cell(row, col);
            const ScreenCell y = b.cell(row, col);
            if (x.width() != y.width() || !x.hasSameAttributes(y) || x.isCluster() != y.isCluster()
                || (x.isCluster() ? a.cellText(row, col) != b.cellText(row, col) : x.scalar() != y.scalar()))
                return "cell " + std::to_string(row) + "," + std::to_string(col);
        }
    }
    if (a.scrollbackBase() != b.scrollbackBase() || a.scrollbackRevision() != b.scrollbackRevision()
        || a.scrollbackSize() != b.scrollbackSize())
        return "scrollback numbering";
    for (std::size_t i = 0; i < a.scrollbackSize(); ++i) {
        if (a.scrollbackRowText(i) != b.scrollbackRowText(i))
            return "scrollback row " + std::to_string(i);
    }
    return {};
}

// The first broken invariant of a grid, or "" when it is sound; the cells
// are looked at one by one only when asked.
inline std::string gridViolation(const ScreenBuffer& buffer, bool checkCells = true)
{
    const int rows = buffer.rows();
    const int cols = buffer.cols();
    if (rows < 1 || cols < 1 || rows > ScreenBuffer::kMaxRows || cols > ScreenBuffer::kMaxCols)
        return "size out of bounds";
    if (buffer.cursorRow() < 0 || buffer.cursorRow() >= rows || buffer.cursorCol() < 0 || buffer.cursorCol() >= cols)
        return "cursor outside the grid";
    const int top = buffer.scrollTop();
    const int bottom = buffer.scrollBottom();
    if (!(0 <= top && top <= bottom && bottom <= rows - 1) || (top == bottom && rows > 1))
        return "bad scroll region";
    if (buffer.scrollbackSize() > static_cast<std::size_t>(buffer.scrollbackLimit())
        || buffer.scrollbackLimit() > ScreenBuffer::kMaxScrollbackLimit)
        return "scrollback over its limit";
    for (int row = 0; checkCells && row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const ScreenCell cell = buffer.cell(row, col);
            const unsigned width = cell.width();
            if (width > 2)
                return "bad width";
            if (width == 2 && (col + 1 >= cols || buffer.cell(row, col + 1).width() != 0))
                return "wide glyph without its continuation at " + std::to_string(row) + "," + std::to_string(col);
            if (width == 0 && (col == 0 || buffer.cell(row, col - 1).width() != 2))
                return "continuation without its glyph at " + std::to_string(row) + "," + std::to_string(col);
            if (cell.isCluster()) {
                const std::string text = buffer.cellText(row, col);
                if (text.size() > ScreenBuffer::kMaxClusterBytes || !Unicode::isSingleGrapheme(text))
                    return "cell holds more than one character";
            }
        }
    }
    // Cells, the scrollback ring and a character table of at most a quarter
    // of the cells or 4096 entries, with room for the vectors' slack.
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)
        + static_cast<std::size_t>(ScreenBuffer::kMaxScrollbackLimit) * ScreenBuffer::kMaxCols;
    if (buffer.memoryUsage() > 64 * 1024 + 3 * cells * sizeof(ScreenCell) + 4096 * 256)
        return "memory beyond its bound: " + std::to_string(buffer.memoryUsage());
    return {};
}

inline std::vector<std::string> renderedTexts(const std::vector<StyledText>& lines)
{
    std::vector<std::string> texts;
    for (const StyledText& line : lines)
        texts.push_back(line.text());
    return texts;
}

// One run of the grid over a fuzz input. The first byte picks the size and
// the scrollback limit; after it, 0xFF and the byte after it are an
// operation (resize, limit, clear, publish, export) and the text between
// operations is one read.
class ScreenBufferRun {
public:
    struct Size {
        int rows;
        int cols;
    };
    static constexpr Size kSizes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 3}, {4, 7}, {10, 20}, {24, 80}, {60, 250}};
    static constexpr int kLimits[] = {0, 1, 5, 500};

    explicit ScreenBufferRun(std::string_view input)
        : m_input(input)
    {
    }

    // Runs the input on a grid fed whole reads and on one fed byte by byte;
    // gives the first broken invariant or difference, or "".
    std::string violation()
    {
        if (m_input.empty())
            return {};
        const auto head = static_cast<unsigned char>(m_input[0]);
        const Size size = kSizes[head & 7];
        const int limit = kLimits[(head >> 3) & 3];
        ScreenBuffer whole(size.rows, size.cols, "Mono", 12, limit);
        ScreenBuffer split(size.rows, size.cols, "Mono", 12, limit);
        ScreenBuffer::Frame frame;
        std::int64_t lastBase = 0;
        std::uint64_t lastRevision = 0;
        std::string_view rest = m_input.substr(1);
        while (!rest.empty()) {
            const std::size_t mark = rest.find('\xFF');
            const std::string_view text = rest.substr(0, mark);
            if (!text.empty()) {
                std::string wholeReplies;
                std::string splitReplies;
                whole.processOutput(text, &wholeReplies);
                for (char byte : text)
                    split.processOutput(std::string_view(&byte, 1), &splitReplies);
                if (wholeReplies.size() + 32 < ScreenBuffer::kMaxReplyBytes && wholeReplies != splitReplies)
                    return "replies differ when the read is split";
            }
            if (mark == std::string_view::npos || mark + 1 >= rest.size())
                break;
            const auto op = static_cast<unsigned char>(rest[mark + 1]);
            const auto arg = [&](std::size_t k) {
                return mark + 2 + k < rest.size() ? static_cast<unsigned char>(rest[mark + 2 + k]) : 0;
            };
            std::size_t used = 2;
            switch (op % 8) {
            case 0: {
                // A size far beyond the bounds comes with a small other
                // side, so that a check of every cell stays quick.
                int rows = arg(0) == 255 ? 100000 : arg(0) % 70;
                int cols = arg(1) == 255 ? 100000 : arg(1) % 300;
                if (rows > 70)
                    cols %= 8;
                else if (cols > 300)
                    rows %= 8;
                whole.resize(rows, cols);
                split.resize(rows, cols);
                used += 2;
                break;
            }
            case 1: {
                const int newLimit = (static_cast<int>(arg(0)) - 128) * 4;
                whole.setScrollbackLimit(newLimit);
                split.setScrollbackLimit(newLimit);
                used += 1;
                break;
            }
            case 2:
                whole.clearScrollback();
                split.clearScrollback();
                break;
            case 3: {
                whole.publish(frame, Color::white(), Color::black());
                const Color white = Color::white();
                const Color black = Color::black();
                if (renderedTexts(frame.lines) != renderedTexts(whole.getLines(white, black)))
                    return "published rows differ from the grid";
                if (renderedTexts(frame.scrollbackLines) != renderedTexts(whole.getScrollbackLines(white, black))
                    || (!frame.scrollbackLines.empty() && frame.scrollbackFirst != whole.scrollbackBase()))
                    return "published scrollback differs from the grid";
                break;
            }
            // The grid fed byte by byte is exported on its own: the dirty
            // rows have one consumer, the publication of the other grid.
            case 4: {
                const auto lines = split.getLines(Color::white(), Color::black());
                if (lines.size() != static_cast<std::size_t>(split.rows()))
                    return "one line per row";
                break;
            }
            case 5: {
                std::vector<StyledText> lines(static_cast<std::size_t>(arg(0) % 8));
                split.exportDirtyRows(lines, Color::white(), Color::black());
                if (!split.dirtyRows().empty())
                    return "rows still dirty after an export";
                used += 1;
                break;
            }
            default: break;
            }
            rest = rest.substr(std::min(rest.size(), mark + used));
            if (whole.scrollbackBase() < lastBase || whole.scrollbackRevision() < lastRevision)
                return "scrollback numbering went back";
            lastBase = whole.scrollbackBase();
            lastRevision = whole.scrollbackRevision();
            if (std::string v = gridViolation(whole, false); !v.empty())
                return v;
        }
        if (std::string v = gridViolation(whole); !v.empty())
            return v;
        if (std::string where = gridDifference(whole, split); !where.empty())
            return "a byte-by-byte feed gives another grid: " + where;
        return {};
    }

private:
    std::string_view m_input;
};

inline std::string screenBufferViolation(std::string_view input)
{
    return ScreenBufferRun(input).violation();
}

} // namespace vantile::fuzz
