// The palette's sink for the application events of the automation object model: a dispatch table of
// the 29 events, each calling a virtual handler that does nothing here, and the connection to the
// host's Application object.
#pragma once

#include <afxdisp.h>
#include <oaidl.h>

// The event interface of the automation type library; the sink answers it with its own IDispatch.
extern const IID IID_IAppEvents;

class CEventClient : public CCmdTarget {
public:
    CEventClient();
    ~CEventClient() override;

    // Registers the sink with the host's Application object (every event); silent without one.
    virtual void Connect();
    // Withdraws the registration when there is one; a failure keeps the connection id.
    virtual void Disconnect();

    // The handlers, in the order of the dispatch table (member ids 1 to 29).
    virtual void OnBeforeExit(IDispatch* application, BOOL* cancel);
    virtual void OnDrawingNew(IDispatch* drawing);
    virtual void OnDrawingAfterSave(IDispatch* drawing);
    virtual void OnDrawingOpen(IDispatch* drawing);
    virtual void OnDrawingActivate(IDispatch* drawing);
    virtual void OnDrawingDeactivate(IDispatch* drawing);
    virtual void OnDrawingBeforeClose(IDispatch* drawing, BOOL* cancel);
    virtual void OnDrawingBeforeSave(IDispatch* drawing, BOOL* saveAs, BOOL* cancel);
    virtual void OnWindowResize(IDispatch* drawing, IDispatch* view, IDispatch* window);
    virtual void OnWindowActivate(IDispatch* drawing, IDispatch* view, IDispatch* window);
    virtual void OnWindowDeactivate(IDispatch* drawing, IDispatch* view, IDispatch* window);
    virtual void OnMouseDown(IDispatch* drawing, IDispatch* view, IDispatch* window, short button, LONG shift, LONG x,
                             LONG y, BOOL* cancel);
    virtual void OnMouseUp(IDispatch* drawing, IDispatch* view, IDispatch* window, short button, LONG shift, LONG x,
                           LONG y, BOOL* cancel);
    virtual void OnMouseMove(IDispatch* drawing, IDispatch* view, IDispatch* window, LONG shift, LONG x, LONG y,
                             BOOL* cancel);
    virtual void OnBeforeDoubleClick(IDispatch* drawing, IDispatch* view, IDispatch* window, IDispatch* selection,
                                     BOOL* cancel);
    virtual void OnBeforeRightClick(IDispatch* drawing, IDispatch* view, IDispatch* window, IDispatch* selection,
                                    BOOL* cancel);
    virtual void OnSelectionChange(IDispatch* drawing, IDispatch* view, IDispatch* window, IDispatch* selection);
    virtual void OnCommandBarControlHit(IDispatch* control, BOOL* cancel);
    virtual void OnCommandBarControlStatus(IDispatch* control);
    virtual void OnRunTool(IDispatch* tool);
    virtual void OnPointSnapped(IDispatch* drawing, IDispatch* view, LONG x, LONG y, IDispatch* rawPoint,
                                IDispatch* snappedPoint);
    virtual void OnPointPick(IDispatch* drawing, IDispatch* view, IDispatch* pickResult, BOOL pickWasCanceled);
    virtual void OnRectanglePick(IDispatch* drawing, IDispatch* view, IDispatch* pickResult, BOOL pickWasCanceled);
    virtual void OnPolygonPick(IDispatch* drawing, IDispatch* view, IDispatch* pickResult, BOOL pickWasCanceled);
    virtual void OnViewBeforeRedraw(IDispatch* drawing, IDispatch* view);
    virtual void OnViewAfterRedraw(IDispatch* drawing, IDispatch* view);
    virtual void OnVirtualIntersectionPick(IDispatch* drawing, IDispatch* view, IDispatch* pickResult,
                                           BOOL pickWasCanceled);
    virtual void OnCommandBarControlDone(IDispatch* control);
    virtual void OnDrop(IDispatch* drawing, IDispatch* view, IDispatch* window, IDispatch* selection);

    // The host's connection id, 0 while not connected.
    LONG GetConnectionId() const { return m_connectionId; }

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

protected:
    LONG m_connectionId = 0;
};
