// The band loop: RenderDrawingBand's bottom-up DIB bands handed to an image writer top row first.
#include "dbutil/renderimage.h"

#include "gxwin.h"

bool RenderSpaceIsPaper(DrawingStruct* drawing) {
    if (drawing == nullptr) return false;
    if (DrawingGetSpaceMode(drawing) == 0) return true;
    // Model space is active but empty while paper space has graphics, so paper is what there is to
    // draw.
    return GraphicCount(DrawingGetModelRoot(drawing)) == 0 && GraphicCount(DrawingGetPaperRoot(drawing)) > 0;
}

namespace {

// Makes paper space the active space for a render that draws it, and gives the mode back after.
class PaperForRender {
public:
    PaperForRender(DrawingStruct* drawing, bool whereTheDrawingIs) : m_drawing(drawing) {
        if (drawing == nullptr || !whereTheDrawingIs) return;
        m_mode = DrawingGetSpaceMode(drawing);
        // The old mode is put back only if it was changed here; with paper already active nothing
        // is set.
        m_switched = m_mode != 0 && RenderSpaceIsPaper(drawing);
        if (m_switched) DrawingSetSpaceMode(drawing, 0);
    }
    ~PaperForRender() {
        if (m_switched) DrawingSetSpaceMode(m_drawing, m_mode);
    }
    // A copy would restore the mode a second time.
    PaperForRender(const PaperForRender&) = delete;
    PaperForRender& operator=(const PaperForRender&) = delete;

private:
    DrawingStruct* m_drawing;
    int m_mode = 0;
    bool m_switched = false;
};

} // namespace

std::string RenderDrawingImage(const RenderImageRequest& request, gx::ImageWriter& writer) {
    // Declared first so that paper space stays active for every band and is given back on each
    // return.
    const PaperForRender paper(request.drawing, request.whereTheDrawingIs);
    auto fail = [&](const std::string& why) {
        writer.Abort();
        return why;
    };
    if (!writer.Open(request.path, request.width, request.height)) return writer.Error();

    // Bands of at most 16 million pixels, top down; each band's DIB holds its rows bottom-up.
    RenderBandState state;
    state.app = request.app;
    state.drawing = request.drawing;
    state.redrawFlags = 1;
    state.useRenderScene = request.shaded ? 1 : 0;
    // For 4000 x 10000 pixels this gives bands of 4000, 4000 and 2000 rows.
    state.pixelLimit = 16'000'000;
    state.width = static_cast<int>(request.width);
    state.totalHeight = static_cast<int>(request.height);
    // Zero counts bands from the top of the image, the order in which the writer gets its rows.
    state.direction = 0;
    while (state.percent < 100) {
        // A failed call leaves no DIB in the state, so there is nothing to free here.
        if (!RenderDrawingBand(&state)) return fail("the drawing could not be drawn");
        if (request.progress) request.progress(state.percent);
        if (state.dib == nullptr) break;
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(state.dib));
        const auto rows = static_cast<uint32_t>(header->biHeight);
        // Rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16.
        const ptrdiff_t stride = ((static_cast<ptrdiff_t>(header->biWidth) * 3 + 3) / 4) * 4;
        const BYTE* bottom = reinterpret_cast<const BYTE*>(header) + header->biSize;
        // The top row is last in memory, so writing starts there and steps back: with 3 rows of
        // stride 16, offsets 32, 16, 0.
        const bool written = writer.WriteRows(bottom + stride * (rows - 1), -stride, rows);
        // Unlocked before the next call, which refills or frees this DIB.
        GlobalUnlock(state.dib);
        if (!written) {
            state.dib = GlobalFree(state.dib);
            return fail(writer.Error());
        }
    }
    // The last band's DIB has no following call to take it over.
    if (state.dib != nullptr) state.dib = GlobalFree(state.dib);
    if (!writer.Finish()) return writer.Error();
    return std::string();
}
