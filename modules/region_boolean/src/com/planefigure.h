// PlaneFigure: the add-in tool object of RegionBoolean. The host creates it by its CLSID and calls
// its members by name: the tool table and pictures, Initialize and Run (which toggles a run of Add,
// Subtract or Intersect), the check state of the menu entries, and, while a run is connected to the
// application's events, the mouse-downs that pick the two figures, the cancel request, the local
// menu's command and the drawing and tool changes that abandon the run.
#pragma once

#include "area.h"
#include "planefigure_state.h"

#include <atlbase.h>
#include <atlcom.h>

struct IHostToolEvents;

namespace regionbool {

// The application events the tool listens to: BeforeExit, the seven drawing events, MouseDown,
// MouseUp, MouseMove, BeforeDoubleClick, RunTool, Cancel and UpdateUndo.
inline constexpr LONG kToolEventMask = 0x30043C7F;
// The highlight of the first figure: light magenta.
inline constexpr LONG kHighlightColour = 16711935;
// The tools of the table, in the host's tool index order.
inline constexpr int kToolCount = 3;

// The state every PlaneFigure of the module shares.
ToolState& ModuleToolState();

class CPlaneFigure : public CComObjectRootEx<CComSingleThreadModel>,
                     public CComCoClass<CPlaneFigure, &CLSID_PlaneFigure>,
                     public IDispatchImpl<_PlaneFigure, &IID__PlaneFigure, &LIBID_Area> {
public:
    DECLARE_REGISTRY_RESOURCEID(200)
    DECLARE_NOT_AGGREGATABLE(CPlaneFigure)

    BEGIN_COM_MAP(CPlaneFigure)
    COM_INTERFACE_ENTRY(_PlaneFigure)
    COM_INTERFACE_ENTRY2(IDispatch, _PlaneFigure)
    END_COM_MAP()

    CPlaneFigure() = default;
    ~CPlaneFigure();

    STDMETHODIMP get_nClick(SHORT* pVal) override;
    STDMETHODIMP put_nClick(SHORT value) override;
    STDMETHODIMP GetPicture(VARIANT* LargeImage, VARIANT* MonoImage, IDispatch** ppPicture) override;
    STDMETHODIMP GetLMPicture(IDispatch** ppPicture) override;
    STDMETHODIMP get_Description(BSTR* pVal) override;
    STDMETHODIMP Initialize(VARIANT* Tool, VARIANT_BOOL* pbOk) override;
    STDMETHODIMP UpdateToolStatus(VARIANT* Tool, VARIANT* Enabled, VARIANT* Checked, VARIANT_BOOL* pbOk) override;
    STDMETHODIMP Run(VARIANT* Tool, VARIANT_BOOL* pbOk) override;
    STDMETHODIMP GetToolInfo(VARIANT* CommandNames, VARIANT* MenuCaptions, VARIANT* StatusPrompts,
                             VARIANT* ToolTips, VARIANT* Enabled, VARIANT* WantsUpdates, LONG* pCount) override;
    STDMETHODIMP RunTool(VARIANT* WhichTool, VARIANT* pResult) override;
    STDMETHODIMP BeforeExit(VARIANT* WhichApplication, VARIANT* Cancel, VARIANT* pResult) override;
    STDMETHODIMP DrawingNew(VARIANT* WhichDrawing, VARIANT* pResult) override;
    STDMETHODIMP DrawingOpen(VARIANT* WhichDrawing, VARIANT* pResult) override;
    STDMETHODIMP DrawingActivate(VARIANT* WhichDrawing, VARIANT* pResult) override;
    STDMETHODIMP DrawingDeactivate(VARIANT* WhichDrawing, VARIANT* pResult) override;
    STDMETHODIMP DrawingBeforeClose(VARIANT* WhichDrawing, VARIANT* Cancel, VARIANT* pResult) override;
    STDMETHODIMP DrawingBeforeSave(VARIANT* WhichDrawing, VARIANT* SaveAs, VARIANT* Cancel, VARIANT* pResult) override;
    STDMETHODIMP MouseDown(VARIANT* WhichDrawing, VARIANT* WhichView, VARIANT* WhichWindow, VARIANT* Button,
                           VARIANT* Shift, VARIANT* x, VARIANT* y, VARIANT* Cancel, VARIANT* pResult) override;
    STDMETHODIMP Cancel(VARIANT* DoItPlease, VARIANT* CanCancel, VARIANT* pResult) override;
    STDMETHODIMP UpdateUndo(VARIANT* AllowsUndo, VARIANT* pResult) override;
    STDMETHODIMP DoLMCommand(VARIANT* cmdInd, VARIANT* pResult) override;
    STDMETHODIMP BeforeDoubleClick(VARIANT* WhichDrawing, VARIANT* WhichView, VARIANT* WhichWindow, VARIANT* Sel,
                                   VARIANT* Cancel, VARIANT* pResult) override;
    STDMETHODIMP MouseUp(VARIANT* WhichDrawing, VARIANT* WhichView, VARIANT* WhichWindow, VARIANT* Button,
                         VARIANT* Shift, VARIANT* x, VARIANT* y, VARIANT* Cancel, VARIANT* pResult) override;

private:
    // The prompt line (empty clears it) and the local menu, through the host's service.
    void Prompt(const std::u16string& text);
    void ShowLocalMenu(bool show);
    void Disconnect();
    // The first graphic's colours as they were before the pick, the second unselected; failures skipped.
    void RestoreGraphics();
    // The snap modes back as the run found them, once per run.
    void RestoreSnapOnce();
    // Ends the run's hold on the host: the graphics and the snap modes restored, the references gone.
    void EndRun();
    // The abandon sequence of the drawing and tool events, which answer an empty result.
    HRESULT Abandon(VARIANT* result);
    IHostToolEvents* Service() const;

    PlaneFigureState m_figure;
    bool m_snapForced = false; // the snap modes are forced and not yet restored
};

} // namespace regionbool
