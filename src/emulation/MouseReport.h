#pragma once

#include <string>

// Mouse events as the reports a full-screen program asked for. Pure and safe
// on any thread.
namespace vantile::MouseReport {

// The X10 form has one byte per value: coordinates past this are reported
// as this.
inline constexpr int kMaxX10Coordinate = 223;

// The exact bytes of one report. `button` is the report's button code (0
// primary, 2 secondary, 3 with `motion` for a move with no button held, 64
// and up for the wheel); `col` and `row` count cells from 1; `motion` sets
// bit 32 of the code. With `sgr`: ESC [ < code ; col ; row, then M for a
// press or m for a release. Without: ESC [ M and three raw bytes, each value
// plus 32: the code for a press (3, "#", for any release), then column and
// row held to 1-223. Those bytes are not UTF-8: the caller writes the string
// to the terminal as it stands, byte for byte.
std::string mouseReportString(int button, bool pressed, int col, int row, bool motion, bool sgr);

} // namespace vantile::MouseReport
