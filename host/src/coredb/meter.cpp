// The progress meter: a one-line bar on the terminal, a record of every call for tests, and a
// scripted cancel.
#include "records.h"

#include <cstdio>
#include <unistd.h>

namespace {

struct Meter {
    bool running = false;
    unsigned range = 0;
    std::string title;
    bool quiet = false;
    int cancelCountdown = 0; // > 0: the countdown-th AppIncMeter from now answers 0
    bool drawn = false;      // a bar is on the terminal line
    int lastPercent = -1;
    std::vector<HostMeterEvent> events;
};

Meter& M() {
    static Meter m;
    return m;
}

bool Visible() {
    return !M().quiet && isatty(STDERR_FILENO);
}

void Draw(unsigned value) {
    Meter& m = M();
    if (!Visible()) return;
    int percent = m.range ? static_cast<int>(100.0 * value / m.range) : 100;
    if (percent == m.lastPercent && m.drawn) return; // the line would not change
    m.lastPercent = percent;
    constexpr int kWidth = 30;
    int filled = percent * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), ' ');
    std::fprintf(stderr, "\r[%s] %3d%% %.60s\x1b[K", bar.c_str(), percent, m.title.c_str());
    std::fflush(stderr);
    m.drawn = true;
}

void Erase() {
    Meter& m = M();
    if (m.drawn) {
        std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
    }
    m.drawn = false;
    m.lastPercent = -1;
}

} // namespace

void HostMeterSetQuiet(bool quiet) {
    if (quiet) Erase();
    M().quiet = quiet;
}

void HostMeterCancelAt(int n) {
    M().cancelCountdown = n > 0 ? n : 0;
}

const std::vector<HostMeterEvent>& HostMeterEvents() {
    return M().events;
}

void HostMeterClearEvents() {
    M().events.clear();
}

extern "C" {

void AppStartMeter(AppStruct*, unsigned range, const char* title, int, int) {
    Meter& m = M();
    Erase();
    m.running = true;
    m.range = range;
    m.title = title ? title : "";
    m.events.push_back({HostMeterEvent::Start, range, m.title});
    Draw(0);
}

int AppIncMeter(AppStruct*, unsigned value, const char* title) {
    Meter& m = M();
    if (title) m.title = title;
    unsigned shown = value > m.range ? m.range : value;
    m.events.push_back({HostMeterEvent::Inc, shown, m.title});
    if (m.cancelCountdown > 0 && --m.cancelCountdown == 0) return 0; // the user pressed cancel
    if (m.running) Draw(shown);
    return 1;
}

void AppKillMeter(AppStruct*) {
    Meter& m = M();
    m.events.push_back({HostMeterEvent::Kill, 0, m.title});
    m.running = false;
    Erase();
}

} // extern "C"
