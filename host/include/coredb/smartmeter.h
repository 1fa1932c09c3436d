// GSmartMeter: the host's progress meter as an object: shown while the object lives, removed when it
// is destroyed.
#pragma once

#include "coredb.h"

// Bits of a smart meter's flags.
enum : int {
    SMARTMETER_CANCEL = 0x1,  // the meter has a cancel button
    SMARTMETER_PERCENT = 0x2, // the meter shows the percentage
};

class GX_API GSmartMeter {
public:
    // Shows the host meter (AppStartMeter) with the range and title (null: none) and the flags' two
    // bits as its cancel and percentage choices.
    GSmartMeter(AppStruct* app, unsigned range, const char* title, int flags);
    // Removes the host meter.
    ~GSmartMeter();
    GSmartMeter(const GSmartMeter&) = delete;
    GSmartMeter& operator=(const GSmartMeter&) = delete;

    // Shows a position (clamped to the range); answers 0 once the user has cancelled, else non-zero.
    int SetPos(unsigned pos);
    unsigned GetPos() const { return m_pos; }
    unsigned GetRange() const { return m_range; }
    int GetFlags() const { return m_flags; }
    // Whether the user has cancelled.
    int IsCancelled() const { return m_cancelled; }

private:
    AppStruct* m_app;
    unsigned m_range;
    unsigned m_pos = 0;
    int m_flags;
    int m_cancelled = 0;
};
