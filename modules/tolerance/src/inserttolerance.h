// InsertTolerance: the add-in tool of FramePlacer that places a geometric tolerance (a feature control
// frame, a graphic of the host's regen method "Tolerance.ANSI"). The host creates it by its CLSID and
// calls the tool members by name; Run creates the tolerance, lets the user fill it in on the method's
// automatic page and connects the application's events, through which the outline follows the cursor
// and a click places it (left) or discards it (any other button).
#pragma once

#include "frameplacer.h"
#include "hostdatabase.h"
#include "zemogx.h"

#include <atlbase.h>
#include <atlcom.h>

#include <string>

struct IHostToolEvents;

namespace frameplacer {

// The application events the tool listens to: BeforeExit, DrawingDeactivate, MouseDown, MouseUp,
// MouseMove and RunTool.
inline constexpr LONG kToleranceEventMask = 0x41C11;
// The regen method of the tolerance graphic, and the graphic type it is added with.
inline constexpr const char16_t* kToleranceMethod = u"Tolerance.ANSI";
inline constexpr LONG kToleranceGraphicType = 11;

class CInsertTolerance : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CInsertTolerance, &CLSID_InsertTolerance>,
                         public IDispatchImpl<IInsertTolerance, &IID_IInsertTolerance, &LIBID_FRAMEPLACERLib> {
public:
    DECLARE_REGISTRY_RESOURCEID(300)
    DECLARE_NOT_AGGREGATABLE(CInsertTolerance)

    BEGIN_COM_MAP(CInsertTolerance)
    COM_INTERFACE_ENTRY(IInsertTolerance)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CInsertTolerance() = default;
    ~CInsertTolerance();

    // The add-in tool members.
    STDMETHODIMP get_ClassID(BSTR* pVal) override;
    STDMETHODIMP get_Description(BSTR* pVal) override;
    STDMETHODIMP GetToolInfo(VARIANT* CommandNames, VARIANT* MenuCaptions, VARIANT* StatusPrompts, VARIANT* ToolTips,
                             VARIANT* Enabled, VARIANT* WantsUpdates, LONG* pCount) override;
    STDMETHODIMP CopyBitmap(VARIANT_BOOL LargeButtons, VARIANT_BOOL Monochrome, VARIANT_BOOL* pbOk) override;
    STDMETHODIMP GetPicture(VARIANT_BOOL LargeButtons, VARIANT_BOOL Monochrome, IDispatch** ppPicture) override;
    STDMETHODIMP Run(IDispatch* ThisTool, VARIANT_BOOL* pbOk) override;
    STDMETHODIMP UpdateToolStatus(IDispatch* ThisTool, VARIANT_BOOL* Enabled, VARIANT_BOOL* Checked,
                                  VARIANT_BOOL* pbOk) override;
    STDMETHODIMP Initialize(IDispatch* ThisTool, VARIANT_BOOL* pbOk) override;
    STDMETHODIMP Terminate(IDispatch* ThisTool) override;
    // The application's events.
    STDMETHODIMP MouseDown(IDispatch* WhichDrawing, IDispatch* WhichView, IDispatch* WhichWindow, LONG Button,
                           LONG Shift, LONG X, LONG Y, VARIANT_BOOL* Cancel) override;
    STDMETHODIMP BeforeExit(IDispatch* WhichApplication, VARIANT_BOOL* Cancel) override;
    STDMETHODIMP RunTool(IDispatch* WhichTool) override;
    STDMETHODIMP MouseUp(IDispatch* WhichDrawing, IDispatch* WhichView, IDispatch* WhichWindow, LONG Button,
                         LONG Shift, LONG X, LONG Y, VARIANT_BOOL* Cancel) override;
    STDMETHODIMP MouseMove(IDispatch* WhichDrawing, IDispatch* WhichView, IDispatch* WhichWindow, LONG Shift, LONG X,
                           LONG Y, VARIANT_BOOL* Cancel) override;
    STDMETHODIMP SelectionChange(IDispatch* WhichDrawing, IDispatch* WhichView, IDispatch* WhichWindow,
                                 IDispatch* Sel) override;
    STDMETHODIMP PointSnapped(IDispatch* WhichDrawing, IDispatch* WhichView, LONG X, LONG Y, IDispatch* PointRaw,
                              IDispatch* PointSnapped) override;
    STDMETHODIMP DrawingBeforeClose(IDispatch* WhichDrawing, VARIANT_BOOL* Cancel) override;
    STDMETHODIMP DrawingDeactivate(IDispatch* WhichDrawing) override;

private:
    // Run's steps after the events are connected: the tolerance made, filled in and taken out of the
    // drawing. S_FALSE when the user cancelled the page.
    HRESULT CreateTolerance(RegenMethod* method);
    // The prompt line through the host's service (an empty text clears it).
    HRESULT Prompt(const std::u16string& text);
    // The corner of the tolerance's box that lands on the point where it is placed: its lower left.
    HRESULT PlacedCorner(double& x, double& y);
    // Starts the outline of the tolerance under the cursor in the kept view, its corner there.
    HRESULT BeginDrag(double x, double y);
    // Ends the drag at the screen point and moves the tolerance to it, visible.
    HRESULT FinishDrag(double x, double y);
    // Ends the outline in the kept view without placing anything.
    void AbandonDrag();
    // Ends the tool: the prompt cleared, the events disconnected, every reference released, the
    // running flag cleared. Answers the first failure of the host's calls.
    HRESULT EndTool();
    void ClearState();
    IHostToolEvents* PromptService() const;

    bool m_running = false;
    CComPtr<Tool> m_tool;
    CComPtr<IApplication> m_app;
    CComPtr<IInsertTolerance> m_self;
    CComPtr<IUnknown> m_prompt; // the host's prompt service
    LONG m_connection = 0;      // 0: not connected
    CComPtr<IGraphic> m_tolerance;
    bool m_dragging = false;
    CComVariant m_outline; // VT_ARRAY | VT_R8
    CComPtr<View> m_view;
    HostDatabase m_hostDb;
};

} // namespace frameplacer
