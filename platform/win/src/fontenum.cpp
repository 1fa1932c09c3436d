// Font enumeration: the font model's faces, each with a character set, and the faces a test adds.
#include "fontmodel.h"
#include "gxwin.h"
#include "internal.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Lists fonts to a callback in the manner of GDI, from the model's built-in faces followed by
// those registered through AddFontFace. Faces() merges both into a fresh list, and
// EnumFontFamiliesExA filters it by character set and name, measures each match on the caller's
// device context and passes the result on. The added faces are shared by the whole process and
// guarded by their mutex, which is held only while they are copied or changed.
struct ListedFace {
    std::string name;
    BYTE charSet;
    DWORD type;
    BYTE pitchAndFamily;
};

constexpr BYTE kModelPitchAndFamily = VARIABLE_PITCH | FF_SWISS;

struct AddedFaces {
    std::mutex mutex;
    std::vector<ListedFace> faces;
};

AddedFaces& Added() {
    static AddedFaces* added = new AddedFaces; // never destroyed: fonts may be listed at exit
    return *added;
}

// The model's faces, then the added ones.
std::vector<ListedFace> Faces() {
    std::vector<ListedFace> out;
    for (const gx::detail::FontFace& face : gx::detail::FontFaces())
        out.push_back({face.name, ANSI_CHARSET, TRUETYPE_FONTTYPE, kModelPitchAndFamily});
    AddedFaces& added = Added();
    std::lock_guard lock(added.mutex);
    out.insert(out.end(), added.faces.begin(), added.faces.end());
    return out;
}

// Cuts the name to fit and ends it with a zero; size must be at least 1, or size - 1 wraps around.
void CopyName(const std::string& name, CHAR* out, size_t size) {
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

} // namespace

namespace gx {
void AddFontFace(std::string_view name, BYTE charSet) {
    AddFontFace(name, charSet, kModelPitchAndFamily);
}

void AddFontFace(std::string_view name, BYTE charSet, BYTE pitchAndFamily) {
    AddedFaces& added = Added();
    std::lock_guard lock(added.mutex);
    // An empty name removes all added faces; the model's own stay.
    if (name.empty())
        added.faces.clear();
    else
        added.faces.push_back({std::string(name), charSet, TRUETYPE_FONTTYPE, pitchAndFamily});
}
} // namespace gx

extern "C" {

int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM data, DWORD) {
    if (!hdc || !font || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The field may fill all its 32 bytes without a terminator, so the length is bounded.
    const std::string_view wanted(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    // Returned as it is when no face matches; otherwise the callback's last answer replaces it.
    int answer = 1;
    // The loop runs over a copy with the mutex released, so the callback may itself call
    // AddFontFace without a deadlock; the change shows in the next enumeration.
    for (const ListedFace& face : Faces()) {
        if (font->lfCharSet != DEFAULT_CHARSET && face.charSet != font->lfCharSet) continue;
        if (!wanted.empty() && !gx::detail::EqualNoCase(wanted, face.name)) continue;
        ENUMLOGFONTEXA logFont{};
        logFont.elfLogFont.lfWeight = FW_NORMAL;
        logFont.elfLogFont.lfCharSet = face.charSet;
        logFont.elfLogFont.lfPitchAndFamily = face.pitchAndFamily;
        CopyName(face.name, logFont.elfLogFont.lfFaceName, LF_FACESIZE);
        CopyName(face.name, reinterpret_cast<CHAR*>(logFont.elfFullName), LF_FULLFACESIZE);
        CopyName("Regular", reinterpret_cast<CHAR*>(logFont.elfStyle), LF_FACESIZE);
        // The face's metrics at its default size, as the device context measures them.
        NEWTEXTMETRICEXA metrics{};
        // Stays all zero if the font cannot be created; the face is still reported.
        TEXTMETRICA tm{};
        LOGFONTA measured{};
        CopyName(face.name, measured.lfFaceName, LF_FACESIZE);
        measured.lfPitchAndFamily = face.pitchAndFamily;
        if (HFONT f = CreateFontIndirectA(&measured)) {
            HGDIOBJ old = SelectObject(hdc, f);
            GetTextMetricsA(hdc, &tm);
            // The caller's font goes back before the temporary one is deleted, as a font must not
            // be deleted while selected.
            if (old) SelectObject(hdc, old);
            DeleteObject(f);
        }
        static_assert(offsetof(NEWTEXTMETRICA, tmCharSet) == offsetof(TEXTMETRICA, tmCharSet));
        // The two structures agree only up to tmCharSet, so the copy stops there and the character
        // set comes from the listed face, not from the measured font.
        std::memcpy(&metrics.ntmTm, &tm, offsetof(TEXTMETRICA, tmCharSet));
        metrics.ntmTm.tmCharSet = face.charSet;
        metrics.ntmTm.ntmCellHeight = UINT(tm.tmHeight);
        metrics.ntmTm.ntmAvgWidth = UINT(tm.tmAveCharWidth);
        metrics.ntmTm.ntmSizeEM = UINT(tm.tmHeight - tm.tmInternalLeading);
        // The callback's type names TEXTMETRICA; for a TrueType face it may cast the pointer back
        // to NEWTEXTMETRICEXA.
        answer = proc(&logFont.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&metrics), face.type, data);
        // A zero from the callback ends the listing and is also the result.
        if (answer == 0) break;
    }
    return answer;
}

} // extern "C"
