#include "emulation/InlineRegion.h"
#include "emulation/PendingLineEditor.h"
#include "emulation/ScreenBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The same control sequences through the three screen models, where their
// effects should agree: the row as shown and the cursor's column. Each case
// is fed whole and split at every byte between characters (the session
// decodes UTF-8 before the models see it), so that a sequence cut by the end
// of a read reads as it does whole.
namespace vantile {
namespace {

constexpr int kCols = 10;
constexpr int kRows = 3;

struct Shown {
    std::string row; // the first row's characters, trailing blanks left out
    int column = 0;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* os)
{
    *os << testing::PrintToString(shown.row) << " at column " << shown.column;
}

std::string trimmed(std::string row)
{
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

Shown alternateScreen(const std::vector<std::string_view>& pieces)
{
    ScreenBuffer buffer(kRows, kCols, "mono", 12, 0);
    for (const std::string_view piece : pieces)
        buffer.processOutput(piece);
    return {trimmed(buffer.rowText(0)), buffer.cursorCol()};
}

Shown inPlaceRegion(const std::vector<std::string_view>& pieces)
{
    InlineRegion region(kRows, kCols);
    for (const std::string_view piece : pieces)
        region.process(piece);
    const InlineRegion::Snapshot s = region.snapshot();
    return {trimmed(InlineRegion::rawRow(s.rows[0], s.clusters, std::nullopt)), region.cursorCol()};
}

Shown liveLine(const std::vector<std::string_view>& pieces)
{
    PendingLineEditor editor;
    editor.setWidth(kCols);
    editor.setRows(kRows);
    for (const std::string_view piece : pieces)
        editor.feed(piece);
    return {trimmed(editor.renderedLine()), editor.cursorColumn()};
}

struct Case {
    const char* name;
    const char* output;
    Shown expected;
};

// ESC is written "\033": an octal escape takes at most three digits.
const Case kCases[] = {
    // Cursor moves: absent or zero counts as one, moves stop at the edges.
    {"CUB", "abcdef\033[3DX", {"abcXef", 4}},
    {"CUB zero is one", "abc\033[0DX", {"abX", 3}},
    {"CUB stops at the left edge", "abc\033[99DX", {"Xbc", 1}},
    {"CUF", "abcdef\r\033[2CX", {"abXdef", 3}},
    {"CHA", "abcdef\033[2GX", {"aXcdef", 2}},
    {"sub-parameters: the first element counts", "abcdef\033[3:2DX", {"abcXef", 4}},
    {"CHA absent", "abcdef\033[GX", {"Xbcdef", 1}},
    {"HPA", "abcdef\033[4`X", {"abcXef", 4}},
    {"BS and CR", "abc\bX\rY", {"YbX", 1}},
    // Erases.
    {"EL to the end", "abcdef\033[3D\033[K", {"abc", 3}},
    {"EL to the cursor", "abcdef\033[3D\033[1K", {"    ef", 3}},
    {"EL whole", "abcdef\033[3D\033[2K", {"", 3}},
    {"ED below", "abcdef\033[3D\033[J", {"abc", 3}},
    {"ECH", "abcdef\033[4D\033[2X", {"ab  ef", 2}},
    {"ECH zero is one", "abcdef\033[4D\033[0X", {"ab def", 2}},
    // Inserts and deletes.
    {"ICH", "abcdef\033[4D\033[2@", {"ab  cdef", 2}},
    {"ICH absent", "abcdef\033[4D\033[@", {"ab cdef", 2}},
    {"DCH", "abcdef\033[4D\033[2P", {"abef", 2}},
    {"DCH past the end", "abcdef\033[4D\033[99P", {"ab", 2}},
    // Edits in the row end a pending wrap: the next character takes the last column.
    {"EL ends a pending wrap", "0123456789\033[KX", {"012345678X", 9}},
    {"EL to the cursor ends a pending wrap", "0123456789\033[1KX", {"         X", 9}},
    {"ECH ends a pending wrap", "0123456789\033[XX", {"012345678X", 9}},
    {"ICH ends a pending wrap", "0123456789\033[@X", {"012345678X", 9}},
    {"DCH ends a pending wrap", "0123456789\033[PX", {"012345678X", 9}},
    {"ED ends a pending wrap", "0123456789\033[JX", {"012345678X", 9}},
    {"ED after a wide character at the row's end", "\033[9G\xe6\x97\xa5\033[JX", {"         X", 9}},
    // Wide characters take two columns.
    {"wide",
     "a\xe4\xb8\xad"
     "b",
     {"a\xe4\xb8\xad"
      "b",
      4}},
    {"half of a wide character overwritten",
     "a\xe4\xb8\xad"
     "bc\033[4DX",
     {"aX bc", 2}},
    {"CHA after a wide character", "\xe4\xb8\xad\xe4\xb8\xad\033[3GX", {"\xe4\xb8\xadX", 3}},
    // A sequence cut by ESC, CAN or SUB: the next one begins, or none.
    {"cut by ESC", "abc\033[2\033[DX", {"abX", 3}},
    {"cut by CAN", "abc\033[2\x18X", {"abcX", 4}},
    {"cut by SUB", "abc\033[2\x1aX", {"abcX", 4}},
    // A control inside a sequence acts, and the sequence goes on.
    {"a control inside a sequence", "abcd\033[\b2DX", {"aXcd", 2}},
    {"a scalar inside a sequence",
     "abc\033[2\xc3\xa9"
     "DX",
     {"abcX", 4}},
    // An ESC that cannot go on is dropped; the byte after it is read.
    {"ESC ESC", "x\033\033[2J", {"", 1}},
    {"ESC then a control", "ab\033\bX", {"aX", 2}},
    // Malformed or not ours: no effect.
    {"private", "abc\033[?2DX", {"abcX", 4}},
    {"marker not first", "abc\033[2?DX", {"abcX", 4}},
    {"intermediate", "abc\033[2 DX", {"abcX", 4}},
    {"unknown final", "abc\033[2yX", {"abcX", 4}},
    {"a string", "abc\033]0;title\007X", {"abcX", 4}},
    {"a string ends at BEL or ST", "a\033Px\007y\033P\033\\b\033_z\xc2\x9c", {"ayb", 3}},
    {"an escape", "abc\033=X", {"abcX", 4}},
};

// The output whole, then split at every byte between characters.
std::vector<std::vector<std::string_view>> feeds(std::string_view output)
{
    std::vector<std::vector<std::string_view>> all{{output}};
    for (std::size_t cut = 1; cut < output.size(); ++cut) {
        if ((static_cast<unsigned char>(output[cut]) & 0xC0) == 0x80)
            continue;
        all.push_back({output.substr(0, cut), output.substr(cut)});
    }
    return all;
}

// The first row's cells as "B" where a background shows and "." where none
// does, for each model.
std::string alternateScreenBackgrounds(const std::vector<std::string_view>& pieces)
{
    ScreenBuffer buffer(kRows, kCols, "mono", 12, 0);
    for (const std::string_view piece : pieces)
        buffer.processOutput(piece);
    std::string shown;
    for (int col = 0; col < kCols; ++col)
        shown += buffer.cell(0, col).background() != 0 ? 'B' : '.';
    return shown;
}

std::string inPlaceRegionBackgrounds(const std::vector<std::string_view>& pieces)
{
    InlineRegion region(kRows, kCols);
    for (const std::string_view piece : pieces)
        region.process(piece);
    const InlineRegion::Snapshot snapshot = region.snapshot();
    std::string shown;
    for (const InlineRegion::Cell& cell : snapshot.rows[0])
        shown += cell.style.background.kind() != SGRStyle::ColorSpec::Kind::none ? 'B' : '.';
    return shown;
}

std::string liveLineBackgrounds(const std::vector<std::string_view>& pieces)
{
    PendingLineEditor editor;
    editor.setWidth(kCols);
    editor.setRows(kRows);
    for (const std::string_view piece : pieces)
        editor.feed(piece);
    // The rendering's SGR runs; the cases set a background with 44 and end
    // it with 0 or 49 alone.
    const std::string line = editor.renderedLine();
    std::string shown;
    bool background = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\033[") == 0) {
            const std::size_t end = line.find('m', i);
            const std::string parameters = line.substr(i + 2, end - i - 2);
            if (parameters.empty() || parameters == "0" || parameters.ends_with("49"))
                background = false;
            else if (parameters.find("44") != std::string::npos)
                background = true;
            i = end;
            continue;
        }
        shown += background ? 'B' : '.';
    }
    shown.resize(kCols, '.');
    return shown;
}

struct BackgroundCase {
    const char* name;
    const char* output;
    const char* expected;
};

// Back colour erase: what an edit blanks takes the pen's background, as in
// xterm and tmux.
const BackgroundCase kBackgroundCases[] = {
    {"EL", "abc\033[44m\033[K", "...BBBBBBB"},
    {"ECH", "abcdef\033[44m\033[4D\033[2X", "..BB......"},
    {"ICH", "abcdef\033[44m\033[4D\033[2@", "..BB......"},
    {"ICH past the text", "ab\033[44m\033[3C\033[2@", ".....BB..."},
    {"DCH: the cells freed at the row's end", "abcdef\033[44m\033[4D\033[2P", "........BB"},
    {"DCH past the text", "ab\033[44m\033[3C\033[2P", "........BB"},
    {"no background after a reset", "abcdef\033[44m\033[0m\033[4D\033[2@\033[2P\033[X", ".........."},
};

// Each model shows `expected` after `output`, fed whole and split at every
// byte; each model's function reads what it shows.
template <typename Expected, typename Model>
void expectEveryModelShows(const char* output, const Expected& expected, Model alternate, Model region, Model live)
{
    for (const auto& pieces : feeds(output)) {
        SCOPED_TRACE("first piece " + testing::PrintToString(std::string(pieces.front())));
        EXPECT_EQ(alternate(pieces), expected) << "alternate screen";
        EXPECT_EQ(region(pieces), expected) << "in-place region";
        EXPECT_EQ(live(pieces), expected) << "live line";
    }
}

TEST(ControlFunctionAgreementTest, TheThreeModelsEraseInThePensBackground)
{
    for (const BackgroundCase& c : kBackgroundCases) {
        SCOPED_TRACE(c.name);
        expectEveryModelShows(c.output, std::string(c.expected), &alternateScreenBackgrounds,
                              &inPlaceRegionBackgrounds, &liveLineBackgrounds);
    }
}

TEST(ControlFunctionAgreementTest, TheThreeModelsAgreeWholeAndSplitAtEveryByte)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expectEveryModelShows(c.output, c.expected, &alternateScreen, &inPlaceRegion, &liveLine);
    }
}

} // namespace
} // namespace vantile
