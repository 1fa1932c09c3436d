// Words for a DGN import that failed: what the file is, or is not, to the V7 element classes, and
// what the DWG toolkit made of it as a drawing under a .dgn name.
#pragma once

#include <afx.h>

// What the V7 element classes make of a file that was to be a design file.
struct DesignRefusal {
    enum Kind {
        None,      // it reads whole
        Empty,     // it holds no byte
        NotDesign, // it does not start with a design-file header
        Damaged,   // it starts as a design file but cannot be read whole (the words say why)
    } kind = None;
    CString words;
};
DesignRefusal RefuseDesign(const char* path);

// The words of an import whose road and fallback both failed: `design` what the V7 classes make of
// the file, `toolkitError` and `line` why the toolkit did not load it as a drawing (0: it loaded, and
// the host's DWG translator answered `result`), `roadResult` the DGN road's own result. Empty when
// nothing more can be said than the code's own text.
CString DescribeReadFailure(const DesignRefusal& design, int toolkitError, long line, int roadResult, int result);
