// The progress meter every filter object owns: a host meter with a title, a range and a position,
// whose cancel button turns into FILTER_ERR_CANCELLED.
#pragma once

#include <afx.h>
#include <coredb.h>

class CProgressMeter {
public:
    // Idle meter: range 100, position 0, the host meter not started.
    CProgressMeter(AppStruct* app, const char* title);
    ~CProgressMeter();

    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    // Sets the title (when given), position 0 and the range, then shows a new host meter.
    void Start(UINT range, const char* title = nullptr);
    // Shows a new host meter with the stored title, range and position.
    void Restart();
    // Hides the host meter when it runs.
    void Kill();
    // Stores and shows a position (ignored while suspended); a position beyond the range shows a full
    // meter. When the user has cancelled, the meter is stopped and CExceptionKvw(FILTER_ERR_CANCELLED)
    // is thrown.
    void SetPos(UINT pos);
    void Advance(UINT n) { SetPos(m_pos + n); }
    void Suspend() { ++m_suspend; }
    void Resume() { --m_suspend; }

    void SetRange(UINT range) { m_range = range; }
    UINT GetRange() const { return m_range; }
    UINT GetPos() const { return m_pos; }
    const CString& GetTitle() const { return m_title; }

private:
    AppStruct* m_app;
    CString m_title;
    UINT m_range = 100;
    UINT m_pos = 0;
    int m_suspend = 0;
    int m_running = 0;
};
