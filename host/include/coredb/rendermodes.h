// The render engines of the application (table 30) with their modes and the quality levels that
// allow them, and the camera's values beside its position: the centred flag and the render modes.
#pragma once

#include "coredb.h"

// The application's render engines (AppGetTableEx): entries named for the engines, ids 1 to 3.
enum { APP_TABLE_RENDERENGINES = 30 };
// Quality levels of RenderQualityIsModeEnable (any combination).
enum : LONG {
    RENDER_QUALITY_DRAFT = 256,
    RENDER_QUALITY_PREVIEW = 512,
    RENDER_QUALITY_PRODUCTION = 1024,
    RENDER_QUALITY_PHOTO = 2048,
};

// A camera's render modes: the wireframe and hidden-line engines and modes as they are, and the
// draft and quality engines and modes packed into two words (draft in the low byte, quality in the
// high byte).
struct CameraRenderModes {
    LONG wireframeEngine = 0;
    LONG wireframeMode = 0;
    LONG hiddenLineEngine = 0;
    LONG hiddenLineMode = 0;
    WORD engines = 0;
    WORD modes = 0;
};

extern "C" {

// Whether the engine (an entry of table 30) has the mode (0 to 19).
GX_API BOOL RenderSupportMode(LONG engine, LONG mode);
// Whether a mode may be chosen at one of the quality levels of `quality` (RENDER_QUALITY_...).
GX_API BOOL RenderQualityIsModeEnable(LONG mode, LONG quality);
// The name of an engine's mode into buf (text-buffer convention); 0 and "" for a mode the engine
// does not have.
GX_API int GetRenderModeNameFromID(LONG engine, LONG mode, char* buf, int size);

// The camera's up vector.
GX_API double CameraGetUpX(const CameraStruct* camera);
GX_API double CameraGetUpY(const CameraStruct* camera);
GX_API double CameraGetUpZ(const CameraStruct* camera);
// Whether the camera turns about its target (1, a new camera's) or about its position.
GX_API int CameraIsCentered(const CameraStruct* camera);
GX_API void CameraSetCentered(CameraStruct* camera, int centered);
// The render modes (zeros for a null camera).
GX_API void CameraGetRenderModes(const CameraStruct* camera, CameraRenderModes* modes);
GX_API void CameraSetRenderModes(CameraStruct* camera, const CameraRenderModes* modes);

} // extern "C"
