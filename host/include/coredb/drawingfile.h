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

// The drawing as the bytes of "Contents": settings, variables, the layer, layer-set, line-style,
// brush-style, text-style, UCS and named-view tables (views with their viewports and cameras), the
// property trees, the blocks (external references among them), the model, paper and list trees, the
// print spaces, the macro and property-style tables, and the drawing's other records (blueprint
// styles, page setup, active view, default values). Graphics of every kind come with their data:
// texts, inserts, images, solids (their bodies as the modeller's own text), viewport graphics, style
// trees and property values, arrays among them. False, with nothing in `out` and the reason in `why`
// ("cannot hold a property value of type 0xd" ...), when the drawing holds something the form cannot
// hold: a value of an object type (or arrays of them, or arrays nested deeper than 8), a graphic of a
// class the application has not registered, a solid whose body the modeller cannot write back, or table
// data that is no block of the host. With `selectionOf` (one of the drawing's space roots), the trees
// hold only that root's selected graphics with what is below them.
GX_API bool HostWriteDrawingContents(DrawingStruct* drawing, std::vector<BYTE>& out, std::string& why,
                                     GraphicStruct* selectionOf = nullptr);
// Reads "Contents" bytes into a drawing: its tables are replaced by those read, its variables set,
// and the trees read under its roots. Every count and length is checked against the bytes left, so
// damaged or hostile bytes are refused (false, the reason in `why`) without reading outside them;
// the drawing may then hold part of what was read, and the caller disposes of it. Contents written
// before the form held texts and the rest (version 1) read too.
GX_API bool HostReadDrawingContents(DrawingStruct* drawing, const BYTE* data, size_t size, std::string& why);
// Whether a path names the host's own drawing file (its extension, any case).
GX_API bool HostIsOwnDrawingFile(const char* path);
