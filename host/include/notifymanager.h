// The host's notify managers as the SDK shows them: the application record holds one and each drawing
// record holds one. A module advises a listener (a CNotifyCallback) and gets a cookie, unadvises it by
// that cookie, and sends a code with its arguments; every advised listener, the sender's own
// included, receives every code, in advise order.
#pragma once

#include "coredb.h"

#include <oleauto.h>
#include <windows.h>

class CNotifyManager;

// A listener of a notify manager. The operations keep this slot order.
class CNotifyCallback {
public:
    // A code sent on `manager` with its `count` arguments.
    virtual void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) = 0;
    // A notification sequence of the manager; the modules' listeners do nothing with it.
    virtual void OnSendNotificationSequence(CNotifyManager* manager, WORD value, DWORD* number, WORD* word,
                                            VARIANT* variant) = 0;
    virtual ~CNotifyCallback() = default;
};

// A notify manager. The operations keep this slot order; the first and the third are not used by the
// modules and answer E_NOTIMPL.
class CNotifyManager {
public:
    virtual HRESULT Unused1() = 0;
    // Adds a listener (not owned); answers its cookie (from 1, never reused), 0 for a null listener.
    virtual DWORD Advise(CNotifyCallback* listener) = 0;
    virtual HRESULT Unused3() = 0;
    // Removes the listener of that cookie: S_OK, or S_FALSE when no listener has it. A listener removed
    // while a code is being sent receives no further code.
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    // Calls OnNotify(this, code, count, args) of every advised listener in advise order (those advised
    // during the call are not called for this code); answers how many were called.
    virtual int Notify(DWORD code, WORD count, VARIANT* args) = 0;
    virtual ~CNotifyManager() = default;
};

// The application's notify manager and a drawing's (made on first request, ended with the record); null for a
// null record.
GX_API CNotifyManager* AppGetNotifyManager(AppStruct* app);
GX_API CNotifyManager* DrawingGetNotifyManager(DrawingStruct* drawing);
