#pragma once

#include "sessions/SessionRoad.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantile::fuzz {

// A full history drops its oldest lines. The committed lines still on the
// screen count against the cap until a region redrawn in place takes them
// back, so when the reads hand such rows to the main thread before the region
// takes them back, the oldest lines go a little early: at most a screen's
// rows fewer, all from the top, and nothing else different. Whether `shorter`
// is `longer` so.
inline bool differsOnlyByLinesDroppedEarlyAtTheCap(const test::RoadModel& shorter, const test::RoadModel& longer,
                                                   std::size_t rows)
{
    const auto cap = std::size_t(PTYSession::Options{}.maxLines);
    if (longer.lines.size() <= shorter.lines.size() || longer.lines.size() + rows - 1 < cap)
        return false;
    const std::size_t dropped = longer.lines.size() - shorter.lines.size();
    if (dropped > rows - 1)
        return false;
    test::RoadModel trimmed = longer;
    trimmed.lines.erase(trimmed.lines.begin(), trimmed.lines.begin() + std::ptrdiff_t(dropped));
    trimmed.promptMarkers.clear();
    for (const int marker : longer.promptMarkers)
        if (marker >= int(dropped))
            trimmed.promptMarkers.push_back(marker - int(dropped));
    return trimmed == shorter;
}

// Whether a session fed `bytes` in reads cut as the input itself chooses
// (a hash of it picks the terminal's size, the cuts and where the main
// thread catches up) ends as one fed the whole stream in one read; what
// differs, or nothing.
inline std::string sessionRoadViolation(std::string_view bytes)
{
    std::uint64_t state = 1469598103934665603ull;
    for (const char c : bytes)
        state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const bool small = next() % 3 == 0;
    const auto cols = std::uint16_t(small ? 8 + next() % 24 : 80);
    const auto rows = std::uint16_t(small ? 3 + next() % 8 : 24);
    test::ReadCuts cuts;
    const unsigned mode = unsigned(next() % 4);
    if (mode < 2 && bytes.size() <= 4096) {
        cuts = test::everyByte(bytes.size(), mode == 1);
    } else {
        for (std::size_t at = 0; at < bytes.size();) {
            at += 1 + next() % (mode == 3 ? 4 : 64);
            cuts.ends.push_back(at);
            cuts.settles.push_back(next() % 3 == 0);
        }
    }
    const test::RoadModel whole = test::feedWhole(bytes, cols, rows);
    const test::RoadModel cut = test::feedCut(bytes, cuts, cols, rows);
    if (cut == whole || differsOnlyByLinesDroppedEarlyAtTheCap(cut, whole, rows)
        || differsOnlyByLinesDroppedEarlyAtTheCap(whole, cut, rows))
        return {};
    return std::to_string(cols) + "x" + std::to_string(rows) + ", " + std::to_string(cuts.ends.size())
           + " reads (cut, then whole):\n" + cut.differences(whole);
}

} // namespace vantile::fuzz
