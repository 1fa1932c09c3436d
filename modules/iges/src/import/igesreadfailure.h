// Words for an IGES file the library did not read, which the read entry keeps for EXPLAIN of its
// failure code.
#pragma once

#include "igeslib/igeslib.h"

#include <afx.h>

// What failed and where (a line, a directory entry, the nesting limit); empty when nothing more can
// be said than the code's own text.
CString DescribeIgesReadProblem(const IgesLib::SIgesReadProblem& problem);
