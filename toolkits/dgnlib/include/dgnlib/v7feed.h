// The DGN library's V7 reader: V7 design files read with the system's own V7 element classes (the
// dgnv7 library) and mapped to the library's interfaces. This is the one place where a stand-in
// stands on system code; it depends on dgnv7 only, and no module calls it (modules open V7 files
// through IDPFile7::CreateFromFile, which comes here for a path no registered design holds).
#pragma once

#include "dgnlib/design.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Dgn8 {

// The design held by the V7 file at `path`: a missing file gives 2, a file the V7 classes refuse (not
// a design file, cut inside an element, nested too deep) 13, a file larger than the memory the system
// gives 8; `design` is set only on success.
DGN_API Error ReadV7Design(const std::string& path, std::shared_ptr<Design>& design);
// The design of the V7 file at `path`, as ReadV7Design answers it, except that when no element of
// the file names another and it holds no shared-cell definition, model 0's list 0 is read from the
// file as it is walked (IsReadAsWalked): the tables at once, the elements a piece at a time, those
// the walk passed leaving the list, the file's bytes given back as they are read.
DGN_API Error OpenV7Design(const std::string& path, std::shared_ptr<Design>& design);
// The same from `size` bytes in memory.
DGN_API Error ReadV7Design(const void* data, size_t size, std::shared_ptr<Design>& design);

} // namespace Dgn8
