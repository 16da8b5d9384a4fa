#pragma once

#include "emulation/Color.h"

#include <string>
#include <string_view>

namespace vantile {

// The default colours a screen is painted with, handed down by the session
// (the emulation layer knows no theme). The 256 indexed colours are fixed.
struct TerminalColors {
    Color foreground = Color::white();
    Color background = Color::black();
};

// Answers to the colour queries programs send to learn the terminal's
// colours (vim and others tell a dark background from a light one so):
// OSC 10 ; ? (text), OSC 11 ; ? (background) and OSC 4 ; n ; ? (palette
// entry n). A reply is built from the colour and the numbers read, never
// from the program's own text.
namespace ColorQuery {

// The replies to one OSC's content (what lies between "ESC ]" and its
// terminator), each ended with BEL when `belTerminated`, else ESC \, as the
// query was; empty when the content asks for no colour. As xterm reads
// them, OSC 10 ; ? ; ? asks for the text and the background in turn, and
// OSC 4 may list several index and "?" pairs.
std::string replies(std::string_view content, bool belTerminated, const TerminalColors& colors);

// Whether an OSC's content may be a colour query: worth collecting.
constexpr bool mayBeQuery(std::string_view content)
{
    return content.starts_with("4;") || content.starts_with("10;") || content.starts_with("11;");
}

// COLORFGBG for a shell whose screen has these colours, as rxvt sets it
// and vim reads it (the last number is the background; 0 is dark, 15
// light): "15;0" on a dark background, "0;15" on a light one.
std::string colorFgBg(const TerminalColors& colors);

// "rgb:RRRR/GGGG/BBBB": each component scaled to 16 bits, as X11 writes it.
std::string rgbSpec(const Color& color);

} // namespace ColorQuery

} // namespace vantile
