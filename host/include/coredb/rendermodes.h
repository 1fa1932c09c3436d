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

// A camera's render types (engines) and modes by name: draft and quality are the two halves of the
// packed words of CameraRenderModes, hidden line its own pair. A type of 0 means none chosen.
struct CameraRenderTypes {
    LONG draftType = 0;
    LONG draftMode = 0;
    LONG hiddenLineType = 0;
    LONG hiddenLineMode = 0;
    LONG qualityType = 0;
    LONG qualityMode = 0;
};

extern "C" {

// The named render types (zeros for a null camera); the setter keeps the wireframe pair. Types and
// modes are kept to one byte each where the camera packs them.
GX_API void CameraGetRenderTypes(const CameraStruct* camera, CameraRenderTypes* types);
GX_API void CameraSetRenderTypes(CameraStruct* camera, const CameraRenderTypes* types);

} // extern "C"
