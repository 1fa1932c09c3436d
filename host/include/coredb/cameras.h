// Camera moves and frames. A camera looks from its position to its point of interest: its Z vector
// is the unit direction of view (position towards the point), its Y vector the unit up vector and its
// X vector the unit right vector (Z x Y). Angles are radians in the rotation sense of geometry.h;
// turns and rotations keep the distance between position and point of interest.
#pragma once

#include "coredb/geometry.h"

struct CameraStruct;
struct ViewportStruct;
struct IWrapperNotifySink;

extern "C" {

// The camera's frame as new vertices (null for a null camera).
GX_API VertexStruct* CameraGetXVector(const CameraStruct* camera);
GX_API VertexStruct* CameraGetZVector(const CameraStruct* camera);
// The vector from the position to the point of interest, not normalised (0 for a null camera).
GX_API double CameraGetDirectionX(const CameraStruct* camera);
GX_API double CameraGetDirectionY(const CameraStruct* camera);
GX_API double CameraGetDirectionZ(const CameraStruct* camera);
// Makes the camera perspective (with the angle it had before it was made parallel, else a quarter
// turn's half, 45 degrees) or parallel (angle 0).
GX_API void CameraSetPerspective(CameraStruct* camera, int perspective);
// Applies a transform to the camera: its position and point of interest as points, its up vector as
// a direction (made perpendicular to the view again). A null matrix changes nothing.
GX_API void CameraRotate(CameraStruct* camera, const MatrixStruct* matrix);
// Turns the camera about the line through its position along its X (tilt) or Y (pan) vector.
GX_API void CameraTurnOverXCentered(CameraStruct* camera, double angle);
GX_API void CameraTurnOverYCentered(CameraStruct* camera, double angle);
// Moves position and point of interest along the X, Y or Z vector by the distance.
GX_API void CameraMoveX(CameraStruct* camera, double distance);
GX_API void CameraMoveY(CameraStruct* camera, double distance);
GX_API void CameraMoveZ(CameraStruct* camera, double distance);
// The automation object of a camera (one sink, no reference); a copy of a camera starts without one.
GX_API void CameraSetWrapper(CameraStruct* camera, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* CameraGetWrapper(const CameraStruct* camera);
// The distance from the viewport camera's position to its point of interest; 0 without a camera.
GX_API double ViewportGetFocus(ViewportStruct* viewport);
// The rotation about `centre` that turns the direction centre->from into centre->to (a half turn
// about an axis perpendicular to it when they are opposite); null when either direction has no length.
GX_API MatrixStruct* MatrixRotateVector1ToVector2(const VertexStruct* centre, const VertexStruct* from,
                                                  const VertexStruct* to);

} // extern "C"

// ---- turns for view navigation --------------------------------------------------------------------
extern "C" {

// Turns the camera about its line of sight (through the position) so that the picture turns by
// `angle` counter-clockwise on the screen: the up vector turns clockwise as the viewer sees it.
GX_API void CameraTurnOverZ(CameraStruct* camera, double angle);
// Turns the camera about the line through its target along its X (tilt) or Y (pan) vector: the
// camera orbits the target, which stays where it is.
GX_API void CameraTurnOverXNotCentered(CameraStruct* camera, double angle);
GX_API void CameraTurnOverYNotCentered(CameraStruct* camera, double angle);
// Whether the wireframe under a rendered view is drawn in perspective (stored; 0 for a new camera).
GX_API void CameraSetWireFramePerspective(CameraStruct* camera, int on);
GX_API int CameraGetWireFramePerspective(const CameraStruct* camera);

} // extern "C"
