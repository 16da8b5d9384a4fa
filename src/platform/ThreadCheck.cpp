/*
 * Ends the process over a broken thread contract, once the condition and its place have gone to
 * the log and stderr.
 */
#include "platform/ThreadCheck.h"

#include "platform/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantile {

void threadContractBroken(const char* condition, const char* file, int line, const char* function)
{
    const std::string message = std::string("thread contract broken: ") + condition + " in " + function + " (" + file
        + ":" + std::to_string(line) + ")";
    Logger("com.vantile", "ThreadCheck").error(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    // Never returns, as the [[noreturn]] declaration requires.
    std::abort();
}

} // namespace vantile
