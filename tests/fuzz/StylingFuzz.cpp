// libFuzzer target for the line styling: ANSIParser::parse, SGR::parameters
// and SGRStyle apply/serialization on arbitrary input, decoded first as the
// session decodes its output.

#include "fuzz/StylingChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = vantile::fuzz::decodeLeniently(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (const std::string violation = vantile::fuzz::stylingViolation(text); !violation.empty()) {
        std::fprintf(stderr, "styling invariant broken: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
