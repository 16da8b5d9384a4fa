#include "emulation/MouseReport.h"

#include <algorithm>

namespace vantile::MouseReport {

std::string mouseReportString(int button, bool pressed, int col, int row, bool motion, bool sgr)
{
    const int code = motion ? (button | 32) : button;
    if (sgr) {
        std::string out = "\x1b[<";
        out += std::to_string(code);
        out += ';';
        out += std::to_string(col);
        out += ';';
        out += std::to_string(row);
        out += pressed ? 'M' : 'm';
        return out;
    }
    const auto byte = [](int value) { return static_cast<char>(static_cast<unsigned char>(value + 32)); };
    std::string out = "\x1b[M";
    // A code that would not fit in a byte is held at the largest that does.
    out += pressed ? byte(std::clamp(code, 0, 255 - 32)) : byte(3);
    out += byte(std::clamp(col, 1, kMaxX10Coordinate));
    out += byte(std::clamp(row, 1, kMaxX10Coordinate));
    return out;
}

} // namespace vantile::MouseReport
