// Edit content over the host's edit stack.
#include "gxec.h"

#include "dbapiex.h"

namespace gxauto {
namespace {

const GUID& kSource = CLSID_XDrawing;
const char* const kFile = "gxec";

// Takes the line as a parameter so that the report names the check that failed, not this helper.
HRESULT InvalidArg(int line) {
    return Err_Report_InvalidArg(kSource, line, kFile);
}

} // namespace

// Confirms through the block's own Drawing that its host handle is the given drawing, since a
// table entry ID means something only within its drawing. Only then is the ID turned into a table
// entry for the host.
HRESULT EditContentStartBlock(DrawingStruct* drawing, Block* block) {
    if (!drawing || !block) return InvalidArg(__LINE__);
    IDrawing* owner = nullptr;
    HRESULT hr = block->get_Drawing(&owner);
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    // A block that succeeds but names no Drawing counts as E_FAIL, and the reference is released
    // before either failure returns.
    hr = owner ? owner->get__Handle(&handle) : E_FAIL;
    if (owner) owner->Release();
    if (FAILED(hr)) return hr;
    if (I4ToHostHandle(handle) != drawing) return InvalidArg(__LINE__); // a block of another drawing
    LONG entry = 0;
    hr = block->get__TableEntryID(&entry);
    if (FAILED(hr)) return hr;
    return kvDrawingECAddBlock(drawing, TableEntry(entry), nullptr) ? S_OK
                                                                     : Err_Report_DbapiFail(kSource, __LINE__, kFile);
}

// The graphic's root decides the case. Under the current root it is edited as a group, and under a
// part's root as a part. Any other root is an invalid argument.
HRESULT EditContentStartGroup(DrawingStruct* drawing, IGraphic* graphic) {
    if (!drawing || !graphic) return InvalidArg(__LINE__);
    LONG handle = 0;
    const HRESULT hr = graphic->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    auto* host = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    if (!host || GraphicGetDrawing(host) != drawing) return InvalidArg(__LINE__);
    GraphicStruct* root = FindRootGraphic(host);
    // Must come before the comparison below, which reads the drawing's recorded current root.
    DrawingUpdateCurrentRoot(drawing);
    if (root == DrawingRecCurrentRoot(drawing))
        return kvDrawingECAddGroup(drawing, host, nullptr) ? S_OK : Err_Report_DbapiFail(kSource, __LINE__, kFile);
    if (IsGraphicInDrawing(drawing, root)) return InvalidArg(__LINE__); // another space
    if (IsPartRoot(drawing, root)) {
        // A part can be edited only while the current root is the model root, so a call from
        // another space is refused.
        if (DrawingRecCurrentRoot(drawing) != DrawingGetModelRoot(drawing)) return InvalidArg(__LINE__);
        return AddPartEditContent(drawing, host) ? S_OK : Err_Report_DbapiFail(kSource, __LINE__, kFile);
    }
    return InvalidArg(__LINE__);
}

// The first question answered yes decides: block, then group, then external group. A null drawing
// is reported as a deleted object, whereas the two start functions call it an invalid argument.
HRESULT EditContentGetMode(DrawingStruct* drawing, int* mode) {
    if (!drawing) return Err_Report_ObjectDeleted(kSource, __LINE__, kFile);
    if (!mode) return InvalidArg(__LINE__);
    if (kvDrawingECIsBlockEdit(drawing, 0))
        *mode = zemoECBlock;
    else if (kvDrawingECIsGroupEdit(drawing, nullptr))
        *mode = zemoECGroup;
    else if (kvDrawingECIsExtGroupEdit(drawing, nullptr))
        *mode = zemoECExt;
    else
        *mode = zemoECNo;
    return S_OK;
}

HRESULT EditContentFinish(DrawingStruct* drawing, int* mode) {
    if (!drawing) return Err_Report_ObjectDeleted(kSource, __LINE__, kFile);
    // A negative answer is the failure; zero and above mean that an edit was ended.
    if (kvDrawingECFinish(drawing, 0) < 0)
        return Said(Err_Report_DbapiFail(kSource, __LINE__, kFile),
                    "No content of the drawing is being edited: StartEditContent begins an edit.");
    // Asked only after the finish, so the mode describes what is still being edited, or zemoECNo.
    EditContentGetMode(drawing, mode);
    return S_OK;
}

} // namespace gxauto
