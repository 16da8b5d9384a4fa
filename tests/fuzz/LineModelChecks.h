#pragma once

// Invariants of the normal screen's output road (stream decoder, screen-switch
// router, line model), shared by the fuzz target and by the unit test that
// replays its corpus. lineModelViolation returns an empty text when all is
// well, else what went wrong.

#include "emulation/ANSIParser.h"
#include "emulation/LineText.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/ScreenSwitchRouter.h"
#include "emulation/UTF8StreamDecoder.h"
#include "fuzz/StylingChecks.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantile::fuzz {

// The session's side of the router, reduced to what the line model needs:
// normal output goes to the model, alternate-screen output is only kept.
class LineModelTarget final : public ScreenSwitchTarget {
public:
    bool usesScreenBuffer() const override { return m_alternate; }
    bool hasInlineRegion() const override { return false; }
    void feedAltScreen(std::string_view text) override { altText.append(text); }
    void enterScreenBuffer() override { m_alternate = true; }
    void screenBufferExitAltScreen() override { m_alternate = false; }
    bool processInlineTUIOutput(std::string_view) override { return false; }
    void endInlineRegion() override {}
    void processNormalOutput(std::string_view text) override
    {
        normalText.append(text);
        batch.clear();
        events.clear();
        model.process(text, batch, events);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            lines.emplace_back(batch[i]);
            if (const auto pieces = batch.pieces(i); pieces && piecesViolation.empty())
                piecesViolation = piecesDifference(batch[i], *pieces);
        }
    }

    // Where styling a line from its pieces differs from styling its bytes.
    template <class Pieces> static std::string piecesDifference(std::string_view line, const Pieces& pieces)
    {
        const Color defaults[][2] = {{Color::rgb8(250, 250, 250), Color::rgb8(20, 21, 23)}, {Color(), Color()}};
        for (const auto& [color, background] : defaults) {
            for (const bool backgrounds : {true, false}) {
                if (!(ANSIParser::parsePieces(line, pieces, color, background, "SF Mono", 12, backgrounds)
                      == ANSIParser::parse(line, color, background, "SF Mono", 12, backgrounds)))
                    return "a line styled from its pieces differs from the line styled";
            }
        }
        return {};
    }

    NormalScreenModel model;
    LineBatch batch;
    std::vector<LiveLineEvent> events;
    std::vector<std::string> lines;
    std::string normalText;
    std::string altText;
    std::string piecesViolation;

private:
    bool m_alternate = false;
};

// One pass of a stream through the road, checking the bounds after every read.
struct LineModelRun {
    UTF8StreamDecoder decoder;
    ScreenSwitchRouter router;
    LineModelTarget target;
    std::string decoded;
    std::size_t checkedLines = 0;
    std::string violation;
    std::vector<LinePiece> livePieces;

    void read(std::string_view bytes)
    {
        if (decoder.decode(bytes.data(), bytes.size(), decoded)) {
            if (!isValidUtf8(decoded))
                fail("the decoder gave invalid UTF-8");
            router.collectAndAppendOutput(decoded, target);
        }
        if (decoder.partial.size() > 3)
            fail("the decoder keeps " + std::to_string(decoder.partial.size()) + " bytes");
        if (!target.piecesViolation.empty())
            fail(target.piecesViolation);
        // A list of private modes still coming may hold a switch: it is
        // carried up to its bound.
        if (router.switchSequenceCarry().size() > ScreenSwitchRouter::kLongestCarry)
            fail("the router carries " + std::to_string(router.switchSequenceCarry().size()) + " bytes");
        const std::string& live = target.model.liveLine();
        if (live.size() > NormalScreenModel::kMaxLiveLineBytes)
            fail("the live line has " + std::to_string(live.size()) + " bytes");
        if (!isValidUtf8(live))
            fail("the live line is not valid UTF-8");
        // Styled four ways per read: long lines are left to the unit tests.
        if (live.size() <= 16384 && target.model.livePieces(livePieces))
            if (const std::string difference = LineModelTarget::piecesDifference(live, livePieces); !difference.empty())
                fail("the live line: " + difference);
        for (; checkedLines < target.lines.size(); ++checkedLines) {
            const std::string& line = target.lines[checkedLines];
            // Cut lines end with "…", three bytes past the bound.
            if (line.size() > NormalScreenModel::kMaxCommittedLineBytes + 3)
                fail("line " + std::to_string(checkedLines) + " has " + std::to_string(line.size()) + " bytes");
            if (!isValidUtf8(line))
                fail("line " + std::to_string(checkedLines) + " is not valid UTF-8");
        }
    }

    void fail(std::string what)
    {
        if (violation.empty())
            violation = std::move(what);
    }
};

// Whether text holds a sequence that enters or leaves the alternate screen.
inline bool hasSwitchSequence(std::string_view text)
{
    for (std::string_view sequence :
         {"\x1b[?1049h", "\x1b[?1049l", "\x1b[?1047h", "\x1b[?1047l", "\x1b[?47h", "\x1b[?47l"}) {
        if (text.find(sequence) != std::string_view::npos)
            return true;
    }
    return false;
}

// A committed line that may have been cut to its bound (cut ones end with
// "…" within 3 bytes past it; an uncut one of that size is treated alike):
// the SGRs of its cut end are gone from it.
inline bool isCut(std::string_view line)
{
    return line.size() + 4 > NormalScreenModel::kMaxCommittedLineBytes;
}

// What a line shows. A blank with no background, underline or strike
// shows nothing whatever its other attributes (a fold keeps the pen on the
// blanked half of a wide character, the editor blanks it plain), and such
// blanks at the end show nothing at all.
inline StyledText shownLine(std::string_view line)
{
    const StyledText styled = ANSIParser::parse(line, Color::rgb8(250, 250, 250), Color::rgb8(20, 21, 23), "SF Mono",
                                                12, true);
    StyledText shown(styled.font());
    std::string blanks; // invisible blanks not yet known to be inside the line
    for (const StyledRun& run : styled.runs()) {
        const bool plainBlanks = !run.style.background && !run.style.underline && !run.style.strikethrough;
        const std::string_view text = styled.runText(run);
        for (std::size_t at = 0; at < text.size();) {
            const bool blank = text[at] == ' ';
            std::size_t end = at;
            while (end < text.size() && (text[end] == ' ') == blank)
                ++end;
            if (blank && plainBlanks) {
                blanks.append(end - at, ' ');
            } else {
                if (!blanks.empty())
                    shown.append(blanks, TextStyle());
                blanks.clear();
                shown.append(text.substr(at, end - at), run.style);
            }
            at = end;
        }
    }
    return shown;
}

// Where the run differs from the whole one in what its lines show, or "".
// The raw bytes may differ by a repeated pen in front of a line, which
// renders the same.
inline std::string shownDifference(const LineModelRun& whole, const LineModelRun& split)
{
    // An exit from an alternate screen that was never entered makes the
    // router hand the rest of that read on unsearched, so the reads decide
    // which later switches are acted on. Such a stream is routed differently
    // by design; the switch sequence left in the normal text betrays it.
    if (hasSwitchSequence(whole.target.normalText) || hasSwitchSequence(split.target.normalText))
        return {};
    if (split.target.normalText != whole.target.normalText)
        return "the normal screen got different text";
    if (split.target.altText != whole.target.altText)
        return "the alternate screen got different text";
    const auto& lines = whole.target.lines;
    const auto& others = split.target.lines;
    if (others.size() != lines.size())
        return std::to_string(others.size()) + " lines instead of " + std::to_string(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!(shownLine(others[i]) == shownLine(lines[i])))
            return "line " + std::to_string(i) + " shows differently";
    }
    if (!(shownLine(split.target.model.liveLine()) == shownLine(whole.target.model.liveLine())))
        return "the live line shows differently";
    if (!(split.target.model.carriedPen() == whole.target.model.carriedPen()))
        return "the carried pen differs";
    return {};
}

// Plain text (printable ASCII and narrow characters, TAB and LF) is only cut
// at its LFs: the lines are the pieces between them, byte for byte, each
// after blanks up to the column the LF kept (the model's 80 columns), and
// the live line is the rest, its oldest rows dropped past the bound.
inline std::string plainTextViolation(const LineModelRun& run)
{
    constexpr int kColumns = 80;
    const std::string& text = run.target.normalText;
    // Controls edit the live line; C1 controls and wide characters that
    // wrap early at a row's end show differently from their bytes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F || byte >= 0xC2)
            return {};
    }
    // The cursor's column in its row, and whether a wrap is pending.
    int column = 0;
    bool wrapPending = false;
    // A TAB in a row's last column, or after a full row, moves nothing and
    // the editor keeps none: such a line is not its bytes.
    bool idleTab = false;
    const auto advance = [&](std::string_view piece) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if ((static_cast<unsigned char>(piece[i]) & 0xC0) == 0x80)
                continue; // a continuation byte
            if (piece[i] == '\t') {
                idleTab = idleTab || wrapPending || column == kColumns - 1;
                if (!wrapPending)
                    column = std::min((column / 8 + 1) * 8, kColumns - 1);
                continue;
            }
            if (std::exchange(wrapPending, false))
                column = 0;
            if (column == kColumns - 1)
                wrapPending = true;
            else
                ++column;
        }
    };
    std::vector<std::string> expected;
    std::size_t start = 0;
    std::string blanks;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        const std::string_view piece = std::string_view(text).substr(start, lf - start);
        // A TAB after blanks may be kept as blanks: not plain any more.
        if (!blanks.empty() && piece.find('\t') != std::string_view::npos)
            return {};
        // Blanks are cells only once something is written after them.
        expected.push_back(LineText::truncateLine(piece.empty() ? std::string() : blanks + std::string(piece),
                                                  NormalScreenModel::kMaxCommittedLineBytes));
        advance(piece);
        if (idleTab)
            return {};
        wrapPending = false;
        blanks.assign(std::size_t(column), ' ');
        start = lf + 1;
    }
    if (run.target.lines != expected)
        return "plain text did not come back as its lines";
    const std::string_view written = std::string_view(text).substr(start);
    const std::string rest = written.empty() ? std::string() : blanks + std::string(written);
    const std::string& live = run.target.model.liveLine();
    // A TAB in a row's last column moves nothing, and the editor keeps none.
    if (rest.find('\t') != std::string_view::npos)
        return {};
    if (!rest.ends_with(live) || (rest.size() <= NormalScreenModel::kMaxLiveLineBytes / 2 && live != rest))
        return "plain text did not leave its rest as the live line";
    return {};
}

// The pen carried on is the pen at the end of the last completed line,
// which starts with the pen before it and so reads from the default pen.
inline std::string carriedPenViolation(const LineModelRun& run)
{
    const auto& lines = run.target.lines;
    SGRStyle pen;
    if (!lines.empty()) {
        // A cut line lost the SGRs of its end.
        if (isCut(lines.back()))
            return {};
        LineText::scanStyle(lines.back(), pen);
    }
    if (!(pen == run.target.model.carriedPen()))
        return "the carried pen is not the pen the last line ends with";
    return {};
}

// The first two bytes choose how the rest is cut into reads: alternately
// 1 + (first & 31) and 1 + second bytes.
inline std::vector<std::string_view> readsOf(std::string_view bytes)
{
    if (bytes.size() < 2)
        return {bytes};
    const std::size_t sizes[] = {1 + (static_cast<unsigned char>(bytes[0]) & 31u),
                                 1 + static_cast<std::size_t>(static_cast<unsigned char>(bytes[1]))};
    std::vector<std::string_view> reads;
    std::string_view rest = bytes.substr(2);
    for (std::size_t k = 0; !rest.empty(); ++k) {
        const std::size_t n = std::min(sizes[k % 2], rest.size());
        reads.push_back(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    return reads;
}

// The carriage-return folder skips segments a later one overwrites; it must
// give exactly what folding every segment cell by cell gives.
inline std::string foldViolation(std::string_view normalText)
{
    const SGRStyle red{.foreground = SGRStyle::ColorSpec::palette(1)};
    for (std::size_t start = 0; start < normalText.size();) {
        std::size_t end = normalText.find('\n', start);
        if (end == std::string_view::npos)
            end = normalText.size();
        const std::string_view line = normalText.substr(start, end - start);
        if (line.find('\r') != std::string_view::npos) {
            for (const SGRStyle& pen : {SGRStyle(), red}) {
                if (LineText::resolveCarriageReturns(line, pen)
                    != LineText::resolveCarriageReturnsCellByCell(line, pen))
                    return "the folder and the cell-by-cell fold differ on a line at byte " + std::to_string(start);
            }
        }
        start = end + 1;
    }
    return {};
}

inline std::string lineModelViolation(std::string_view bytes)
{
    const std::string_view stream = bytes.size() < 2 ? bytes : bytes.substr(2);

    LineModelRun whole;
    whole.read(stream);
    if (!whole.violation.empty())
        return "whole: " + whole.violation;
    if (auto v = plainTextViolation(whole); !v.empty())
        return "whole: " + v;
    if (auto v = carriedPenViolation(whole); !v.empty())
        return "whole: " + v;
    if (auto v = foldViolation(whole.target.normalText); !v.empty())
        return "whole: " + v;

    LineModelRun chunked;
    for (std::string_view read : readsOf(bytes))
        chunked.read(read);
    if (!chunked.violation.empty())
        return "in reads: " + chunked.violation;
    if (auto v = carriedPenViolation(chunked); !v.empty())
        return "in reads: " + v;
    if (auto v = plainTextViolation(chunked); !v.empty())
        return "in reads: " + v;
    // A live line over its bound loses its front, pen and all, at a point
    // that depends on the reads.
    const bool comparable = stream.size() <= NormalScreenModel::kMaxLiveLineBytes;
    if (comparable) {
        if (auto v = shownDifference(whole, chunked); !v.empty())
            return "in reads: " + v;
    }

    if (stream.size() < 512) {
        LineModelRun bytewise;
        for (std::size_t i = 0; i < stream.size(); ++i)
            bytewise.read(stream.substr(i, 1));
        if (!bytewise.violation.empty())
            return "byte by byte: " + bytewise.violation;
        if (auto v = carriedPenViolation(bytewise); !v.empty())
            return "byte by byte: " + v;
        if (auto v = plainTextViolation(bytewise); !v.empty())
            return "byte by byte: " + v;
        if (auto v = shownDifference(whole, bytewise); !v.empty())
            return "byte by byte: " + v;
    }
    return {};
}

} // namespace vantile::fuzz
