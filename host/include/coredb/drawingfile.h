// The host's own drawing file, extension ".gxd": a compound file whose stream "Contents" holds the
// drawing in a versioned little-endian form of the host's own. GraphicFileOpenEx and
// GraphicFileSaveEx take such files before asking the translators.
#pragma once

#include "coredb.h"

#include <string>
#include <vector>

// The name of the stream that holds the drawing, and the file's extension.
inline constexpr char kDrawingContentsStream[] = "Contents";
inline constexpr char kDrawingFileExtension[] = ".gxd";

// The drawing as the bytes of "Contents": settings, variables, the layer, layer-set, line-style, UCS
// and named-view tables (views with their viewports and cameras), and the model, paper and list
// trees with their graphics. False, with nothing in `out` and the reason in `why` ("cannot hold a
// text graphic" ...), when the drawing holds something the form cannot hold yet: a text, insert,
// image, solid or viewport graphic, a property style tree, or a property value of an array type.
// With `selectionOf` (one of the drawing's space roots), the trees hold only that root's selected
// graphics with what is below them.
GX_API bool HostWriteDrawingContents(DrawingStruct* drawing, std::vector<BYTE>& out, std::string& why,
                                     GraphicStruct* selectionOf = nullptr);
// Reads "Contents" bytes into a drawing: its tables are replaced by those read, its variables set,
// and the trees read under its roots. Every count and length is checked against the bytes left, so
// damaged or hostile bytes are refused (false, the reason in `why`) without reading outside them;
// the drawing may then hold part of what was read, and the caller disposes of it.
GX_API bool HostReadDrawingContents(DrawingStruct* drawing, const BYTE* data, size_t size, std::string& why);
// Whether a path names the host's own drawing file (its extension, any case).
GX_API bool HostIsOwnDrawingFile(const char* path);
