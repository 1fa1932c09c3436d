// The camera record that named views and cameras store, and the names of render modes.
#pragma once

#include <coredb.h>

#include <afxcoll.h>

struct SCameraParams {
    double positionX = 0.0, positionY = 0.0, positionZ = 0.0;
    double targetX = 0.0, targetY = 0.0, targetZ = -1.0;
    double upX = 0.0, upY = 1.0, upZ = 0.0;
    int perspective = 0;
    double angle = 0.0; // degrees
    int centered = 1;
    int wireframeEngine = 0, wireframeMode = 0, hiddenLineEngine = 0, hiddenLineMode = 0;
    int draftEngine = 0, draftMode = 0, qualityEngine = 0, qualityMode = 0; // one byte each in the camera
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0; // the viewport's extents
    int visible = 1;  // cameras only
    int attached = 0; // cameras only

    // Fills the record from a camera (and the extents of a viewport when given); FALSE for null.
    BOOL ReadFromCamera(const CameraStruct* camera, ViewportStruct* viewport);
    // Writes the record into a camera (and the extents into a viewport when given); FALSE for null.
    BOOL ApplyToCamera(CameraStruct* camera, ViewportStruct* viewport) const;
    // Fills the record from a camera graphic of the class "KVCamera": its camera (through the view
    // that looks through it, or a temporary one), flags, angle, render choices, visible and attached.
    BOOL ReadFromCameraGraphic(GraphicStruct* graphic);
    // Writes the record into a camera graphic (its camera without extents, its properties without
    // undo, its render record) and regenerates it.
    BOOL ApplyToCameraGraphic(GraphicStruct* graphic) const;
};

// A camera render record as the palette makes it: zero-filled, then the fields that carry values.
void MakeCameraRenderRecord(BYTE (&record)[2340]);

// "engine mode" for a mode the engine has ("" for engine 0 or a mode it lacks), with the engine's
// name shortened ("OpenGL" to "GL", "LightWorks" to "LW", in any case) and the mode's name left out
// when it equals the engine's.
CString GetRenderModeName(LONG engine, LONG mode);
// The engine and mode (0 to 19) whose name is `name` exactly; an empty name gives (0, 0). FALSE
// when none has it.
BOOL FindRenderMode(LPCSTR name, LONG* engine, LONG* mode);
// Appends the names of every engine's modes that a quality allows (every mode for 0); answers 1 +
// the index of the last added, 0 when none was.
int CollectRenderModeNames(CStringArray& names, LONG quality);
