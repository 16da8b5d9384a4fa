#pragma once

#include "emulation/Color.h"
#include "emulation/LineBatch.h"
#include "emulation/StyledText.h"

#include <span>
#include <string_view>

// Line styling: one line of raw shell output, with its control characters and
// escape sequences, becomes styled text. The prompt and command helpers of
// the same namespace live in CommandText.h.
namespace vantile::ANSIParser {

// Styles one line. Every call starts with the default pen; only SGR
// sequences change the look, other escape sequences are removed, and
// backspace, delete and carriage return edit the line. `defaultColor` is the
// foreground at the start and after SGR 0 and 39; `defaultBackground` is the
// foreground of inverse text that has no background. With
// `renderBackgrounds` false no run has a background and inverse does
// nothing. Never fails; pure, callable from any thread.
StyledText parse(std::string_view line, const Color& defaultColor, const Color& defaultBackground,
                 std::string_view fontName, double fontSize, bool renderBackgrounds);

// The same into a styled text the caller reuses, so that its buffers keep
// their capacity from line to line.
void parseInto(StyledText& out, std::string_view line, const Color& defaultColor, const Color& defaultBackground,
               std::string_view fontName, double fontSize, bool renderBackgrounds);

// parse() of a line whose pieces its framing found (LineBatch): the same
// styled text, taken from the pieces without reading the sequences again.
StyledText parsePieces(std::string_view line, std::span<const LinePiece> pieces, const Color& defaultColor,
                       const Color& defaultBackground, std::string_view fontName, double fontSize,
                       bool renderBackgrounds);
StyledText parsePieces(std::string_view line, const LineBatch::Pieces& pieces, const Color& defaultColor,
                       const Color& defaultBackground, std::string_view fontName, double fontSize,
                       bool renderBackgrounds);

} // namespace vantile::ANSIParser
