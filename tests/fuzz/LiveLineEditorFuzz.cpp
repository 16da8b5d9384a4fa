// libFuzzer target for the live-line editor: the first two bytes of an input
// choose the terminal's size and how the rest is cut into feeds; the checks
// hold the editor to its bounds, its cell model, its incremental rendering and
// to the same result however the input is cut.

#include "fuzz/LiveLineEditorChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::string violation = vantile::fuzz::liveLineEditorViolation(bytes); !violation.empty()) {
        std::fprintf(stderr, "live-line editor invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
