// libFuzzer target for the inline region: any output at small and large
// sizes, with resizes between reads, processed whole and in reads. The first
// four bytes of an input set the sizes and the reads (see InlineRegionChecks.h).

#include "fuzz/InlineRegionChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::string violation = vantile::fuzz::inlineRegionViolation(bytes); !violation.empty()) {
        std::fprintf(stderr, "inline region invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
