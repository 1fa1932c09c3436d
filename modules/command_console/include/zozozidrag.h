// The drag site through which the tracker tool reports the running tool's events to the console:
// 19 operations in this order, no destructor and no reference counting. Texts are the caller's.
#pragma once

#include <toolmouse.h>
#include <windows.h>

// The host's point record of a mouse button event; only its three coordinates are read.
using ZOZOziPointRecord = ToolMousePoint;

class CZOZOziDrag {
public:
    virtual void SetPrevTool(UINT toolId) = 0;                           // 0
    virtual void SpyEnd() = 0;                                           // 1
    // The point as the host handle of its record (HostHandleToI4), 0 for none.
    virtual int ToolNotify(INT32 point, short code) = 0;                 // 2
    virtual int NextPoint(void* point, int flags, int result) = 0;       // 3
    virtual int Cancel() = 0;                                            // 4
    virtual int LocalMenuCommand(int a, UINT commandId, int b) = 0;      // 5
    virtual int Enter() = 0;                                             // 6
    virtual int CtrlEnter() = 0;                                         // 7
    virtual int DoubleClick() = 0;                                       // 8
    virtual int LocalMenuInfo(int id, const char* text) = 0;             // 9
    virtual int SetBarTitle(const char* text) = 0;                       // 10
    virtual int PromptText(const char* text) = 0;                        // 11
    virtual int Char(int character, int repeat, int a, int b) = 0;       // 12
    virtual int EditFieldText(int field, const char* text) = 0;          // 13
    virtual int PropertyText(const char* name, const char* text) = 0;    // 14
    virtual int LockField(UINT toolId, int propertyId, int lock) = 0;    // 15
    virtual int PropertyState(const char* name, int a, int b) = 0;       // 16
    virtual void Sleep(UINT toolId) = 0;                                 // 17
    virtual void WakeUp(UINT toolId) = 0;                                // 18
};
