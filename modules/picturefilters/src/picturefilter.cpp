// The host's picture export filters: one source built as three write-only translator modules, one
// per picture format (GX_PICTURE_JPG, GX_PICTURE_GIF or GX_PICTURE_PNG picks it). WRITE draws the
// drawing's active space (model space, or the active paper space) through the render road into a
// picture of the size the profile section "<EXT>_Export" asks for with its keys "Width" and "Height".
#include "picturesize.h"

#include "dbutil/renderimage.h"
#include "filtererror.h"
#include "filterentry.h"

#include <gxpng.h>

#include <string>

#if defined(GX_PICTURE_JPG)
#define GX_PICTURE_ENTRY(name) JPG##name
using PictureWriter = gx::JpegWriter;
#elif defined(GX_PICTURE_GIF)
#define GX_PICTURE_ENTRY(name) GIF##name
using PictureWriter = gx::GifWriter;
#elif defined(GX_PICTURE_PNG)
#define GX_PICTURE_ENTRY(name) PNG##name
using PictureWriter = gx::PngWriter;
#else
#error "a picture filter is built for one format: define GX_PICTURE_JPG, GX_PICTURE_GIF or GX_PICTURE_PNG"
#endif

namespace picturefilter {

// Fails the write with its reason: EXPLAIN of the code answers the words until the next write.
int Refuse(int code, const std::string& words) {
    FilterSetFailureWords(code, CString(words.c_str()));
    return code;
}

int Write(const char* path, DrawingStruct* drawing, AppStruct* app) {
    if (path == nullptr || *path == '\0')
        return Refuse(FILTER_ERR_NOT_OPEN, "no file to write the picture into");
    if (drawing == nullptr) return Refuse(FILTER_ERR_API, "no drawing to draw into " + std::string(path));
    if (app == nullptr) app = DrawingGetApp(drawing);
    if (app == nullptr) app = AppGetCurrentApp();

    const CString extension = GetFilterExtension();
    const PictureSize size = ReadPictureSize(app, std::string(extension.GetString()));
    if (!size.error.empty()) return Refuse(FILTER_ERR_VALUE, size.error);

    PictureWriter writer;
    RenderImageRequest request;
    request.app = app;
    request.drawing = drawing;
    request.path = path;
    request.width = size.width;
    request.height = size.height;
    if (const std::string why = RenderDrawingImage(request, writer); !why.empty())
        return Refuse(FILTER_ERR_WRITE, "cannot write " + std::string(path) + ": " + why);
    return 1;
}

} // namespace picturefilter

GX_FILTER_MODULE_MAIN()

GX_EXPORT int GX_PICTURE_ENTRY(CHECK)(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int GX_PICTURE_ENTRY(SETUP)(AppStruct*, int import) {
    return FilterSetupNothing(import);
}

// The space written is the drawing's active one, whichever root the host hands over.
GX_EXPORT int GX_PICTURE_ENTRY(WRITE)(const char* path, int, GraphicStruct*, DrawingStruct* drawing,
                                      AppStruct* app, int) {
    FilterSetFailureWords(0, CString());
    return FilterRunGuarded([&] { return picturefilter::Write(path, drawing, app); });
}

GX_EXPORT int GX_PICTURE_ENTRY(EXPLAIN)(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
