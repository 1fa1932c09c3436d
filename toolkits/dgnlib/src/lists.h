// Shared inside the library: element lists over elements another object holds.
#pragma once

#include "dgnlib/design.h"

#include <vector>

namespace Dgn8 {

// A walk over `elements`, which `holder` owns; the list keeps the holder referenced while it lives.
IDPElementList* MakeElementList(IDPUnknown* holder, const std::vector<Ref<IDPElement>>& elements);

// A walk over the view groups `groups`, which `holder` owns (kept referenced while the walk lives).
IDPViewGroupCollection* MakeViewGroupCollection(IDPUnknown* holder,
                                                const std::vector<ViewGroupEntry>& groups);

} // namespace Dgn8
