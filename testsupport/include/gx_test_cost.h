// The cost of a piece of work in a test: the CPU time the process spent on it and how far it raised
// the process's peak resident memory. Both hold on a loaded machine, where wall time does not; the
// memory is a lower bound when an earlier test of the binary peaked higher.
#pragma once

#include <sys/resource.h>

#include <ctime>

namespace gxtest {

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
