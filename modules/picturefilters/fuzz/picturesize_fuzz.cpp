// A profile file of any bytes as the application's, and the picture size the filters take from it; the
// bytes also as one key's text.
#include "picturesize.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (picturefilter::ParsePictureSide(text) && text.find_first_of("0123456789") == std::string_view::npos)
        gxfuzz::Finding("a number without digits");
    HostSetIniFile(gxfuzz::WriteScratchFile("profile.ini", data, size));
    for (const char* extension : {"JPG", "GIF", "PNG"}) {
        const picturefilter::PictureSize picture = picturefilter::ReadPictureSize(nullptr, extension);
        if (picture.error.empty() &&
            (picture.width < 1 || picture.width > 32767 || picture.height < 1 || picture.height > 32767))
            gxfuzz::Finding("a size outside 1 to 32767 taken: " + std::to_string(picture.width) + " x " +
                            std::to_string(picture.height));
    }
    return 0;
}
