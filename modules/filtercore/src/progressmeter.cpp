/*
 * Drives the host's progress meter and turns a cancel into an exception. The destructor closes a
 * running meter, so it also goes away when an exception unwinds the owner.
 */
#include "progressmeter.h"
#include "filtererror.h"

#include <tracelib.h>

CProgressMeter::CProgressMeter(AppStruct* app, const char* title) : m_app(app), m_title(title) {}

CProgressMeter::~CProgressMeter() {
    Kill();
}

void CProgressMeter::Start(UINT range, const char* title) {
    if (title) m_title = title;
    m_pos = 0;
    m_range = range;
    Restart();
}

void CProgressMeter::Restart() {
    Kill();
    AppStartMeter(m_app, m_range, m_title, 1, 1);
    m_running = 1;
    if (m_pos != 0) SetPos(m_pos);
}

void CProgressMeter::Kill() {
    if (m_running) AppKillMeter(m_app);
    m_running = 0;
}

void CProgressMeter::SetPos(UINT pos) {
    // While suspended, the position is not even recorded.
    if (m_suspend != 0) return;
    if (pos > m_range && g_bKVDebugEnable) {
        // A caller overran its own range: worth one trace line per process, no more.
        static bool traced = false;
        if (!traced) {
            traced = true;
            KVDebugLine("util", 161, "");
        }
    }
    m_pos = pos;
    // Only the shown value is clamped: with range 100, position 120 shows 100 but stays 120 in
    // m_pos.
    UINT shown = m_pos > m_range ? m_range : m_pos;
    if (AppIncMeter(m_app, shown, m_title)) return;
    Kill();
    throw new CExceptionKvw(FILTER_ERR_CANCELLED);
}
