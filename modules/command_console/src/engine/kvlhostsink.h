// The console's subscriber to the host application's events (IVbtEvents) and the holder of the
// engine-to-window callback table: one object for the module.
#pragma once

#include "kvlbridge.h"

#include <afxdisp.h>

#include "hostcom.h"

class CKVLHostNotifySink : public CCmdTarget {
public:
    CKVLHostNotifySink();
    ~CKVLHostNotifySink() override;

    DWORD m_cookie = 0;           // the connection's cookie, 0 while not connected
    KVLCallbackTable m_table{};   // all entries null at construction

    // The 15 entries of `from` replace this object's (the cookie stays); CopyOut the reverse.
    void CopyIn(const CKVLHostNotifySink& from);
    void CopyOut(CKVLHostNotifySink& to) const;
    // Connects to the host application's IVbtEvents once (nothing without the host's interface);
    // Disconnect drops the connection.
    void Connect();
    void Disconnect();

    // The module's object, which lives as long as the module: the host's references do not end it.
    void OnFinalRelease() override {}

    BEGIN_INTERFACE_PART(VbtEvents, IVbtEvents)
        STDMETHOD(Event1)(LONG value, LONG* answer) override;
        STDMETHOD(Event2)(LONG first, LONG second) override;
        STDMETHOD(Event3)() override;
        STDMETHOD(Event4)(LONG value, LONG* answer) override;
        STDMETHOD(Event5)() override;
        STDMETHOD(Event6)(LONG first, LONG second) override;
        STDMETHOD(Event7)(LONG value) override;
        STDMETHOD(Event8)() override;
        STDMETHOD(Event9)(LONG value) override;
        STDMETHOD(Event10)() override;
        STDMETHOD(Event11)() override;
        STDMETHOD(Event12)() override;
    END_INTERFACE_PART(VbtEvents)

    DECLARE_INTERFACE_MAP()
};

// The module's sink.
CKVLHostNotifySink& kvlHostSink();
