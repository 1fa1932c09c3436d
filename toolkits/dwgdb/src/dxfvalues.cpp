// DXF values for programs that work on tag lists: the reader's and the writer's own conversions.
#include "dwgdb/dwgdb.h"

#include "dxfcommon.h"
#include "dxfreader.h"
#include "dxfwriter.h"

#include <charconv>
#include <cstring>

// TypeOfCode fills type only when it accepts the code, so the early return keeps an unset type out
// of the switch. Codes it rejects give TK_VALUE_NONE.
int TkGroupValueType(int code) {
    using dwgdb::dxf::ValueType;
    ValueType type;
    if (!dwgdb::dxf::TypeOfCode(code, type)) return TK_VALUE_NONE;
    switch (type) {
    case ValueType::String: return TK_VALUE_STRING;
    case ValueType::Double: return TK_VALUE_DOUBLE;
    case ValueType::Int16: return TK_VALUE_INT16;
    case ValueType::Int32: return TK_VALUE_INT32;
    case ValueType::Int64: return TK_VALUE_INT64;
    case ValueType::Bool: return TK_VALUE_BOOL;
    case ValueType::Handle: return TK_VALUE_HANDLE;
    case ValueType::Binary: return TK_VALUE_BINARY;
    }
    return TK_VALUE_NONE;
}

// The buffer at out must have room for 32 bytes. The longest shortest-form double takes 24
// characters, and no NUL is added, so callers must use the returned length: 0.5 gives "0.5" and 3.
size_t TkFormatReal(double value, char* out) {
    auto [end, ec] = std::to_chars(out, out + 32, value);
    (void)ec;
    return static_cast<size_t>(end - out);
}

size_t TkFormatAngle(double radians, char* out) {
    return dwgdb::dxf::AngleText(radians, out);
}

int TkParseReal(const char* text, size_t length, double* value) {
    double v = 0;
    // A null text is refused even with length 0. Parsing goes into v first, so a failed call
    // leaves *value untouched; the integer and handle parsers below work the same way.
    if (!text || !value || !dwgdb::dxf::ParseDouble(std::string_view(text, length), v)) return 0;
    *value = v;
    return 1;
}

int TkParseInteger(const char* text, size_t length, int64_t* value) {
    int64_t v = 0;
    if (!text || !value || !dwgdb::dxf::ParseInt(std::string_view(text, length), v)) return 0;
    *value = v;
    return 1;
}

int TkParseHandleText(const char* text, size_t length, uint64_t* value) {
    uint64_t v = 0;
    if (!text || !value || !dwgdb::dxf::ParseHandle(std::string_view(text, length), v)) return 0;
    *value = v;
    return 1;
}

void TkEscapeText(const char* text, size_t length, std::string& out) {
    // Clearing comes first, so a null text yields an empty result; text must therefore not point
    // into out.
    out.clear();
    if (!text) return;
    std::string_view in(text, length);
    if (size_t nul = in.find('\0'); nul != std::string_view::npos) in = in.substr(0, nul);
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // A tab (9) becomes "^I", as 9 + 64 is 'I'. A caret before 'J' becomes "^ ", while a caret
        // at the end stays single.
        if (dwgdb::dxf::EscapedAt(in, i)) {
            out.push_back('^');
            out.push_back(dwgdb::dxf::EscapeOf(in[i]));
        } else {
            out.push_back(in[i]);
        }
    }
}

void TkUnescapeText(const char* text, size_t length, std::string& out) {
    out.clear();
    if (text) dwgdb::dxf::DecodeText(std::string_view(text, length), false, out);
}

void TkCodeSatText(const char* text, size_t length, std::string& out) {
    // Null is turned into an empty view, so CodeSatText still runs and decides what out holds.
    if (!text) length = 0;
    dwgdb::dxf::CodeSatText(std::string_view(text ? text : "", length), out);
}
