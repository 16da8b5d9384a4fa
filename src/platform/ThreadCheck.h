#pragma once

// Thread contracts stated in code: an entry point that must run on one thread
// says so with VANTILE_ASSERT_THREAD(SerialQueue::isCurrent() or
// MainThread::isMainThread()). Active in test and sanitizer builds, where a
// broken contract aborts with the place that broke it; free in Release.

#if defined(VANTILE_THREAD_CHECKS) && VANTILE_THREAD_CHECKS
#define VANTILE_ASSERT_THREAD(condition)                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::vantile::threadContractBroken(#condition, __FILE__, __LINE__, __func__);                                 \
    } while (false)
#else
#define VANTILE_ASSERT_THREAD(condition) static_cast<void>(0)
#endif

namespace vantile {

[[noreturn]] void threadContractBroken(const char* condition, const char* file, int line, const char* function);

} // namespace vantile
