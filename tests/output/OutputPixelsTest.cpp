// What a user sees, read off the pixels: each case feeds bytes through the
// session's road into an output view, renders it offscreen and checks cells
// one by one (the ink of a glyph, the background, where the cursor and the
// selection are) against what the terminal holds. Every case is fed whole and
// a byte at a time.

#include "output/OutputRowPainter.h"
#include "output/OutputViewFixture.h"
#include "theme/ThemePreset.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantile {
namespace {

using namespace std::chrono_literals;
constexpr double kInset = TerminalOutputView::kContentInset;

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QColor blend(QColor top, double alpha, QColor under)
{
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

QColor ansi(int index)
{
    const Color colors[] = {AppTheme::ansiBlack, AppTheme::ansiRed, AppTheme::ansiGreen, AppTheme::ansiYellow,
                            AppTheme::ansiBlue};
    return toQColor(colors[index]);
}

// What one cell shows: its background (the colour most of it has) and its
// ink (the pixel farthest from that background), when it has any.
struct CellLook {
    QColor background;
    std::optional<QColor> ink;
};

// An expectation for one cell; rows count from the top of the viewport.
struct CellCheck {
    int row;
    int col;
    std::optional<QColor> ink; // the glyph's colour; invalid QColor: no ink at all
    std::optional<QColor> background;
};

struct PaintCase {
    const char* name;
    std::string bytes;
    bool light = false;
    std::vector<CellCheck> checks;
};

class OutputPixels : public test::OutputViewFixture {
protected:
    void start(bool light, QSize size = QSize(640, 480))
    {
        AppTheme::setLightMode(light);
        makeSession(1000);
        m_size = size;
    }

    void feedWhole(const std::string& bytes) { feed(bytes); }
    void feedBytewise(const std::string& bytes)
    {
        for (char c : bytes)
            session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(&c, 1); });
        settle();
    }

    QRect cellBox(int row, int col) const
    {
        const double x0 = kInset + col * view->cellWidth();
        const double y0 = kInset + row * view->rowHeight();
        return QRect(QPoint(int(std::ceil(x0)), int(std::ceil(y0))),
                     QPoint(int(std::floor(x0 + view->cellWidth())) - 1, int(std::floor(y0 + view->rowHeight())) - 1));
    }

    static CellLook look(const QImage& image, QRect box)
    {
        std::map<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb most = 0;
        int mostCount = -1;
        for (auto [rgb, count] : counts)
            if (count > mostCount) {
                most = rgb;
                mostCount = count;
            }
        CellLook result{QColor::fromRgb(most), std::nullopt};
        int farthest = 60;
        for (auto [rgb, count] : counts) {
            const int d = distance(QColor::fromRgb(rgb), result.background);
            if (d > farthest) {
                farthest = d;
                result.ink = QColor::fromRgb(rgb);
            }
        }
        return result;
    }

    void expectCells(const QImage& image, const std::vector<CellCheck>& checks)
    {
        for (const CellCheck& check : checks) {
            SCOPED_TRACE(testing::Message() << "row " << check.row << " col " << check.col);
            const CellLook seen = look(image, cellBox(check.row, check.col));
            if (check.background) {
                EXPECT_LE(distance(seen.background, *check.background), 12)
                    << "background " << seen.background.name().toStdString() << " want "
                    << check.background->name().toStdString();
            }
            if (check.ink && !check.ink->isValid()) {
                EXPECT_FALSE(seen.ink) << "ink " << seen.ink->name().toStdString();
            } else if (check.ink) {
                ASSERT_TRUE(seen.ink) << "no ink";
                // Thin glyphs never reach their full colour: near enough
                // that no other colour of the row could pass for it.
                const int room = std::max(60, distance(*check.ink, seen.background) / 3);
                EXPECT_LE(distance(*seen.ink, *check.ink), room)
                    << "ink " << seen.ink->name().toStdString() << " want " << check.ink->name().toStdString();
            }
        }
    }

    // Every visible character of the committed lines has ink of its run's
    // colour, in the cell its line's placement gives it, on its run's
    // background.
    void expectCommittedLinesMatchTheModel(const QImage& image)
    {
        const QColor terminal = toQColor(AppTheme::terminalBackground());
        int top = 0;
        for (std::size_t i = 0; i < session->lines().size(); ++i) {
            const StyledText& line = session->lines()[i];
            forEachPlacedCluster(line, view->rowAreaColumns(), [&](const PlacedCluster& placed) {
                const std::string_view text = std::string_view(line.text()).substr(placed.offset, placed.length);
                if (!placed.style || placed.width == 0 || text == " " || text == "\t")
                    return true;
                const QColor background = placed.style->background ? toQColor(*placed.style->background) : terminal;
                const QColor opaque = toQColor(placed.style->foreground.withOpacity(1));
                const QColor ink = blend(opaque, placed.style->foreground.alpha, background);
                SCOPED_TRACE(testing::Message() << "line " << i << " '" << text << "'");
                expectCells(image, {{top + placed.row, placed.cell, ink, background}});
                return true;
            });
            top += view->wrappedRows(int(i));
        }
    }

    QSize m_size;
};

TEST_F(OutputPixels, WhatThePaneShowsIsWhatTheTerminalHolds)
{
    const std::string red = "\x1b[31mred\x1b[32mgreen\x1b[33myellow\x1b[m\r\n";
    const QColor none; // no ink
    const std::vector<PaintCase> cases = {
        {"colours change within a row",
         red,
         false,
         {{0, 0, ansi(1), {}}, {0, 3, ansi(2), {}}, {0, 8, ansi(3), {}}, {0, 13, ansi(3), {}}, {0, 14, none, {}}}},
        {"colours change within a row, light", red, true, {{0, 0, ansi(1), {}}, {0, 3, ansi(2), {}}}},
        {"a coloured prompt keeps the typed command's colour",
         "\x1b[32muser@host\x1b[0m:\x1b[34m~\x1b[0m$ ls\r\n",
         false,
         {{0, 0, ansi(2), {}}, {0, 9, {}, {}}, {0, 10, ansi(4), {}}}},
        {"256 colours and true colour",
         "\x1b[38;5;208mO\x1b[38;2;10;200;30mT\x1b[48;2;200;0;200m \x1b[m\r\n",
         false,
         {{0, 1, QColor(10, 200, 30), {}}, {0, 2, none, QColor(200, 0, 200)}}},
        {"tab stops every eight columns, as ls aligns its columns",
         "a\tb\tc|\r\n12345678\tX|\r\n",
         false,
         {{0, 1, none, {}},
          {0, 7, none, {}},
          {0, 8, {}, {}},
          {0, 9, none, {}},
          {0, 16, {}, {}},
          {1, 15, none, {}},
          {1, 16, {}, {}}}},
        {"dim and inverse on the normal screen", "\x1b[2mD\x1b[0m \x1b[7mI\x1b[m\r\n", false, {}},
        {"a line as wide as the terminal takes one row",
         std::string(80, 'x') + "\r\nY\r\n",
         false,
         {{0, 79, {}, {}}, {1, 0, {}, {}}, {1, 1, none, {}}}},
    };
    for (const PaintCase& c : cases) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (bytewise ? ", a byte at a time" : ", whole"));
            start(c.light);
            bytewise ? feedBytewise(c.bytes) : feedWhole(c.bytes);
            makeView(m_size);
            const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
            expectCommittedLinesMatchTheModel(image);
            expectCells(image, c.checks);
        }
    }
    // The last case's row of 80 has ink in its last cell (the model check
    // found it there, not on a row of its own).
    EXPECT_EQ(view->wrappedRows(0), 1);
}

TEST_F(OutputPixels, InverseCellsAndTheCursorOnTheAlternateScreenAreReadableInBothAppearances)
{
    for (const bool light : {false, true}) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(testing::Message() << (light ? "light" : "dark") << (bytewise ? ", a byte at a time" : ""));
            start(light);
            const std::string bytes = "before\r\n\x1b[?1049h\x1b[H\x1b[2J"
                                      "\x1b[24;1H\x1b[7m status \x1b[m"
                                      "\x1b[1;1Hsecond line\x1b[1;11H";
            bytewise ? feedBytewise(bytes) : feedWhole(bytes);
            makeView(m_size);
            ASSERT_TRUE(view->composition().alternateScreen);
            const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
            const QColor black(Qt::black);
            const QColor text = toQColor(Color::fromHex(session->outputRoad().defaultTextColorHex()));
            expectCells(image,
                        {
                            // Plain text: light on black.
                            {0, 0, text, black},
                            // The cursor on the "e": the character stays, dark on light.
                            {0, 10, black, text},
                            // The reversed status line: dark on light.
                            {23, 1, black, text},
                            {23, 0, QColor(), text},
                        });
            // Black to the pane's edges, below the last row too.
            EXPECT_EQ(image.pixelColor(2, 2).rgb(), black.rgb());
            EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2).rgb(), black.rgb());
        }
    }
}

TEST_F(OutputPixels, TheAlternateScreenShowsExactlyItsRowsFromTheTop)
{
    start(false);
    // A screen of 24 rows in a view taller than that, after the program
    // scrolled lines off its top.
    std::string bytes = "\x1b[?1049h\x1b[H\x1b[2J";
    for (int i = 1; i <= 40; ++i)
        bytes += "L" + std::to_string(i) + (i < 40 ? "\r\n" : "");
    feed(bytes);
    makeView(QSize(640, 560));
    ASSERT_GT(session->altScreen().screenBufferScrollbackLines().size(), 0u);
    ASSERT_GT(view->viewport()->height(), int(2 * kInset + 25 * view->rowHeight()));
    const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
    // The screen's first row (L17) is the first row shown; nothing above it.
    const QColor text = toQColor(Color::fromHex(session->outputRoad().defaultTextColorHex()));
    expectCells(image,
                {{0, 0, text, {}}, {0, 1, text, {}}, {0, 2, text, {}}, {23, 2, text, {}}, {24, 0, QColor(), {}}});
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < int(kInset) - 1; ++y)
            ASSERT_EQ(image.pixelColor(x, y).rgb(), QColor(Qt::black).rgb()) << x << "," << y;
    EXPECT_EQ(view->geometryBox()->geometry.liveTopY, kInset);
}

// After the screen is erased (a shell's Ctrl-L, `clear`) the pane shows the
// terminal's screen from its first row, as tmux does for the same bytes at the
// same size: the screen's top row at the terminal's first row, nothing of the
// scrollback above it, whatever part of a row the pane's height leaves over.
TEST_F(OutputPixels, AnErasedScreenShowsFromItsFirstRowWithNothingAbove)
{
    const auto readFixture = [](const char* name) {
        QFile file(QStringLiteral(VANTILE_SOURCE_DIR "/tests/output/fixtures/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll().toStdString();
    };
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += std::to_string(i) + "\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> screen; // tmux's rows, from the top
    };
    const std::vector<Case> cases = {
        {"clear", lines + "\x1b[H\x1b[2J$ ", {"$"}},
        // zsh -f at 56x17: `seq 30`, Ctrl-L, `ls fi` and Tab twice.
        {"zsh's Ctrl-L and a completion list below the prompt",
         readFixture("zsh-clear-then-complete.in"),
         {"vm# ls file",
          "file1-abcdefgh   file22-abcdefgh  file35-abcdefgh",
          "file10-abcdefgh  file23-abcdefgh  file36-abcdefgh",
          "file11-abcdefgh  file24-abcdefgh  file37-abcdefgh",
          "file12-abcdefgh  file25-abcdefgh  file38-abcdefgh",
          "file13-abcdefgh  file26-abcdefgh  file39-abcdefgh",
          "file14-abcdefgh  file27-abcdefgh  file4-abcdefgh",
          "file15-abcdefgh  file28-abcdefgh  file40-abcdefgh",
          "file16-abcdefgh  file29-abcdefgh  file5-abcdefgh",
          "file17-abcdefgh  file3-abcdefgh   file6-abcdefgh",
          "file18-abcdefgh  file30-abcdefgh  file7-abcdefgh",
          "file19-abcdefgh  file31-abcdefgh  file8-abcdefgh",
          "file2-abcdefgh   file32-abcdefgh  file9-abcdefgh",
          "file20-abcdefgh  file33-abcdefgh",
          "file21-abcdefgh  file34-abcdefgh"}},
    };
    constexpr int kCols = 56;
    constexpr int kRows = 17;
    for (const Case& c : cases) {
        for (const bool bytewise : {false, true}) {
            // Every height from the terminal's rows to two rows more, by the
            // pixel (a few of them a byte at a time).
            for (int extra = 0; extra < 34; extra += bytewise ? 11 : 1) {
                SCOPED_TRACE(testing::Message() << c.name << (bytewise ? ", a byte at a time" : ", whole")
                                                << ", " << extra << " px over");
                start(false);
                session->outputRoad().setModelSize(kRows, kCols);
                session->outputRoad().flushNow();
                makeView(QSize(640, 400));
                view->setTerminalSize(kCols, kRows);
                bytewise ? feedBytewise(c.bytes) : feedWhole(c.bytes);
                // The viewport holds the terminal's rows and `extra` pixels
                // (the strips the output brought taken off).
                const QSize chrome = view->size() - view->viewport()->size();
                const double rowArea = 2 * kInset + 4;
                view->resize(int(std::ceil(rowArea + kCols * view->cellWidth())) + chrome.width(),
                             int(std::ceil(rowArea + kRows * view->rowHeight())) + extra + chrome.height());
                settle();
                ASSERT_EQ(view->rowAreaColumns(), kCols);
                ASSERT_EQ(view->geometryBox()->geometry.rows, kRows + int(extra / view->rowHeight()));
                ASSERT_EQ(session->outputRoad().screenRowsAboveLiveLine(), 0);
                EXPECT_EQ(view->geometryBox()->geometry.liveTopY, kInset);
                const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
                const QColor background = toQColor(AppTheme::terminalBackground());
                bool blankAbove = true;
                for (int y = 0; y < int(kInset); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        blankAbove = blankAbove && distance(image.pixelColor(x, y), background) <= 12;
                EXPECT_TRUE(blankAbove) << "the scrollback shows above the screen";
                const QRectF cursor = view->cursorViewportRect();
                for (int row = 0; row < kRows; ++row) {
                    const std::string text = row < int(c.screen.size()) ? c.screen[std::size_t(row)] : "";
                    for (int col = 0; col < kCols; ++col) {
                        if (cursor.contains(QRectF(cellBox(row, col)).center()))
                            continue;
                        const bool inked = col < int(text.size()) && text[std::size_t(col)] != ' ';
                        const CellLook seen = look(image, cellBox(row, col));
                        ASSERT_EQ(seen.ink.has_value(), inked) << "row " << row << " col " << col << " of '" << text << "'";
                    }
                }
            }
        }
    }
}

// Lines that come after a clear, read by read, stand below the screen's first
// row, which stays at the top: a nested shell started after `clear` (its
// greeting, then a command run in it). Each read is shown before the next.
TEST_F(OutputPixels, AnErasedScreenKeepsItsFirstRowAtTheTopAsLinesComeReadByRead)
{
    const std::vector<std::string> reads = {
        "\x1b]133;A\x07$ \x1b]133;B\x07clear\r\n\x1b]133;C\x07\x1b[H\x1b[2J\x1b[3Jafter\r\n",
        "\x1b]133;D;0\x07\x1b]133;A\x07$ \x1b]133;B\x07",
        "fish",
        "\r\n\x1b]133;C\x07",
        "Welcome\r\nType help\r\n",
        "# ls\r\nbin\r\netc\r\n",
        "# ",
    };
    const std::vector<std::string> screen = {"after", "$ fish", "Welcome", "Type help", "# ls", "bin", "etc", "#"};
    constexpr int kCols = 56;
    constexpr int kRows = 17;
    start(false);
    session->outputRoad().setModelSize(kRows, kCols);
    session->outputRoad().flushNow();
    makeView(QSize(640, 400));
    view->setTerminalSize(kCols, kRows);
    settle();
    for (const std::string& read : reads) {
        feed(read);
        SCOPED_TRACE(testing::Message() << "after " << testing::PrintToString(read));
        ASSERT_EQ(view->scrollY(), 0) << "the screen's first row left the top";
        ASSERT_EQ(view->geometryBox()->geometry.liveTopY,
                  kInset + std::max(0, session->outputRoad().screenRowsAboveLiveLine()) * view->rowHeight());
    }
    const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < int(screen.size()); ++row)
        for (int col = 0; col < 12; ++col) {
            const bool inked = col < int(screen[std::size_t(row)].size()) && screen[std::size_t(row)][std::size_t(col)] != ' ';
            if (row == int(screen.size()) - 1 && col >= 1)
                break; // the cursor
            ASSERT_EQ(look(image, cellBox(row, col)).ink.has_value(), inked) << "row " << row << " col " << col;
        }
}

// An erase paints the erased cells in the pen's background (back colour erase,
// as xterm and tmux do), up to the terminal's right edge and no further: on
// the line model's lines and on a screen redrawn in place. Rows count from
// the viewport's top, which is the screen's after a clear.
TEST_F(OutputPixels, ErasedCellsTakeThePensBackground)
{
    constexpr int kCols = 20;
    const QColor none;
    const QColor terminal = toQColor(AppTheme::terminalBackground());
    const QColor red = ansi(1);
    const QColor green = ansi(2);
    const QColor yellow = ansi(3);
    const QColor blue = ansi(4);
    const std::vector<PaintCase> cases = {
        {"a line erased to its end, then written in the default pen",
         "one\r\n\x1b[41m\x1b[K\x1b[0mtwo\r\n$ ",
         false,
         {{1, 0, {}, terminal}, {1, 2, {}, terminal}, {1, 3, none, red}, {1, kCols - 1, none, red},
          {1, kCols, none, terminal}, {0, 3, none, terminal}}},
        {"an erase after text, and text in the same pen after it",
         "a\x1b[41m\x1b[K\x1b[0m\r\n\x1b[43mx\x1b[Kb\x1b[0m\r\n$ ",
         false,
         {{0, 0, {}, terminal}, {0, 1, none, red}, {0, kCols - 1, none, red}, {1, 1, {}, yellow},
          {1, 2, none, yellow}, {1, kCols - 1, none, yellow}, {2, 5, none, terminal}}},
        {"characters erased", "ab\x1b[42m\x1b[3X\x1b[0m\r\n$ ", false,
         {{0, 1, {}, terminal}, {0, 2, none, green}, {0, 4, none, green}, {0, 5, none, terminal}}},
        {"the line being edited erased to its end, then written over",
         "$ ab\x1b[41m\x1b[K\x1b[0mcd",
         false,
         {{0, 3, {}, terminal}, {0, 5, {}, terminal}, {0, 7, none, red}, {0, kCols - 1, none, red},
          {0, kCols, none, terminal}}},
        {"the whole screen erased in blue",
         "one\r\n\x1b[44m\x1b[2J\x1b[H\x1b[0m$ ",
         false,
         {{0, 0, {}, terminal}, {0, 3, none, blue}, {0, kCols - 1, none, blue}, {2, 0, none, blue},
          {4, 10, none, blue}, {4, kCols, none, terminal}}},
        {"a row of a screen redrawn in place",
         "\x1b[H\x1b[2Jtop\x1b[3;1H\x1b[42m\x1b[K\x1b[0mload\x1b[1;4H",
         false,
         {{0, 0, {}, terminal}, {0, 5, none, terminal}, {2, 0, {}, terminal}, {2, 4, none, green},
          {2, kCols - 1, none, green}, {3, 4, none, terminal}}},
    };
    for (const PaintCase& c : cases) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (bytewise ? ", a byte at a time" : ", whole"));
            start(c.light);
            session->outputRoad().setModelSize(5, kCols);
            session->outputRoad().flushNow();
            bytewise ? feedBytewise(c.bytes) : feedWhole(c.bytes);
            makeView(m_size);
            view->setTerminalSize(kCols, 5);
            settle();
            ASSERT_EQ(view->rowAreaColumns(), kCols);
            const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
            expectCells(image, c.checks);
        }
    }
}

TEST_F(OutputPixels, ABlockCursorShowsItsCharacterInverse)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        start(light);
        // A steady block (no blink phase to wait for) on the "b".
        feed("\x1b[2 q$ abc\x1b[2D");
        makeView(m_size);
        const QRectF cursor = view->cursorViewportRect();
        ASSERT_FALSE(cursor.isEmpty());
        const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        const int row = int((cursor.top() - kInset) / view->rowHeight());
        const int col = int(std::lround((cursor.left() - kInset) / view->cellWidth()));
        EXPECT_EQ(col, 3);
        const CellLook seen = look(image, cellBox(row, col));
        ASSERT_TRUE(seen.ink);
        // The character is drawn in the terminal's background on the block.
        EXPECT_LE(distance(*seen.ink, toQColor(AppTheme::terminalBackground())), 60) << seen.ink->name().toStdString();
        EXPECT_GT(distance(seen.background, toQColor(AppTheme::terminalBackground())), 60);
    }
}

// The live line's cursor counts cells: after wide characters, combining
// marks and emoji it stands on the cell the terminal has it on, on the live
// line, over a prompt redrawn in place, and on a line the pane wraps.
TEST_F(OutputPixels, TheLiveCursorStandsOnItsCellAfterWideCharacters)
{
    const struct {
        const char* name;
        std::string bytes;
        int terminalCols;
        int row; // of the live line
        int col;
    } cases[] = {
        {"CJK at a prompt, the cursor moved back onto the a", "$ \u4e2d\u6587ab\x1b[2D", 80, 0, 6},
        {"the cursor moved back onto the second half of a wide character", "$ \u4e2d\u6587\x1b[D", 80, 0, 5},
        {"marks and an emoji", "e\u0301e\u0301\U0001F44Dx\x1b[D", 80, 0, 4},
        {"a REPL's two backspaces over a wide character", ">>> \u4e2d\u6587\b\b", 80, 0, 6},
        {"a prompt redrawn in place", "\x1b]133;A\x07$ \u4e2d\u6587ab\x1b[2D", 80, 0, 6},
        {"a line of wide characters wrapped by the pane", "\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587", 10, 1, 2},
    };
    const QColor terminal = toQColor(AppTheme::terminalBackground());
    for (const auto& c : cases) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (bytewise ? ", byte by byte" : ", whole"));
            start(false);
            session->outputRoad().setModelSize(24, c.terminalCols);
            // A steady block: no blink phase to wait for.
            const std::string bytes = "\x1b[2 q" + c.bytes;
            bytewise ? feedBytewise(bytes) : feedWhole(bytes);
            makeView(m_size);
            // The pane tells its view the shell's size.
            view->setTerminalSize(std::uint16_t(c.terminalCols), 24);
            settle();
            EXPECT_EQ(session->outputRoad().pendingCursorColumn()
                          + session->outputRoad().pendingCursorRow() * c.terminalCols,
                      c.row * c.terminalCols + c.col);
            const QRectF cursor = view->cursorViewportRect();
            ASSERT_FALSE(cursor.isEmpty());
            EXPECT_EQ(int(std::lround((cursor.left() - kInset) / view->cellWidth())), c.col);
            EXPECT_EQ(int((cursor.top() - kInset) / view->rowHeight()), c.row);
            const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
            // The block is on its cell and on no cell after it.
            EXPECT_GT(distance(look(image, cellBox(c.row, c.col)).background, terminal), 60);
            for (int col = c.col + 1; col < c.col + 4; ++col)
                EXPECT_LE(distance(look(image, cellBox(c.row, col)).background, terminal), 12) << "col " << col;
            // Every wide character of the wrapped line is painted, the
            // last on the second row.
            if (c.terminalCols == 10) {
                for (int col = 0; col < 10; col += 2)
                    EXPECT_TRUE(look(image, cellBox(0, col)).ink) << "row 0 col " << col;
                EXPECT_TRUE(look(image, cellBox(1, 0)).ink);
            }
        }
    }
}

// The lines drawn across a cell: its pixel rows (from the cell's top) where
// most pixels are ink, far from the cell's background.
std::vector<int> inkRows(const QImage& image, QRect box, QColor background)
{
    std::vector<int> rows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int ink = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            ink += distance(image.pixelColor(x, y), background) > 60 ? 1 : 0;
        if (2 * ink > box.width())
            rows.push_back(y - box.top());
    }
    return rows;
}

// Runs of consecutive rows, as [first, last] pairs.
std::vector<std::pair<int, int>> bands(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> result;
    for (int row : rows) {
        if (!result.empty() && result.back().second + 1 == row)
            result.back().second = row;
        else
            result.push_back({row, row});
    }
    return result;
}

// Concealed text takes its cells and copies but shows nothing (its
// background aside); an overline runs along a cell's top, a double
// underline is two lines near its bottom. The same on every grid that
// draws cells: a committed line, the live line, rows redrawn in place and
// the alternate screen.
TEST_F(OutputPixels, ConcealedOverlinedAndDoubleUnderlinedCellsOnEveryGrid)
{
    // Columns: 0 underline, 2 double underline, 4 overline, 6 a concealed
    // X, 8 a concealed X on red, 10 a concealed underlined X, 12 plain X.
    const std::string cells = "\x1b[4m \x1b[0m \x1b[21m \x1b[0m \x1b[53m \x1b[0m \x1b[8mX\x1b[0m "
                              "\x1b[8;41mX\x1b[0m \x1b[8;4mX\x1b[0m X";
    const struct {
        const char* name;
        std::string bytes;
        bool alternate;
        bool inlineRows;
    } grids[] = {
        {"a committed line", cells + "\r\n", false, false},
        {"the live line", cells, false, false},
        {"rows redrawn in place", "\x1b[?1004h" + cells + "\r\nbelow\x1b[1A", false, true},
        {"the alternate screen", "\x1b[?1049h\x1b[H" + cells + "\x1b[3;1H", true, false},
    };
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid.name);
        start(false);
        feed("\x1b[2 q" + grid.bytes);
        makeView(m_size);
        ASSERT_EQ(view->composition().alternateScreen, grid.alternate);
        ASSERT_EQ(!session->inlineRegion().inlineRegionLines().empty(), grid.inlineRows);
        const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        const QColor background = grid.alternate ? QColor(Qt::black) : toQColor(AppTheme::terminalBackground());
        const int h = int(view->rowHeight());
        const std::vector<std::pair<int, int>> single = bands(inkRows(image, cellBox(0, 0), background));
        ASSERT_EQ(single.size(), 1u) << "one underline";
        EXPECT_GT(single[0].first, h / 2);
        const std::vector<std::pair<int, int>> twice = bands(inkRows(image, cellBox(0, 2), background));
        ASSERT_EQ(twice.size(), 2u) << "two underlines";
        EXPECT_GT(twice[0].first, h / 2);
        EXPECT_LT(twice[1].second, h);
        const std::vector<std::pair<int, int>> over = bands(inkRows(image, cellBox(0, 4), background));
        ASSERT_EQ(over.size(), 1u) << "one overline";
        EXPECT_EQ(over[0].first, 0) << "along the cell's top";
        const QColor none;
        expectCells(image,
                    {{0, 6, none, background},
                     {0, 8, none, ansi(1)},
                     {0, 10, none, background},
                     {0, 12, toQColor(Color::fromHex(session->outputRoad().defaultTextColorHex())), background}});
        if (!grid.alternate) {
            // Hidden, not gone: the text copies.
            view->selectAll();
            EXPECT_TRUE(view->selectedText().startsWith(QStringLiteral("      X X X X"))) << view->selectedText().toStdString();
        }
    }
}

// A prompt drawn on coloured segments, in inverse or in 256 and RGB
// backgrounds looks the same while it is the live line as once its line
// is entered: every cell of it, pixel for pixel.
TEST_F(OutputPixels, ALivePromptLooksAsItWillOnceEntered)
{
    const struct {
        const char* name;
        std::string prompt;
        int cells;
    } prompts[] = {
        {"coloured segments", "\x1b[44;37m ~/work \x1b[0;34;42m>\x1b[30m main \x1b[0;32m>\x1b[0m $ ", 17},
        {"inverse", "\x1b[7m rev \x1b[27m $ \x1b[1;7mX\x1b[0m ", 9},
        {"256 and RGB backgrounds", "\x1b[48;5;22m a \x1b[48;2;200;0;0m b \x1b[0m ", 7},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.name);
        start(false);
        makeView(m_size);
        feed(p.prompt);
        const QImage live = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        feed("\r\n");
        const QImage entered = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(session->lines().size(), 1u);
        const QRect row = cellBox(0, 0).united(cellBox(0, p.cells - 1));
        EXPECT_EQ(live.copy(row), entered.copy(row));
        const QColor terminal = toQColor(AppTheme::terminalBackground());
        EXPECT_GT(distance(look(live, cellBox(0, 1)).background, terminal), 60) << "the first cell's background shows";
    }
}

// Block elements fill their cells edge to edge and box-drawing lines run
// on from cell to cell and row to row: no seam between them, on the normal
// and the alternate screen.
TEST_F(OutputPixels, BlockElementsAndBoxDrawingHaveNoSeams)
{
    const std::string rows = "\u2588\u2588\u2588\u2588\u2588\r\n\u2588\u2588\u2588\u2588\u2588\r\n"
                             "\u2500\u2500\u252C\u2500\u2500\r\n\u2550\u2550\u256C\u2550\u2550\r\n"
                             "\u2502\u2551\u2502\u2503\u2502\r\n\u2502\u2551\u2502\u2503\u2502\r\n"
                             "\u2580\u2584\u258C\u2590\u2588\r\n";
    for (const bool alternate : {false, true}) {
        SCOPED_TRACE(alternate ? "alternate screen" : "normal screen");
        start(false);
        feed(alternate ? "\x1b[?1049h\x1b[H" + rows : rows);
        makeView(m_size);
        const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        const QColor background = alternate ? QColor(Qt::black) : toQColor(AppTheme::terminalBackground());
        const QRect first = cellBox(0, 0);
        const QRect last = cellBox(1, 4);
        // The two rows of full blocks: every pixel of the text's colour,
        // the edges between cells and rows included.
        const double x0 = kInset;
        const double y0 = kInset;
        const QColor ink = image.pixelColor(first.center());
        ASSERT_GT(distance(ink, background), 60);
        for (int y = int(std::ceil(y0)); y < int(std::floor(y0 + 2 * view->rowHeight())); ++y)
            for (int x = int(std::ceil(x0)); x < int(std::floor(x0 + 5 * view->cellWidth())); ++x)
                ASSERT_EQ(image.pixelColor(x, y).rgb(), ink.rgb()) << "a seam at " << x << "," << y;
        EXPECT_EQ(image.pixelColor(last.center()).rgb(), ink.rgb());
        const auto inkAt = [&](int x, int y) { return distance(image.pixelColor(x, y), background) > 60; };
        // A horizontal line through every pixel column of its row; the
        // double line twice.
        for (const int row : {2, 3}) {
            const int top = int(std::ceil(kInset + row * view->rowHeight()));
            const int bottom = int(std::floor(kInset + (row + 1) * view->rowHeight())) - 1;
            for (int x = int(std::ceil(x0)); x < int(std::floor(x0 + 5 * view->cellWidth())); ++x) {
                int lines = 0;
                for (int y = top; y <= bottom; ++y)
                    lines += inkAt(x, y) && !inkAt(x, y - 1) ? 1 : 0;
                if (row == 2) {
                    ASSERT_GE(lines, 1) << "a gap in the line at x " << x;
                }
                // Where the double lines cross the vertical ones, the
                // crossing is drawn; elsewhere two lines.
                const bool crossing = x >= cellBox(row, 2).left() - 1 && x <= cellBox(row, 2).right() + 1;
                if (row == 3 && !crossing) {
                    ASSERT_EQ(lines, 2) << "the double line at x " << x;
                }
            }
        }
        // Vertical lines through every pixel row of two rows.
        for (const int col : {0, 1, 2, 3, 4}) {
            const QRect box = cellBox(4, col);
            for (int y = int(std::ceil(kInset + 4 * view->rowHeight()));
                 y < int(std::floor(kInset + 6 * view->rowHeight())); ++y) {
                bool any = false;
                for (int x = box.left(); x <= box.right(); ++x)
                    any = any || inkAt(x, y);
                ASSERT_TRUE(any) << "a gap in the line of column " << col << " at y " << y;
            }
        }
        // Halves: the upper half of the first cell, the lower of the second,
        // the left of the third, the right of the fourth.
        const QRect upper = cellBox(6, 0);
        EXPECT_TRUE(inkAt(upper.center().x(), upper.top()));
        EXPECT_FALSE(inkAt(upper.center().x(), upper.bottom()));
        const QRect lower = cellBox(6, 1);
        EXPECT_FALSE(inkAt(lower.center().x(), lower.top()));
        EXPECT_TRUE(inkAt(lower.center().x(), lower.bottom()));
        const QRect leftHalf = cellBox(6, 2);
        EXPECT_TRUE(inkAt(leftHalf.left(), leftHalf.center().y()));
        EXPECT_FALSE(inkAt(leftHalf.right(), leftHalf.center().y()));
        const QRect rightHalf = cellBox(6, 3);
        EXPECT_FALSE(inkAt(rightHalf.left(), rightHalf.center().y()));
        EXPECT_TRUE(inkAt(rightHalf.right(), rightHalf.center().y()));
    }
}

// Each blinking shape (block, underline, bar) is painted in one phase of
// the blink and not in the other; the steady ones in both.
TEST_F(OutputPixels, EveryBlinkingCursorShapeBlinks)
{
    for (const int style : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        const bool blinks = style % 2 == 1;
        start(false);
        feed("\x1b[" + std::to_string(style) + " q$ ");
        makeView(m_size);
        const QRect cursor = view->cursorViewportRect().toAlignedRect();
        ASSERT_FALSE(cursor.isEmpty());
        const QColor plain = toQColor(AppTheme::terminalBackground());
        const auto cursorShows = [&] {
            const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
            const QPoint centre = view->cursorViewportRect().center().toPoint();
            return distance(image.pixelColor(centre), plain) > 30;
        };
        // Three ticks: both phases of a blink, whichever comes first.
        int shown = 0;
        for (int tick = 0; tick < 3; ++tick) {
            const bool on = view->blinkingCursor().isBlinkOn();
            EXPECT_EQ(cursorShows(), on) << "tick " << tick;
            shown += on ? 1 : 0;
            clock.advance(std::chrono::milliseconds(530));
            settle();
        }
        EXPECT_EQ(shown, blinks ? (view->blinkingCursor().isBlinkOn() ? 1 : 2) : 3);
    }
}

TEST_F(OutputPixels, AMouseSelectionStaysHighlightedAfterTheRelease)
{
    start(false);
    feed("first line of text\r\nsecond line\r\n$ ");
    makeView(m_size);
    const QImage before = view->renderViewport().convertToFormat(QImage::Format_RGB32);
    const QColor plain = look(before, cellBox(0, 2)).background;
    // A drag and a double click through the window, as the platform
    // delivers them: the input view sees them first.
    QWidget* window = view->window();
    // Just inside a cell's left edge: the boundary before it.
    auto at = [&](int row, int col) {
        return view->viewport()->mapTo(
            window, QPointF(kInset + col * view->cellWidth() + 1, kInset + (row + 0.5) * view->rowHeight()).toPoint());
    };
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "drag");
        view->clearSelection();
        if (doubleClick) {
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at(0, 1));
        } else {
            QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at(0, 0));
            QTest::mouseMove(window->windowHandle(), at(0, 3));
            QTest::mouseMove(window->windowHandle(), at(0, 6));
            QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at(0, 6));
        }
        // The keyboard comes back to the terminal after the release.
        clock.advance(1s);
        settle();
        ASSERT_TRUE(view->hasSelection());
        EXPECT_TRUE(view->selectedText().startsWith(QStringLiteral("first")));
        const QImage image = view->renderViewport().convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(distance(look(image, cellBox(0, 2)).background, plain), 30);
        EXPECT_LE(distance(look(image, cellBox(1, 2)).background, plain), 12);
    }
}

} // namespace
} // namespace vantile
