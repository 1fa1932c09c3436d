// A piece of work run in a child process of its own, so that what it costs is measured apart from the
// test: its CPU time under a hard limit (past it the system ends the child), and how far its peak
// resident memory grew beyond what the child started with.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace boundedrun {

struct Cost {
    int code = -1;            // the work's answer; -1 when a signal ended the child
    int signal = 0;           // the signal that ended it
    double cpuSeconds = 0;    // user and system time
    long peakGrowthKiB = -1;  // peak resident memory less the child's at its start (-1 after an exec)
    long peakKiB = -1;        // the child's peak resident memory
};

inline long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs `work` (its answer 0-255) in a forked child limited to `cpuLimit` CPU seconds; `prepare` runs
// in the child first (to set further limits) and is not counted. Work that replaces the child with a
// program (exec) is measured by the peak and the CPU time alone.
inline Cost Run(const std::function<int()>& work, int cpuLimit, const std::function<void()>& prepare = {}) {
    Cost cost;
    int channel[2];
    if (pipe(channel) != 0) return cost;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return cost;
    }
    if (child == 0) {
        close(channel[0]);
        if (prepare) prepare();
        const rlimit cpu{static_cast<rlim_t>(cpuLimit), static_cast<rlim_t>(cpuLimit) + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        const long start = PeakKiB();
        const int code = work();
        const long growth = PeakKiB() - start;
        (void)!write(channel[1], &growth, sizeof growth);
        _exit(code & 0xFF);
    }
    close(channel[1]);
    long growth = -1;
    if (read(channel[0], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth)) cost.peakGrowthKiB = growth;
    close(channel[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return cost;
    cost.peakKiB = usage.ru_maxrss;
    cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) cost.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) cost.signal = WTERMSIG(status);
    return cost;
}

} // namespace boundedrun
