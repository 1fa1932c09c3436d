// The host's own drawing file on disk (drawingfileio.cpp), the road GraphicFileOpenEx and
// GraphicFileSaveEx take for it before the translators.
#pragma once

#include "records.h"

#include <string>

namespace hostdb {

// Reads the file into the drawing, then sends code 9 (once per drawing) and code 23 with the file's
// root storage. False with the reason (naming the file) in `why`.
bool OpenOwnDrawingFile(DrawingStruct* drawing, const std::string& path, std::string& why);
// Writes the drawing to the file through a temporary file beside it, sending code 21 with the new
// file's root storage before it is committed. False with the reason in `why`; the file at `path` is
// then as it was.
// With `selectionOf`, only that root's selected graphics are written (HostWriteDrawingContents).
bool SaveOwnDrawingFile(DrawingStruct* drawing, const std::string& path, std::string& why,
                        GraphicStruct* selectionOf = nullptr);

} // namespace hostdb
