// Camera graphics of the class "KVCamera" and the viewports that look through them. A camera graphic
// keeps its camera as vertices (0 position, 1 target, 2 position + up), its switches and render
// choices as properties from the class's base id, and a render record of kCameraRenderRecordSize bytes
// that requests 100 and 101 copy out and in.
#pragma once

#include "coredb.h"

struct IUnknown;

// Property offsets from the class's base id (RegenMethodGetBaseID).
inline constexpr int kCameraPropAttached = 1; // VT_BOOL
inline constexpr int kCameraPropVisible = 2;  // VT_BOOL: drawn as a small pyramid while set
inline constexpr int kCameraPropFlags = 5;    // VT_UI2: CAMERA_GRAPHIC_PERSPECTIVE | CAMERA_GRAPHIC_CENTRED
inline constexpr int kCameraPropAngle = 6;    // VT_R8: the view angle in radians
inline constexpr int kCameraPropEngines = 7;  // VT_UI2: draft engine in the low byte, quality in the high
inline constexpr int kCameraPropModes = 9;    // VT_UI2: the same for the modes
enum : WORD { CAMERA_GRAPHIC_PERSPECTIVE = 1, CAMERA_GRAPHIC_CENTRED = 2 };
// Flag of the graphic record (GraphicRecFlags): the camera changed since its last regeneration;
// GraphicRegen clears it.
inline constexpr DWORD kCameraGraphicRegenPending = 0x20;

// The render record: little-endian, the fields the class reads at these offsets.
inline constexpr size_t kCameraRenderRecordSize = 2340;
inline constexpr size_t kCameraRecordHiddenLineEngine = 296; // 16 bits
inline constexpr size_t kCameraRecordWireframeEngine = 2328; // 32 bits
inline constexpr size_t kCameraRecordWireframeMode = 2332;   // 32 bits
inline constexpr size_t kCameraRecordHiddenLineMode = 2336;  // 32 bits
// Request 100 copies the graphic's record into data (kCameraRenderRecordSize bytes; a graphic that was
// never given one answers the class's default record), request 101 copies data into the graphic. Both
// answer 1, or 0 without data.
inline constexpr int kRegenRequestCameraRecordGet = 100;
inline constexpr int kRegenRequestCameraRecordSet = 101;

extern "C" {

// The graphic id of the camera graphic a viewport looks through (0: none).
GX_API LONG ViewportGetCameraID(ViewportStruct* viewport);
GX_API void ViewportSetCameraID(ViewportStruct* viewport, LONG id);
// The first viewport of the camera graphic's drawing (the active one first, then the list) that
// looks through it; null when none does.
GX_API ViewportStruct* CameraGraphicGetViewport(GraphicStruct* graphic);
// The viewport's camera takes the graphic's camera, flags, angle and render choices. Non-zero on
// success (a graphic of the class and a viewport with a camera).
GX_API int CameraGraphicUpdateViewport(GraphicStruct* graphic, ViewportStruct* viewport);
// The camera graphic the viewport looks through takes the viewport's camera (its other flag bits
// kept) and is marked for regeneration. Non-zero on success.
GX_API int ViewportUpdateCameraGraphic(ViewportStruct* viewport);
// The host's drawing COM object (IHostDrawing, made on first request) with a reference; null without
// a drawing. Its slot 10 (NewCameraView) opens a new view through a camera graphic and activates it,
// slot 11 (ActivateCameraView) activates the view that looks through it; both are recorded
// (HostDrawingSlotCalls: the slot and the graphic id as flag).
GX_API IUnknown* DrawingGetCustomInterface(DrawingStruct* drawing);

} // extern "C"

