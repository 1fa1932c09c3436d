// GSmartMeter over the host meter of meter.cpp.
#include "coredb/smartmeter.h"

GSmartMeter::GSmartMeter(AppStruct* app, unsigned range, const char* title, int flags)
    : m_app(app), m_range(range), m_flags(flags) {
    AppStartMeter(m_app, m_range, title, (flags & SMARTMETER_CANCEL) ? 1 : 0,
                  (flags & SMARTMETER_PERCENT) ? 1 : 0);
}

GSmartMeter::~GSmartMeter() {
    AppKillMeter(m_app);
}

int GSmartMeter::SetPos(unsigned pos) {
    m_pos = pos > m_range ? m_range : pos;
    // Cancelling sticks: after one zero from AppIncMeter, every later call returns 0. Positions
    // are clamped, so 130 in a range of 100 is sent as 100.
    if (!AppIncMeter(m_app, m_pos)) m_cancelled = 1;
    return m_cancelled ? 0 : 1;
}
