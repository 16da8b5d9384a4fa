// libFuzzer target for the alternate-screen grid: arbitrary output at sizes
// from 1x1 up, with resizes, scrollback limits, clears and publications
// mixed in, each read fed whole to one grid and byte by byte to another.

#include "fuzz/ScreenBufferChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::string violation = vantile::fuzz::screenBufferViolation(bytes); !violation.empty()) {
        std::fprintf(stderr, "screen buffer invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
