// libFuzzer target for a session's whole output road, without a process:
// the same bytes, read whole and read as the input's own hash cuts them,
// must end in the same model (lines, live line, in-place rows, screen,
// modes, prompt marks, title, replies).

#include "fuzz/SessionRoadChecks.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::string violation = vantile::fuzz::sessionRoadViolation(bytes); !violation.empty()) {
        std::fprintf(stderr, "the model depends on the reads: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
