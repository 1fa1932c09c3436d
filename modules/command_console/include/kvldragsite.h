// The console's answers to the tracker's reports: each drag-site operation over the engine. The
// console window has this class as its second base and hands out its address.
#pragma once

#include "zozozidrag.h"

class CKvlDragSite : public CZOZOziDrag {
public:
    void SetPrevTool(UINT toolId) override;
    void SpyEnd() override;
    int ToolNotify(INT32 point, short code) override;
    int NextPoint(void* point, int flags, int result) override;
    int Cancel() override;
    int LocalMenuCommand(int a, UINT commandId, int b) override;
    int Enter() override;
    int CtrlEnter() override;
    int DoubleClick() override;
    int LocalMenuInfo(int id, const char* text) override;
    int SetBarTitle(const char* text) override;
    int PromptText(const char* text) override;
    int Char(int character, int repeat, int a, int b) override;
    int EditFieldText(int field, const char* text) override;
    int PropertyText(const char* name, const char* text) override;
    int LockField(UINT toolId, int propertyId, int lock) override;
    int PropertyState(const char* name, int a, int b) override;
    void Sleep(UINT toolId) override;
    void WakeUp(UINT toolId) override;

    // Once inert, every slot does nothing (the window behind the site is gone while the tracker may
    // still hold the site).
    void MakeInert() { m_inert = 1; }
    int IsInert() const { return m_inert; }

protected:
    // Only as a base of the console window (or a test's object).
    CKvlDragSite() = default;
    ~CKvlDragSite() = default;

private:
    int m_inert = 0;
};
