#pragma once

// Invariants of the inline region, shared by the fuzz target and by the unit
// test that replays its corpus. inlineRegionViolation returns an empty text
// when all is well, else what went wrong.
//
// An input is four bytes of set-up and a stream: byte 0 picks the rows, byte
// 1 the columns (bit 7 set: large sizes), bytes 2 and 3 the sizes of the
// reads the stream is cut into. In the stream, 0xFF (never part of UTF-8)
// and the two bytes after it resize the region, the first eight times.

#include "emulation/InlineRegion.h"
#include "emulation/UTF8StreamDecoder.h"
#include "fuzz/StylingChecks.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantile::fuzz {

// Whether bytes are valid UTF-8, without allocating: the checks run on
// every cell.
inline bool isWellFormed(std::string_view text)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const int length = Unicode::scanUtf8(data + i, text.size() - i);
        if (length < 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// What a region shows, for comparing two runs.
struct RegionScreen {
    InlineRegion::Snapshot snapshot;
    bool wrapPending = false;
    std::vector<std::string> pushedOut;
};

// The grid as the region promises it: sizes, cursor inside, wide characters
// whole, characters bounded, valid and free of controls.
inline std::string structureViolation(const InlineRegion::Snapshot& s, int rows, int cols)
{
    if (static_cast<int>(s.rows.size()) != rows)
        return std::to_string(s.rows.size()) + " rows instead of " + std::to_string(rows);
    if (s.cursorRow < 0 || s.cursorRow >= rows || s.cursorCol < 0 || s.cursorCol >= cols)
        return "the cursor is outside the grid";
    for (const InlineRegion::Row& row : s.rows) {
        if (static_cast<int>(row.size()) != cols)
            return "a row of " + std::to_string(row.size()) + " cells in " + std::to_string(cols) + " columns";
        for (std::size_t c = 0; c < row.size(); ++c) {
            const InlineRegion::Cell& cell = row[c];
            if (cell.width() > 2)
                return "a cell of width " + std::to_string(cell.width());
            if (cell.width() == 2 && (c + 1 == row.size() || row[c + 1].width() != 0))
                return "a wide character without its right half";
            if (cell.width() == 0 && (c == 0 || row[c - 1].width() != 2))
                return "a right half without its wide character";
            if (GlyphWord::isCluster(cell.glyph) && GlyphWord::value(cell.glyph) >= s.clusters.size())
                return "a cell names a character the snapshot does not carry";
            if (!GlyphWord::isCluster(cell.glyph)) {
                const std::uint32_t scalar = GlyphWord::value(cell.glyph);
                if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
                    return "a character is not valid UTF-8";
            }
            const std::string character = s.text(cell);
            if (cell.isContinuation() ? cell.glyph != GlyphWord::kContinuation : character.empty())
                return "a cell's character does not fit its width";
            if (character.size() > InlineRegion::kMaxCellBytes)
                return "a character of " + std::to_string(character.size()) + " bytes";
            if (!isWellFormed(character))
                return "a character is not valid UTF-8";
            for (const char b : character) {
                if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F)
                    return "a control in a cell";
            }
        }
    }
    return {};
}

// The row text styles back into the characters of the row, trailing blanks
// aside: what the view shows is what the cells hold.
inline std::string rowTextViolation(const InlineRegion::Row& row, InlineRegion::ClusterTexts clusters,
                                    const std::string& text)
{
    if (!isWellFormed(text))
        return "row text is not valid UTF-8";
    std::string characters;
    std::size_t shownEnd = 0;
    for (const InlineRegion::Cell& cell : row) {
        InlineRegion::appendCellText(characters, cell, clusters);
        if (cell.glyph != GlyphWord::kBlank && !cell.isContinuation())
            shownEnd = characters.size();
    }
    const StyledText styled = ANSIParser::parse(text, Color::rgb8(250, 250, 250), Color::rgb8(20, 21, 23), "SF Mono",
                                                12, true);
    const std::string& shown = styled.text();
    if (shown.size() < shownEnd || shown.size() > characters.size()
        || std::string_view(characters).substr(0, shown.size()) != shown)
        return "row text does not style back into the row's characters";
    return {};
}

// The same characters in the same styles, cell by cell: two runs may number
// their clusters differently.
inline bool sameCells(const InlineRegion::Snapshot& a, const InlineRegion::Snapshot& b)
{
    if (a.rows.size() != b.rows.size())
        return false;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        const InlineRegion::Row& x = a.rows[r];
        const InlineRegion::Row& y = b.rows[r];
        if (x.size() != y.size())
            return false;
        for (std::size_t c = 0; c < x.size(); ++c) {
            if (x[c].width() != y[c].width() || !(x[c].style == y[c].style))
                return false;
            const bool clusters = GlyphWord::isCluster(x[c].glyph) || GlyphWord::isCluster(y[c].glyph);
            if (clusters ? a.text(x[c]) != b.text(y[c]) : x[c].glyph != y[c].glyph)
                return false;
        }
    }
    return true;
}

inline bool operator==(const RegionScreen& a, const RegionScreen& b)
{
    return sameCells(a.snapshot, b.snapshot) && a.snapshot.cursorRow == b.snapshot.cursorRow
        && a.snapshot.cursorCol == b.snapshot.cursorCol && a.wrapPending == b.wrapPending && a.pushedOut == b.pushedOut;
}

// One pass of an input through a region: each piece of text whole, or cut
// into reads at the given sizes, moved forward onto grapheme boundaries (the
// session's reads end between whole characters; a cut inside a character
// would make it two).
struct InlineRegionRun {
    InlineRegion region;
    std::vector<std::string> pushedOut;
    std::string violation;

    InlineRegionRun(int rows, int cols)
        : region(rows, cols)
    {
    }

    void feed(std::string_view text, std::size_t first, std::size_t second)
    {
        std::vector<std::size_t> boundaries;
        Unicode::GraphemeIterator it(text);
        std::string_view cluster;
        while (it.next(cluster))
            boundaries.push_back(it.position());
        std::size_t at = 0;
        for (std::size_t k = 0; at < text.size(); ++k) {
            const std::size_t want = at + (k % 2 == 0 ? first : second);
            const auto boundary = std::lower_bound(boundaries.begin(), boundaries.end(), want);
            const std::size_t end = boundary == boundaries.end() ? text.size() : *boundary;
            process(text.substr(at, end - at));
            at = end;
        }
    }

    void process(std::string_view text)
    {
        std::vector<std::string> rows = region.process(text);
        // As the session does: ESC [ 3 J takes the lines committed before.
        if (region.takeScrollbackCleared())
            pushedOut.clear();
        for (std::string& row : rows) {
            if (!isWellFormed(row))
                fail("a pushed-out row is not valid UTF-8");
            pushedOut.push_back(std::move(row));
        }
        if (region.carryBytes() > 4 * InlineRegion::kMaxCarryScalars)
            fail("the carry holds " + std::to_string(region.carryBytes()) + " bytes");
    }

    void resize(int rows, int cols)
    {
        region.resize(rows, cols);
        // Large grids are checked once, at the end.
        if (rows * cols <= 2048)
            fail(region.bookkeepingViolation());
        const auto [row, col] = region.cursorPosition();
        if (row >= region.rowCount() || col >= region.colCount())
            fail("the cursor is outside the grid after a resize");
    }

    // The whole screen, after the last read: the grid is large, and a run
    // that differs from the whole one is caught by the comparison.
    void check()
    {
        fail(region.bookkeepingViolation());
        const InlineRegion::Snapshot s = region.snapshot();
        fail(structureViolation(s, region.rowCount(), region.colCount()));
        const std::vector<std::string> texts = InlineRegion::rawRows(s, false);
        for (std::size_t r = 0; r < texts.size(); ++r)
            fail(rowTextViolation(s.rows[r], s.clusters, texts[r]));
        const std::vector<std::string> folded = region.foldRows();
        if (folded.size() > texts.size())
            fail("more folded rows than rows");
    }

    RegionScreen screen() const { return {region.snapshot(), region.wrapPending(), pushedOut}; }

    void fail(std::string what)
    {
        if (violation.empty())
            violation = std::move(what);
    }
};

inline int rowsFrom(unsigned char b)
{
    return (b & 0x80) != 0 ? 1 + (b & 0x3F) : (b & 7);
}

inline int colsFrom(unsigned char b)
{
    return (b & 0x80) != 0 ? 1 + (b & 0x7F) * 2 : (b & 15);
}

inline std::string inlineRegionViolation(std::string_view bytes)
{
    if (bytes.size() < 4)
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const int rows = rowsFrom(byte(0));
    const int cols = colsFrom(byte(1));
    const std::size_t first = 1 + (byte(2) & 31u);
    const std::size_t second = 1 + static_cast<std::size_t>(byte(3));
    InlineRegionRun whole(rows, cols);
    InlineRegionRun split(rows, cols);
    UTF8StreamDecoder decoder;
    std::string text;
    std::string_view rest = bytes.substr(4);
    constexpr int kMaxResizes = 8;
    int resizes = 0;
    while (!rest.empty()) {
        const std::size_t marker = std::min(rest.find('\xFF'), rest.size());
        if (decoder.decode(rest.data(), marker, text)) {
            if (const std::string extracted = InlineRegion::extractSessionSequences(text);
                extracted.size() > text.size() || (!extracted.empty() && extracted[0] != '\x1b'))
                return "the extracted sequences are not sequences of the text";
            whole.process(text);
            split.feed(text, first, second);
        }
        rest.remove_prefix(marker);
        // A few resizes find what resizing breaks; each costs a new grid.
        if (rest.size() >= 3 && ++resizes <= kMaxResizes) {
            const int newRows = rowsFrom(static_cast<unsigned char>(rest[1]));
            const int newCols = colsFrom(static_cast<unsigned char>(rest[2]));
            whole.resize(newRows, newCols);
            split.resize(newRows, newCols);
        }
        rest.remove_prefix(std::min<std::size_t>(3, rest.size()));
    }
    whole.check();
    if (!whole.violation.empty())
        return whole.violation;
    if (!split.violation.empty())
        return "in reads: " + split.violation;
    if (!(whole.screen() == split.screen()))
        return "the screen differs when the output comes in reads";
    return {};
}

} // namespace vantile::fuzz
