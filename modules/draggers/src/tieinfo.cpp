// Tie information as text properties of graphics: written, tested, removed and read back.
#include "draggers/tieinfo.h"

#include <tracelib.h>
#include <gxole.h>
#include <oleauto.h>

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// Keeps tie information as one blank-separated text in a named property of a graphic. The profile
// and sketch writers share WriteTieInfo, which builds the text, stores it and then sets a flag on
// the graphic. On the way back GetTieInfoText fetches the bytes and ReadTieInfo parses them in the
// same field order, so writer and reader must change together.
bool SetTextProperty(GraphicStruct* graphic, const char* name, const std::string& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = gx::BstrFromAnsi(text);
    if (!value.bstrVal) return false;
    const int ok = GraphicAddProperty(graphic, name, &value);
    VariantClear(&value);
    return ok != 0;
}

bool HasProperty(GraphicStruct* graphic, const char* name) {
    // The id starts at -1, so a lookup that succeeds without filling it in still counts as absent.
    LONG id = -1;
    return graphic && GraphicGetIDsOfNames(graphic, name, 1, 0, &id) && id != -1;
}

// The text holds the count, an id and list index per entry, the value, 16 matrix elements row by
// row, and a 0, or a 1 with three co-ordinates. One id 7 without list indices and with value 2
// begins "1 7 0 2".
int WriteTieInfo(GraphicStruct* graphic, const char* name, const LONG* ids, int count, LONG value,
                 const MatrixStruct* matrix, const VertexStruct* point, const LONG* listIndices) {
    // A count of zero is valid and then ids may be null.
    if (!graphic || count < 0 || (count > 0 && !ids)) return 0;
    std::string text = std::to_string(count);
    for (int i = 0; i < count; ++i)
        text += ' ' + std::to_string(ids[i]) + ' ' + std::to_string(listIndices ? listIndices[i] : 0);
    text += ' ' + std::to_string(value);
    char number[64];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // A null matrix is written as the identity, so the reader finds 16 elements in either
            // case.
            const long double element = matrix ? MatrixGetElement(matrix, r, c) : (r == c ? 1.0 : 0.0);
            // This format keeps six decimals: 0.1234567 is stored as 0.123457.
            std::snprintf(number, sizeof number, " %Lf", element);
            text += number;
        }
    if (point) {
        std::snprintf(number, sizeof number, " 1 %Lf %Lf %Lf", static_cast<long double>(point->x),
                      static_cast<long double>(point->y), static_cast<long double>(point->z));
        text += number;
    } else {
        text += " 0";
    }
    if (!SetTextProperty(graphic, name, text)) return 0;
    // Set only after the property is stored, so a failed write leaves the flags alone.
    GraphicRecSetFlags(graphic, GraphicRecFlags(graphic) | kGraphicFlagTieInfo);
    return 1;
}

// Blank-separated fields of a bounded text.
class Fields {
public:
    // Works on a pointer and a size, so the text needs no closing zero but must outlive this
    // object.
    Fields(const char* text, size_t size) : m_p(text), m_end(text + size) {}
    template <typename T> bool Next(T* out) {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
        if (m_p == m_end) return false;
        const auto [next, error] = std::from_chars(m_p, m_end, *out);
        // A number has to end at a blank or at the end of the text: "12x" is refused, and so is
        // "1.5" read into an integer.
        if (error != std::errc() || (next < m_end && *next != ' ' && *next != '\t' && *next != '\n' && *next != '\r'))
            return false;
        m_p = next;
        return true;
    }
    // An upper bound of the fields left: each takes at least two bytes but the last.
    size_t MostLeft() const { return (static_cast<size_t>(m_end - m_p) + 1) / 2; }
    bool AtEnd() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r' || *m_p == '\0')) ++m_p;
        return m_p == m_end;
    }

private:
    const char* m_p;
    const char* m_end;
};

} // namespace

int WriteProfileTieInfo(GraphicStruct* graphic, const LONG* ids, int count, LONG value, const MatrixStruct* matrix,
                        const VertexStruct* point, const LONG* listIndices) {
    // The value picks the property name, so axis information and other profile information can
    // stand side by side on one graphic.
    return WriteTieInfo(graphic, value == kTieValueAxis ? kProfileTieInfoAxis : kProfileTieInfo, ids, count, value,
                        matrix, point, listIndices);
}

int WriteSketchTieInfo(GraphicStruct* graphic, const LONG* ids, int count, LONG value, const MatrixStruct* matrix,
                       const VertexStruct* point, const LONG* listIndices) {
    return WriteTieInfo(graphic, kSketchTieInfo, ids, count, value, matrix, point, listIndices);
}

BOOL HasProfileTieInfo(GraphicStruct* graphic) {
    // Only information that reads counts: a text from a file may be anything.
    for (const char* name : {kProfileTieInfo, kProfileTieInfoAxis}) {
        std::vector<char> text;
        TieInfo info;
        // A missing property is passed over silently; only a text that is present but does not
        // parse is logged.
        if (!GetTieInfoText(graphic, name, &text)) continue;
        if (ReadTieInfo(text.data(), text.size(), &info)) return TRUE;
        if (g_bKVDebugEnable) KVDebugLine(__FILE__, __LINE__, (std::string(name) + ": not tie information").c_str());
    }
    return FALSE;
}

int DeleteProfileTieInfo(GraphicStruct* graphic) {
    if (!graphic) return 0;
    // Both deletions run before the answer is formed, so removing the first does not keep the
    // second from being tried.
    const int profile = HasProperty(graphic, kProfileTieInfo) && GraphicDeleteProperty(graphic, kProfileTieInfo);
    const int axis = HasProperty(graphic, kProfileTieInfoAxis) && GraphicDeleteProperty(graphic, kProfileTieInfoAxis);
    return profile || axis ? 1 : 0;
}

int DeleteSketchTieInfo(GraphicStruct* graphic) {
    return HasProperty(graphic, kSketchTieInfo) && GraphicDeleteProperty(graphic, kSketchTieInfo) ? 1 : 0;
}

int SetFaceSketchTie(GraphicStruct* graphic, LONG value) {
    // Stores the bare number and not the full layout, so ReadTieInfo does not accept this text.
    if (!graphic || !SetTextProperty(graphic, kFaceSketchTieInfo, std::to_string(value))) return 0;
    GraphicRecSetFlags(graphic, GraphicRecFlags(graphic) | kGraphicFlagTieInfo);
    return 1;
}

// On false the structure may be partly filled, so use it only after true.
bool ReadTieInfo(const char* text, size_t size, TieInfo* info) {
    if (!text || !info) return false;
    Fields fields(text, size);
    long count = 0;
    if (!fields.Next(&count) || count < 0) return false;
    // Two fields per id: a count the text cannot hold is refused before anything is allocated.
    if (static_cast<size_t>(count) > fields.MostLeft() / 2) return false;
    // With 12 bytes left MostLeft gives 6 fields, enough for 3 ids, so a count of 4 never gets
    // here.
    info->ids.assign(static_cast<size_t>(count), 0);
    info->listIndices.assign(static_cast<size_t>(count), 0);
    for (long i = 0; i < count; ++i)
        if (!fields.Next(&info->ids[i]) || !fields.Next(&info->listIndices[i])) return false;
    if (!fields.Next(&info->value)) return false;
    for (double& element : info->matrix)
        if (!fields.Next(&element)) return false;
    int hasPoint = 0;
    // The writer puts only 0 or 1 here; another number means the fields are out of step.
    if (!fields.Next(&hasPoint) || (hasPoint != 0 && hasPoint != 1)) return false;
    info->hasPoint = hasPoint == 1;
    if (info->hasPoint)
        for (double& c : info->point)
            if (!fields.Next(&c)) return false;
    // Anything but blanks or zero bytes after the last field makes the whole text invalid.
    return fields.AtEnd();
}

bool GetTieInfoText(GraphicStruct* graphic, const char* name, std::vector<char>* text) {
    LONG id = -1;
    if (!graphic || !text || !GraphicGetIDsOfNames(graphic, name, 1, 0, &id) || id == -1) return false;
    VARIANT value;
    VariantInit(&value);
    if (!GraphicGetPropertyEx(graphic, id, 0, VT_VARIANT, &value)) return false;
    const bool isText = value.vt == VT_BSTR;
    if (isText) {
        // The bytes get no closing zero, so callers must pass on the vector's size. A property of
        // another type leaves the vector untouched.
        const std::string narrow = gx::BstrToAnsi(value.bstrVal);
        text->assign(narrow.begin(), narrow.end());
    }
    VariantClear(&value);
    return isText;
}
