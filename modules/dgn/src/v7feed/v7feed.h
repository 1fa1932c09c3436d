// The V7 feed: V7 design files read with the module's V7 element classes (dgnv7) and mapped to the
// DGN library's designs. The library opens V7 files on disk through the reader a program installs
// (SetV7FileReader); the translator installs OpenV7Design while it opens one (V7FeedInstalled).
#pragma once

#include "dgnlib/design.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Dgn8 {

// The design held by the V7 file at `path`: a missing file gives 2, a file the V7 classes refuse (not
// a design file, cut inside an element, nested too deep) 13, a file larger than the memory the system
// gives 8; `design` is set only on success.
Error ReadV7Design(const std::string& path, std::shared_ptr<Design>& design);
// The design of the V7 file at `path`, as ReadV7Design answers it, except that when no element of
// the file names another and it holds no shared-cell definition, model 0's list 0 is read from the
// file as it is walked (IsReadAsWalked): the tables at once, the elements a piece at a time, those
// the walk passed leaving the list, the file's bytes given back as they are read.
Error OpenV7Design(const std::string& path, std::shared_ptr<Design>& design);
// The same from `size` bytes in memory.
Error ReadV7Design(const void* data, size_t size, std::shared_ptr<Design>& design);

// Installs OpenV7Design as the DGN library's reader of V7 files while it lives; the reader before it
// comes back when it goes, so that the library keeps no reader of a module that may be unloaded.
class V7FeedInstalled {
public:
    V7FeedInstalled() : m_previous(SetV7FileReader(&OpenV7Design)) {}
    ~V7FeedInstalled() { SetV7FileReader(m_previous); }
    V7FeedInstalled(const V7FeedInstalled&) = delete;
    V7FeedInstalled& operator=(const V7FeedInstalled&) = delete;

private:
    V7FileReader m_previous;
};

} // namespace Dgn8
