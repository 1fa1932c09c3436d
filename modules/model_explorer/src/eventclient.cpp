// The event sink's dispatch table: member ids are the positions 1 to 29, names resolve without regard
// to case, and the three mouse events answer Cancel FALSE unless a derived class decides.
#include "eventclient.h"

#include "hosthelpers.h"

// {6A481301-E531-11CF-A115-00A024158DAF}
const IID IID_IAppEvents = {0x6A481301, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};

// Automation has to be enabled before Connect asks for the object's dispatch interface. The
// interface map at the end answers IID_IAppEvents with that same interface, so the events arrive
// through the dispatch map.
CEventClient::CEventClient() {
    EnableAutomation();
    EnableConnections();
}

// Ends the connection before the object goes, since the host would otherwise hold a sink that no
// longer exists.
CEventClient::~CEventClient() {
    Disconnect();
}

// Clears the id first, so after a failed attempt Disconnect has nothing to do. Call Disconnect
// before connecting again, because the id of an open connection would be lost here. The
// application pointer only shows that the host can be reached and is released again;
// GetIDispatch(FALSE) adds no reference to the sink.
void CEventClient::Connect() {
    m_connectionId = 0;
    IDispatch* application = GetHostApplication();
    if (!application) return;
    ConnectAppEvents(GetIDispatch(FALSE), -1, &m_connectionId);
    application->Release();
}

// Does nothing when there is no connection, so it may be called more than once. If the host cannot
// be reached the id is kept, and a later call can try again.
void CEventClient::Disconnect() {
    if (!m_connectionId) return;
    IDispatch* application = GetHostApplication();
    if (!application) return;
    DisconnectAppEvents(&m_connectionId);
    application->Release();
}

// The handlers with empty bodies ignore their event. Those with BOOL pointers do not write through
// them, so the host's own initial value stands.
void CEventClient::OnBeforeExit(IDispatch*, BOOL*) {}
void CEventClient::OnDrawingNew(IDispatch*) {}
void CEventClient::OnDrawingAfterSave(IDispatch*) {}
void CEventClient::OnDrawingOpen(IDispatch*) {}
void CEventClient::OnDrawingActivate(IDispatch*) {}
void CEventClient::OnDrawingDeactivate(IDispatch*) {}
void CEventClient::OnDrawingBeforeClose(IDispatch*, BOOL*) {}
void CEventClient::OnDrawingBeforeSave(IDispatch*, BOOL*, BOOL*) {}
void CEventClient::OnWindowResize(IDispatch*, IDispatch*, IDispatch*) {}
void CEventClient::OnWindowActivate(IDispatch*, IDispatch*, IDispatch*) {}
void CEventClient::OnWindowDeactivate(IDispatch*, IDispatch*, IDispatch*) {}
// Writes FALSE so that the host reads a definite answer even if it passed an unset variable. The
// pointer may be null, and an override should test it as well.
void CEventClient::OnMouseDown(IDispatch*, IDispatch*, IDispatch*, short, LONG, LONG, LONG, BOOL* cancel) {
    if (cancel) *cancel = FALSE;
}
void CEventClient::OnMouseUp(IDispatch*, IDispatch*, IDispatch*, short, LONG, LONG, LONG, BOOL* cancel) {
    if (cancel) *cancel = FALSE;
}
// Takes one argument fewer than the other two mouse events, as it has no short; its entry in the
// dispatch map therefore has no VTS_I2.
void CEventClient::OnMouseMove(IDispatch*, IDispatch*, IDispatch*, LONG, LONG, LONG, BOOL* cancel) {
    if (cancel) *cancel = FALSE;
}
void CEventClient::OnBeforeDoubleClick(IDispatch*, IDispatch*, IDispatch*, IDispatch*, BOOL*) {}
void CEventClient::OnBeforeRightClick(IDispatch*, IDispatch*, IDispatch*, IDispatch*, BOOL*) {}
void CEventClient::OnSelectionChange(IDispatch*, IDispatch*, IDispatch*, IDispatch*) {}
void CEventClient::OnCommandBarControlHit(IDispatch*, BOOL*) {}
void CEventClient::OnCommandBarControlStatus(IDispatch*) {}
void CEventClient::OnRunTool(IDispatch*) {}
void CEventClient::OnPointSnapped(IDispatch*, IDispatch*, LONG, LONG, IDispatch*, IDispatch*) {}
void CEventClient::OnPointPick(IDispatch*, IDispatch*, IDispatch*, BOOL) {}
void CEventClient::OnRectanglePick(IDispatch*, IDispatch*, IDispatch*, BOOL) {}
void CEventClient::OnPolygonPick(IDispatch*, IDispatch*, IDispatch*, BOOL) {}
void CEventClient::OnViewBeforeRedraw(IDispatch*, IDispatch*) {}
void CEventClient::OnViewAfterRedraw(IDispatch*, IDispatch*) {}
void CEventClient::OnVirtualIntersectionPick(IDispatch*, IDispatch*, IDispatch*, BOOL) {}
void CEventClient::OnCommandBarControlDone(IDispatch*) {}
void CEventClient::OnDrop(IDispatch*, IDispatch*, IDispatch*, IDispatch*) {}

// The VTS constants are string literals, so writing them side by side joins them into one
// parameter list. This one stands for the three leading IDispatch pointers that the window, mouse,
// selection and drop events share.
#define VTS_DVW VTS_DISPATCH VTS_DISPATCH VTS_DISPATCH
// The four pick events share this list: three IDispatch pointers and a BOOL passed by value.
#define VTS_PICK VTS_DISPATCH VTS_DISPATCH VTS_DISPATCH VTS_BOOL

// The entries give no ids, so an event's id is its place in this list: BeforeExit is 1, MouseDown
// 12 and Drop 29. Inserting, removing or moving an entry renumbers those after it, and the host's
// events would reach the wrong handlers. Each parameter list must match its handler's signature in
// number, order and type, because arguments are passed by this list and the compiler does not
// compare the two.
BEGIN_DISPATCH_MAP(CEventClient, CCmdTarget)
DISP_FUNCTION(CEventClient, "BeforeExit", &CEventClient::OnBeforeExit, VT_EMPTY, VTS_DISPATCH VTS_PBOOL)
DISP_FUNCTION(CEventClient, "DrawingNew", &CEventClient::OnDrawingNew, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "DrawingAfterSave", &CEventClient::OnDrawingAfterSave, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "DrawingOpen", &CEventClient::OnDrawingOpen, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "DrawingActivate", &CEventClient::OnDrawingActivate, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "DrawingDeactivate", &CEventClient::OnDrawingDeactivate, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "DrawingBeforeClose", &CEventClient::OnDrawingBeforeClose, VT_EMPTY, VTS_DISPATCH VTS_PBOOL)
DISP_FUNCTION(CEventClient, "DrawingBeforeSave", &CEventClient::OnDrawingBeforeSave, VT_EMPTY,
              VTS_DISPATCH VTS_PBOOL VTS_PBOOL)
DISP_FUNCTION(CEventClient, "WindowResize", &CEventClient::OnWindowResize, VT_EMPTY, VTS_DVW)
DISP_FUNCTION(CEventClient, "WindowActivate", &CEventClient::OnWindowActivate, VT_EMPTY, VTS_DVW)
DISP_FUNCTION(CEventClient, "WindowDeactivate", &CEventClient::OnWindowDeactivate, VT_EMPTY, VTS_DVW)
DISP_FUNCTION(CEventClient, "MouseDown", &CEventClient::OnMouseDown, VT_EMPTY,
              VTS_DVW VTS_I2 VTS_I4 VTS_I4 VTS_I4 VTS_PBOOL)
DISP_FUNCTION(CEventClient, "MouseUp", &CEventClient::OnMouseUp, VT_EMPTY, VTS_DVW VTS_I2 VTS_I4 VTS_I4 VTS_I4 VTS_PBOOL)
DISP_FUNCTION(CEventClient, "MouseMove", &CEventClient::OnMouseMove, VT_EMPTY, VTS_DVW VTS_I4 VTS_I4 VTS_I4 VTS_PBOOL)
DISP_FUNCTION(CEventClient, "BeforeDoubleClick", &CEventClient::OnBeforeDoubleClick, VT_EMPTY,
              VTS_DVW VTS_DISPATCH VTS_PBOOL)
DISP_FUNCTION(CEventClient, "BeforeRightClick", &CEventClient::OnBeforeRightClick, VT_EMPTY,
              VTS_DVW VTS_DISPATCH VTS_PBOOL)
DISP_FUNCTION(CEventClient, "SelectionChange", &CEventClient::OnSelectionChange, VT_EMPTY, VTS_DVW VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "CommandBarControlHit", &CEventClient::OnCommandBarControlHit, VT_EMPTY,
              VTS_DISPATCH VTS_PBOOL)
DISP_FUNCTION(CEventClient, "CommandBarControlStatus", &CEventClient::OnCommandBarControlStatus, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "RunTool", &CEventClient::OnRunTool, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "PointSnapped", &CEventClient::OnPointSnapped, VT_EMPTY,
              VTS_DISPATCH VTS_DISPATCH VTS_I4 VTS_I4 VTS_DISPATCH VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "PointPick", &CEventClient::OnPointPick, VT_EMPTY, VTS_PICK)
DISP_FUNCTION(CEventClient, "RectanglePick", &CEventClient::OnRectanglePick, VT_EMPTY, VTS_PICK)
DISP_FUNCTION(CEventClient, "PolygonPick", &CEventClient::OnPolygonPick, VT_EMPTY, VTS_PICK)
DISP_FUNCTION(CEventClient, "ViewBeforeRedraw", &CEventClient::OnViewBeforeRedraw, VT_EMPTY, VTS_DISPATCH VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "ViewAfterRedraw", &CEventClient::OnViewAfterRedraw, VT_EMPTY, VTS_DISPATCH VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "VirtualIntersectionPick", &CEventClient::OnVirtualIntersectionPick, VT_EMPTY, VTS_PICK)
DISP_FUNCTION(CEventClient, "CommandBarControlDone", &CEventClient::OnCommandBarControlDone, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CEventClient, "Drop", &CEventClient::OnDrop, VT_EMPTY, VTS_DVW VTS_DISPATCH)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CEventClient, CCmdTarget)
{&IID_IAppEvents, [](CCmdTarget* t) -> void* { return t->GetIDispatch(FALSE); }},
END_INTERFACE_MAP()
