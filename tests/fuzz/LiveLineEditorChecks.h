/*
 * Drives one input through two editors, once cut into feeds and once whole, and reports the first
 * broken rule as text. The input's leading bytes become a run of settings and feeds. After a feed
 * the split editor's cells, pens, cursor and rendering are checked, and its incrementally updated
 * text is compared with a full rendering. At the end both editors must agree, since how the input
 * is cut must not matter. The inspector reads the editor's private members, while the other checks
 * use its public methods.
 */
#pragma once

// Invariants of the live-line editor, shared by its fuzz target and by the
// unit test that replays the fuzzer's corpus. The violation functions return
// an empty text when all is well, else what went wrong.

#include "emulation/PendingLineEditor.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// Reads (and, for the tests of the checks, breaks) the editor's cell model.
struct PendingLineEditorInspector {
    using Editor = PendingLineEditor;

    // Text held back for the next feed (a cut character).
    static std::size_t carryBytes(const Editor& e) { return e.m_carry.size(); }

    // Walks the cells from left to right, so each cell can be judged against a left neighbour that
    // has already passed, then checks the pen table, the current pen and the carry. The first
    // broken rule ends the walk.
    static std::string violation(const Editor& e)
    {
        const auto& cells = e.m_cells;
        if (cells.size() > Editor::kMaxCells)
            return "the line holds " + std::to_string(cells.size()) + " cells";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto cell = cells[i];
            const auto at = [i] { return " at cell " + std::to_string(i); };
            if (cell.style >= e.m_pens.size())
                return "a pen index out of range" + at();
            // A fill is valid only right after the tab's start or another fill. By induction, an
            // unbroken run of fills leads back to a start, and all of its cells share that start's
            // pen.
            if (cell.glyph == Editor::kTabFill) {
                if (i == 0 || (cells[i - 1].glyph != Editor::kTab && cells[i - 1].glyph != Editor::kTabFill))
                    return "part of a tab without its start" + at();
                if (cells[i - 1].style != cell.style)
                    return "the cells of a tab differ in pen" + at();
                continue;
            }
            // Counts the fills after the start: a tab at cell 3 with fills in 4 to 7 gives an end
            // of 8, which must equal what tabEnd computes for cell 3. A tab that lost or gained a
            // fill is caught here.
            if (cell.glyph == Editor::kTab) {
                std::size_t end = i + 1;
                while (end < cells.size() && cells[end].glyph == Editor::kTabFill)
                    ++end;
                if (static_cast<int>(end) != e.tabEnd(static_cast<int>(i)))
                    return "a tab that does not end at its stop" + at();
            }
            if (GlyphWord::isContinuation(cell.glyph)) {
                // The second half must be exactly the continuation word, since the character
                // itself lives in the first half.
                if (cell.glyph != GlyphWord::kContinuation)
                    return "a second half with a glyph" + at();
                if (i == 0 || !GlyphWord::isWide(cells[i - 1].glyph))
                    return "half a wide character (no first half)" + at();
                if (cells[i - 1].style != cell.style)
                    return "the halves of a wide character differ in pen" + at();
                continue;
            }
            if (GlyphWord::width(cell.glyph) > 2)
                return "a glyph wider than two columns" + at();
            // The mirror of the check on second halves: together they ensure that wide characters
            // are stored as whole pairs, including at the end of the line.
            if (GlyphWord::isWide(cell.glyph)
                && (i + 1 >= cells.size() || cells[i + 1].glyph != GlyphWord::kContinuation))
                return "half a wide character (no second half)" + at();
            // A cluster's glyph word holds an index into m_clusters, not a scalar, so the index
            // has to be in range before the text is read.
            if (GlyphWord::isCluster(cell.glyph)) {
                const std::size_t index = GlyphWord::value(cell.glyph);
                if (index >= e.m_clusters.size())
                    return "a cluster index out of range" + at();
                const std::string& text = e.m_clusters[index];
                if (text.empty() || text.size() > Editor::kMaxClusterBytes || !isValidUtf8(text))
                    return "a broken cluster" + at();
            } else {
                // Surrogates, values past U+10FFFF and C0 or C1 controls may not sit in a cell;
                // U+0085 is rejected, for example. Tab and newline are the exceptions.
                const char32_t scalar = GlyphWord::value(cell.glyph);
                const bool control = (scalar < 0x20 && scalar != '\t' && scalar != '\n')
                    || (scalar >= 0x7F && scalar <= 0x9F);
                if (control || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
                    return "a cell holds U+" + std::to_string(static_cast<unsigned>(scalar)) + at();
            }
        }
        if (e.m_pens.size() == 0 || !e.m_pens.text(0).empty())
            return "pen 0 is not the default pen";
        // Looking up a pen's text must give back its own index; if two entries held the same text,
        // the lookup could return only one of them and the other would fail. The cached background
        // flag is recomputed from the text to show that it still matches.
        for (std::uint32_t i = 1; i < e.m_pens.size(); ++i) {
            const std::string_view text = e.m_pens.text(i);
            if (e.m_pens.find(text) != i)
                return "pen " + std::to_string(i) + " is not interned once";
            if (text.size() > Editor::kMaxStyleBytes)
                return "pen " + std::to_string(i) + " exceeds the bound";
            if (e.m_pens.hasBackground(i) != Editor::styleHasBackground(text))
                return "pen " + std::to_string(i) + " has a stale background flag";
        }
        if (e.m_pen.size() > Editor::kMaxStyleBytes)
            return "the pen has " + std::to_string(e.m_pen.size()) + " bytes";
        // A scalar takes at most four bytes in UTF-8, hence the factor.
        if (e.m_carry.size() > Editor::kMaxCarryScalars * 4)
            return "the carry has " + std::to_string(e.m_carry.size()) + " bytes";
        return {};
    }

    static std::size_t penCount(const Editor& e) { return e.m_pens.size(); }

    // Makes the first half of the first wide character a plain blank.
    static void orphanFirstSecondHalf(Editor& e)
    {
        // Leaves the second half in place behind a blank, which violation() must then report as a
        // half without its first. Without a wide character in the line nothing changes.
        for (auto& cell : e.m_cells) {
            if (GlyphWord::isWide(cell.glyph)) {
                cell.glyph = GlyphWord::kBlank;
                return;
            }
        }
    }

    static bool isValidUtf8(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size();) {
            // The scan gets the number of bytes left, so a sequence cut off at the end counts as
            // invalid.
            const int length = Unicode::scanUtf8(reinterpret_cast<const unsigned char*>(text.data() + i),
                                                 text.size() - i);
            if (length < 0)
                return false;
            i += static_cast<std::size_t>(length);
        }
        return true;
    }
};

namespace fuzz {

// How a fuzz input drives the editor: the first byte picks the width (low
// four bits) and the row count (high four), the second how the rest is cut
// into feeds.
struct LiveLineRun {
    // Zero means that the editor keeps the width it was constructed with.
    int width = 0;
    int rows = 0;
    // Views into the input's bytes, which must outlive the run. Joined in order they give the
    // payload.
    std::vector<std::string_view> feeds;
    std::string_view payload;
};

inline LiveLineRun liveLineRunOf(std::string_view bytes)
{
    // Mixes tiny, common and very large sizes. A first byte of 0x2C picks width 80 (index 12) and
    // 2 rows (index 2).
    static constexpr int kWidths[16] = {0, 1, 2, 3, 4, 5, 7, 8, 10, 16, 40, 79, 80, 132, 999, 40000};
    static constexpr int kRows[16] = {24, 1, 2, 3, 5, 24, 10, 50, 24, 3, 5, 24, 0, 3, 999, 40000};
    LiveLineRun run;
    // Too short to hold the settings: the bytes themselves are the payload, in one feed that may
    // be empty.
    if (bytes.size() < 2) {
        run.payload = bytes;
        run.feeds.push_back(bytes);
        return run;
    }
    const auto shape = static_cast<unsigned char>(bytes[0]);
    const auto cuts = static_cast<unsigned char>(bytes[1]);
    run.width = kWidths[shape & 15];
    run.rows = kRows[shape >> 4];
    run.payload = bytes.substr(2);
    // Feeds of 1 to 2^(cuts & 7) bytes, their lengths from a small generator.
    const std::size_t longest = std::size_t{1} << (cuts & 7);
    // Unsigned arithmetic wraps, so the same input always gives the same cuts and a failure can be
    // replayed. Second bytes 3 and 11 both allow feeds of up to 8 bytes but start from different
    // states.
    std::uint32_t state = cuts * 2654435761u + 1;
    for (std::size_t at = 0; at < run.payload.size();) {
        state = state * 1664525u + 1013904223u;
        // The added 1 guarantees progress, and the minimum trims the last feed to what is left.
        const std::size_t length = std::min<std::size_t>(1 + (state >> 16) % longest, run.payload.size() - at);
        run.feeds.push_back(run.payload.substr(at, length));
        at += length;
    }
    return run;
}

// Characters and complete SGR sequences only, as valid UTF-8.
inline std::string renderingViolation(std::string_view rendering)
{
    if (!PendingLineEditorInspector::isValidUtf8(rendering))
        return "the rendering is not valid UTF-8";
    for (std::size_t i = 0; i < rendering.size(); ++i) {
        const auto b = static_cast<unsigned char>(rendering[i]);
        if (b == 0x1B) {
            // Accepts ESC, "[", then digits, ";" or ":" and a final "m"; an empty parameter list
            // passes too. In "ESC[1;31m" the index ends on the "m" and the loop steps past it.
            std::size_t k = i + 1;
            if (k >= rendering.size() || rendering[k] != '[')
                return "an escape other than SGR in the rendering";
            ++k;
            while (k < rendering.size()
                   && ((rendering[k] >= '0' && rendering[k] <= '9') || rendering[k] == ';' || rendering[k] == ':'))
                ++k;
            if (k >= rendering.size() || rendering[k] != 'm')
                return "an escape other than SGR in the rendering";
            i = k;
        } else if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) {
            return "a control character in the rendering";
        }
    }
    return {};
}

// Joins the cell checks with the limits on what the editor publishes. It holds between feeds, at
// any point of the input.
inline std::string editorStateViolation(const PendingLineEditor& editor, int rows)
{
    if (auto v = PendingLineEditorInspector::violation(editor); !v.empty())
        return v;
    const long long width = editor.width();
    const long long cursor = editor.cursor();
    // The cursor may stand past the last cell, so it is bounded by the larger of the cell limit
    // plus one row and the whole screen. With 40000 rows, only 32767 count.
    const long long bound = std::max(static_cast<long long>(PendingLineEditor::kMaxCells) + width,
                                     static_cast<long long>(std::min(rows, 32767)) * width);
    if (cursor < 0 || cursor > bound)
        return "the cursor is at " + std::to_string(cursor);
    if (width >= 1 && (editor.cursorColumn() < 0 || editor.cursorColumn() >= width))
        return "the published column is " + std::to_string(editor.cursorColumn());
    if (editor.cursorRow() < 0)
        return "the published row is " + std::to_string(editor.cursorRow());
    if (editor.style().size() > PendingLineEditor::kMaxStyleBytes)
        return "the pen has " + std::to_string(editor.style().size()) + " bytes";
    return {};
}

// Returns the first difference or broken rule, with the feed's number when it was found during the
// split run.
inline std::string liveLineEditorViolation(std::string_view bytes)
{
    const LiveLineRun run = liveLineRunOf(bytes);
    // Both editors must start from the same settings, or the comparisons at the end would mean
    // nothing.
    const auto fresh = [&] {
        PendingLineEditor editor;
        if (run.width > 0)
            editor.setWidth(run.width);
        editor.setRows(run.rows);
        return editor;
    };

    PendingLineEditor split = fresh();
    // Kept across feeds because updateRendering works on the text of the previous call. It
    // therefore runs after every feed, even when the checks below are skipped.
    std::string rendering;
    for (std::size_t i = 0; i < run.feeds.size(); ++i) {
        split.feed(run.feeds[i]);
        split.updateRendering(rendering);
        // A long line is checked whole after a few feeds only, so that an
        // input of many small feeds stays fast; an incremental update gone
        // wrong stays wrong until one of them.
        const bool last = i + 1 == run.feeds.size();
        // The mask is zero when i + 1 is a power of two, so a line over 4096 cells is checked
        // after feeds 0, 1, 3, 7, 15 and so on, and after the last one.
        if (split.cellCount() > 4096 && (i & (i + 1)) != 0 && !last)
            continue;
        const auto at = [i] { return " after feed " + std::to_string(i); };
        if (auto v = editorStateViolation(split, run.rows); !v.empty())
            return v + at();
        const std::string whole = split.rendered();
        if (rendering != whole)
            return "updateRendering differs from rendered()" + at();
        if (auto v = renderingViolation(whole); !v.empty())
            return v + at();
    }

    // With a payload of no bytes the split editor was never fed, so this also checks that an empty
    // feed changes nothing that is compared.
    PendingLineEditor whole = fresh();
    whole.feed(run.payload);
    if (whole.rendered() != split.rendered())
        return "the rendering depends on how the input was cut";
    if (whole.cursor() != split.cursor() || whole.wrapPending() != split.wrapPending())
        return "the cursor depends on how the input was cut";
    // Equal text can hide a different pen or a held-back partial character, which would show only
    // with later input.
    if (whole.style() != split.style() || whole.hasCarry() != split.hasCarry())
        return "the pen or carry depends on how the input was cut";
    return {};
}

} // namespace fuzz
} // namespace vantile
