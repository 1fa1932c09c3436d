// The progress meter: a one-line bar on the terminal, a record of the calls while a test asks for
// one, and a scripted cancel. A call costs a few comparisons, so callers may move it per item.
#include "records.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

struct Meter {
    bool running = false;
    unsigned range = 0;
    unsigned value = 0; // shown last
    std::string title;
    bool quiet = false;
    int cancelCountdown = 0; // > 0: the countdown-th AppIncMeter from now answers 0
    bool drawn = false;      // a bar is on the terminal line
    int lastPercent = -1;
    int terminal = -1; // whether standard error is a terminal; -1 until asked
    bool recording = false;
    std::vector<HostMeterEvent> events;
};

// One meter for the process, set up when the library loads: a call needs no check of its own.
Meter g_meter;

Meter& M() {
    return g_meter;
}

bool Visible() {
    Meter& m = M();
    if (m.quiet) return false;
    if (m.terminal < 0) m.terminal = isatty(STDERR_FILENO) ? 1 : 0;
    return m.terminal == 1;
}

void Record(HostMeterEvent::Kind kind, unsigned value) {
    Meter& m = M();
    if (m.recording) m.events.push_back({kind, value, m.title});
}

void Draw(unsigned value) {
    Meter& m = M();
    if (!Visible()) return;
    const int percent = m.range ? static_cast<int>(100.0 * value / m.range) : 100;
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

bool HostMeterState(unsigned* range, unsigned* value) {
    const Meter& m = M();
    if (range) *range = m.running ? m.range : 0;
    if (value) *value = m.running ? m.value : 0;
    return m.running;
}

void HostMeterRecordEvents(bool on) {
    M().recording = on;
    M().events.clear();
}

extern "C" {

void AppStartMeter(AppStruct*, unsigned range, const char* title, int, int) {
    Meter& m = M();
    Erase();
    m.running = true;
    m.range = range;
    m.value = 0;
    m.title = title ? title : "";
    Record(HostMeterEvent::Start, range);
    Draw(0);
}

int AppIncMeter(AppStruct*, unsigned value, const char* title) {
    Meter& m = M();
    // Callers pass the same title with every step: it is copied only when it changes.
    if (title && std::strncmp(title, m.title.c_str(), m.title.size() + 1) != 0) m.title = title;
    const unsigned shown = value > m.range ? m.range : value;
    m.value = shown;
    if (m.recording) Record(HostMeterEvent::Inc, shown);
    if (m.cancelCountdown > 0 && --m.cancelCountdown == 0) return 0; // the user pressed cancel
    if (m.running && !m.quiet) Draw(shown);
    return 1;
}

void AppKillMeter(AppStruct*) {
    Meter& m = M();
    Record(HostMeterEvent::Kill, 0);
    m.running = false;
    Erase();
}

} // extern "C"
