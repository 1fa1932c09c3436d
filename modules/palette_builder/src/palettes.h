// The add-in tool "KvTool.Palettes.1": one command per palette library of the Palettes folder; running
// a command docks the palette's window as a pane of the host's main frame, hides it, shows it again.
#pragma once

#include "pltserver.h"

#include <afxdisp.h>
#include <afxtempl.h>
#include <afxwin.h>
#include <palettebuilder.h>
#include <uictrls.h>

class CPalettes : public CCmdTarget {
    DECLARE_DYNCREATE(CPalettes)
    DECLARE_OLECREATE(CPalettes)
public:
    CPalettes();
    ~CPalettes() override;

    // The members of IKorvanTool, as the dispatch map and the vtable reach them.
    BSTR GetClassID();
    void SetClassID(BSTR value);
    BSTR GetDescription();
    LONG GetToolInfo(VARIANT* commandNames, VARIANT* menuCaptions, VARIANT* statusPrompts, VARIANT* toolTips,
                     VARIANT* enabled, VARIANT* wantsUpdates);
    BOOL CopyBitmap(BOOL largeButtons, BOOL monochrome);
    IDispatch* GetPicture(BOOL largeButtons, BOOL monochrome);
    BOOL Run(IDispatch* thisTool);
    // Writes 1 or 0 into the two booleans, as the host reads them.
    BOOL UpdateToolStatus(IDispatch* thisTool, VARIANT_BOOL* enabled, VARIANT_BOOL* checked);
    BOOL Initialize(IDispatch* thisTool);
    void Terminate(IDispatch* thisTool);

    // The host's main frame once Initialize found it, else null.
    HWND MainFrame() const { return m_hMainFrame; }
    // The pane title of a palette name: up to its first "#", at most 31 bytes cut on a whole character.
    static void PaneTitle(BSTR name, char (&title)[32]);

protected:
    CMap<LONG, LONG, HWND, HWND> m_windows;      // command id -> the palette window made for it
    CMap<LONG, LONG, TableEntry, TableEntry> m_entries; // command id -> its entry of the palette table
    CToolPalettes m_toolPalettes;
    HWND m_hMainFrame = nullptr;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

    BEGIN_INTERFACE_PART(KorvanTool, IKorvanTool)
        STDMETHOD(GetTypeInfoCount)(UINT* count) override;
        STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
        STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
        STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excepInfo, UINT* argErr) override;
        STDMETHOD(get_ClassID)(BSTR* pVal) override;
        STDMETHOD(get_Description)(BSTR* pVal) override;
        STDMETHOD(GetToolInfo)(VARIANT* CommandNames, VARIANT* MenuCaptions, VARIANT* StatusPrompts,
                               VARIANT* ToolTips, VARIANT* Enabled, VARIANT* WantsUpdates, LONG* pCount) override;
        STDMETHOD(CopyBitmap)(VARIANT_BOOL LargeButtons, VARIANT_BOOL Monochrome, VARIANT_BOOL* pbOk) override;
        STDMETHOD(GetPicture)(VARIANT_BOOL LargeButtons, VARIANT_BOOL Monochrome, IDispatch** ppPicture) override;
        STDMETHOD(Run)(IDispatch* ThisTool, VARIANT_BOOL* pbOk) override;
        STDMETHOD(UpdateToolStatus)(IDispatch* ThisTool, VARIANT_BOOL* Enabled, VARIANT_BOOL* Checked,
                                    VARIANT_BOOL* pbOk) override;
        STDMETHOD(Initialize)(IDispatch* ThisTool, VARIANT_BOOL* pbOk) override;
        STDMETHOD(Terminate)(IDispatch* ThisTool) override;
    END_INTERFACE_PART(KorvanTool)

private:
    // The Tool's ID (and Index when asked); false when the tool or its ID cannot be read.
    static bool ReadTool(IDispatch* thisTool, LONG* id, LONG* index = nullptr);
    void NotifyShown();
    // Removes the docked panes, disposes of the palette table and forgets the commands bound to it.
    void DropPalettes();
};
