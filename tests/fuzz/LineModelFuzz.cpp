// libFuzzer target for the normal screen's output road: the stream decoder,
// the screen-switch router and the line model, fed whole, in reads and byte
// by byte. The first two bytes of an input choose the reads.

#include "fuzz/LineModelChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::string violation = vantile::fuzz::lineModelViolation(bytes); !violation.empty()) {
        std::fprintf(stderr, "line model invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
