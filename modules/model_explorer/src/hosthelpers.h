// The active viewport and its camera, the requests to the host's main window, the focus return,
// the cursor's tracking, and the host's automation objects (the Application and its active Drawing)
// with the current layer read and written through them.
#pragma once

#include <coredb.h>

#include <afxcoll.h>
#include <oaidl.h>
#include <windows.h>

// ---- views --------------------------------------------------------------------------------------
// The cached active viewport: filled on first use from the application's active drawing, replaced
// when a window is activated, dropped when its drawing closes.
ViewportStruct* GetActiveViewport();
void SetActiveViewport(ViewportStruct* viewport);
void DropActiveViewport(DrawingStruct* closing);
// Zooms the active viewport to the graphics of the array that lie in its space (nothing for an
// empty array or an empty model space).
void ZoomToGraphics(DrawingStruct* drawing, const CPtrArray& graphics);
void ZoomToGraphic(DrawingStruct* drawing, GraphicStruct* graphic);
// Places the active viewport's camera along a matrix: position M(0, 0, 1), target M(0, 0, 0), up
// M(0, 1, 1) - M(0, 0, 1).
void ViewAlongMatrix(int flag, const MatrixStruct* matrix);
void ViewAlongGraphic(int flag, GraphicStruct* graphic);
void RedrawActiveViewport();
// Refresh on every View of the active Drawing (through automation).
void RefreshAllViews();

// ---- the host's main window ---------------------------------------------------------------------
HWND GetHostMainWindow();
// Message 4519 with a new work-plane request (freed here when there is no main window).
void SendWorkPlaneMatrix(INT32 value, const MatrixStruct* matrix, int flag);
void SendWorkPlaneFromGraphic(INT32 value, GraphicStruct* graphic);
// WM_COMMAND 50000 with the request (0, 0, 11, main window).
void SendViewRefreshCommand();
void RestoreDrawingFocus(BOOL post);
// Bit 0 set and timer 10 (50 ms) started while the point (null: the cursor) lies in the window's
// client area, else bit 0 cleared and the timer killed; answers the new state.
int TrackCursorInWindow(int state, HWND window, const POINT* point);

// ---- the host's automation objects --------------------------------------------------------------
// Each answers a new reference (the caller releases it) or null.
IDispatch* GetHostApplication();
IDispatch* GetActiveDrawingObject();
BOOL RefreshHostSelection(int value);
HRESULT ConnectAppEvents(IDispatch* sink, LONG mask, LONG* cookie);
HRESULT DisconnectAppEvents(LONG* cookie);
// The current layer: asked from the selection, the one layer its graphics lie on ("" when several),
// else (or with nothing selected) the drawing property "$CLayer".
CString GetCurrentLayerName(BOOL fromSelection);
BOOL SetCurrentLayerName(LPCSTR name);
typedef BOOL (*SelectedGraphicCallback)(IDispatch* drawing, IDispatch* item, IDispatch* graphic, LPCSTR text,
                                        CStringArray* array, DWORD flag);
// Calls the callback for each graphic of the active Drawing's Selection; answers how many.
int ForEachSelectedGraphic(SelectedGraphicCallback callback, LPCSTR text, CStringArray* array, DWORD flag);
// The distinct texts of a property over the selected graphics.
int CollectSelectionProperty(LPCSTR property, CStringArray& values, DWORD flag);
