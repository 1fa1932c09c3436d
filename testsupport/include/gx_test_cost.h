// The cost of a piece of work in a test: the CPU time the process spent on it and how far it raised
// the process's peak resident memory. Both hold on a loaded machine, where wall time does not; the
// memory is a lower bound when an earlier test of the binary peaked higher.
#pragma once

#include <sys/resource.h>

#include <ctime>

namespace gxtest {

// Whether the build runs under the address sanitizer, which costs several times the CPU time and
// memory of a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

struct Cost {
    double seconds = 0;   // CPU time, user and system
    double megabytes = 0; // growth of the peak resident set
};

template <class Work>
Cost CostOf(Work&& work) {
    auto peak = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB
    };
    const double peakBefore = peak();
    const std::clock_t start = std::clock();
    work();
    Cost cost;
    cost.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double grown = peak() - peakBefore;
    cost.megabytes = grown > 0 ? grown : 0;
    return cost;
}

} // namespace gxtest
