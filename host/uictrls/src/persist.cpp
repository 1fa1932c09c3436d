// Persistence of named objects in template files and string arrays.
//
// A string array holds INI text, one line per element. Each registered array has a 32-bit key (its
// file name is "pStringArray:%X" of the key: an address does not fit) and an index from lower-cased
// "section" and "section\nkey" to line numbers, kept in step by the writers here and rebuilt in one
// pass when the array's size changed behind them.
//
// An object's section: Kind, Name, Active, then one key per property (its id in decimal) whose value
// is "<type>:<text>" (I4, R8 with %.17g, BOOL, BSTR escaped) or, for an array of numbers or texts,
// "ARRAY:<type>:<count>" (two dimensions: "<rows>x<columns>") followed by one key per element. A set
// writes "Members" and its members in sections "<section>.<n>".
#include <uictrls.h>

#include <gxole.h>
#include <gxwin.h>
#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// The prefix tests use sizeof minus 1, which is 13 characters, to leave out the terminating zero.
constexpr char kArrayPrefix[] = "pStringArray:";
// Bounds both a line accepted by StringArrayReadFromStream and the buffer FileGet hands to the INI
// engine.
constexpr size_t kMaxLine = 64 * 1024;

// Changes ASCII letters only, so index keys do not depend on the locale and bytes above 0x7F stay
// as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, valid only as long as that text. A carriage return is
// taken off at the end only, where a CRLF line break leaves it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

struct ArrayIndex {
    uint32_t key = 0;
    // -1 never equals a real size, so the first use of a new entry builds the index, even for an
    // empty array.
    INT_PTR indexedSize = -1;
    std::unordered_map<std::string, INT_PTR> sections; // lower name -> header line
    std::unordered_map<std::string, INT_PTR> keys;     // lower "section\nkey" -> line
    std::unordered_map<std::string, INT_PTR> lastLine; // lower section -> its last line
};

// The registry of live arrays and their section indexes.
struct Registry {
    // Guards both maps and every index. It is not recursive: Entry, Rebuild and Indexed expect it
    // to be held, while ArrayGet, ArrayPut, ArraySectionExists and the public registry functions
    // take it. A function that holds it must not call one of those.
    std::mutex mutex;
    uint32_t nextKey = 1;
    // The two maps mirror each other, and arrays are held by bare address. RemoveStringArray has
    // to be called before an array is destroyed; otherwise its key still leads to it, and a new
    // array at the same address would take over its entry.
    std::unordered_map<CStringArray*, ArrayIndex> byArray;
    std::unordered_map<uint32_t, CStringArray*> byKey;
};
// Built on the first call, so static initializers in other places can use the registry too.
Registry& R() {
    static Registry registry;
    return registry;
}

// Finds the entry of an array or registers the array under the next key. The returned reference
// survives later insertions, since an unordered_map does not move its elements when it grows.
ArrayIndex& Entry(CStringArray* array) {
    Registry& r = R();
    auto it = r.byArray.find(array);
    if (it != r.byArray.end()) return it->second;
    ArrayIndex& entry = r.byArray[array];
    entry.key = r.nextKey++;
    // When the counter wraps, 0 is skipped; keys start at 1.
    if (r.nextKey == 0) r.nextKey = 1;
    r.byKey[entry.key] = array;
    return entry;
}

// Reads the lines once and notes where each section and key stands. For a repeated section or key
// the first line wins, because emplace leaves an existing entry alone; lastLine is assigned
// instead, so it moves on to the last part of a repeated section.
void Rebuild(CStringArray* array, ArrayIndex& index) {
    index.sections.clear();
    index.keys.clear();
    index.lastLine.clear();
    std::string section;
    bool inSection = false;
    const INT_PTR count = array->GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        const std::string_view line = Trim(static_cast<LPCSTR>(array->ElementAt(i)));
        if (line.empty() || line.front() == ';') {
            if (inSection) index.lastLine[section] = i;
            continue;
        }
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without its closing bracket is skipped, and the lines after it still belong
            // to the section before.
            if (close == std::string_view::npos) continue;
            section = Lower(Trim(line.substr(1, close - 1)));
            inSection = true;
            index.sections.emplace(section, i);
            index.lastLine[section] = i;
            continue;
        }
        if (!inSection) continue;
        index.lastLine[section] = i;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The line break cannot be part of a line read from a stream, so it keeps section and key
        // apart.
        index.keys.emplace(section + '\n' + Lower(Trim(line.substr(0, eq))), i);
    }
    index.indexedSize = count;
}

// The way to the index for readers and writers. A differing size is the sign that the lines
// changed elsewhere; a writer here that changes the size must store the new one or rebuild.
ArrayIndex& Indexed(CStringArray* array) {
    ArrayIndex& index = Entry(array);
    if (index.indexedSize != array->GetSize()) Rebuild(array, index);
    return index;
}

// The value of a line "key = value": blanks around it and one pair of quotes go, as the INI engine
// reads it.
std::string ValueOf(std::string_view line) {
    const size_t eq = line.find('=');
    std::string_view v = Trim(line.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Leaves value untouched when the key is missing. Section and key are compared without regard to
// ASCII case.
bool ArrayGet(CStringArray* array, LPCSTR section, LPCSTR key, std::string& value) {
    std::lock_guard lock(R().mutex);
    ArrayIndex& index = Indexed(array);
    auto it = index.keys.find(Lower(section) + '\n' + Lower(key));
    if (it == index.keys.end()) return false;
    value = ValueOf(static_cast<LPCSTR>(array->ElementAt(it->second)));
    return true;
}

// Four cases, from cheap to costly: replace the line of a known key, append a new section with its
// first key, append to the section that ends the array, or insert in the middle. The first three
// keep the index right by themselves; the last needs a rebuild.
void ArrayPut(CStringArray* array, LPCSTR section, LPCSTR key, LPCSTR value) {
    std::lock_guard lock(R().mutex);
    ArrayIndex& index = Indexed(array);
    const std::string lowSection = Lower(section);
    const std::string lowKey = lowSection + '\n' + Lower(key);
    const std::string line = std::string(key) + "=" + value;
    auto k = index.keys.find(lowKey);
    if (k != index.keys.end()) {
        // The size and every line number stay the same, so the index needs no change.
        array->SetAt(k->second, line.c_str());
        return;
    }
    auto last = index.lastLine.find(lowSection);
    if (last == index.lastLine.end()) {
        const INT_PTR header = array->Add(CString(("[" + std::string(section) + "]").c_str()));
        index.sections.emplace(lowSection, header);
        const INT_PTR at = array->Add(CString(line.c_str()));
        index.keys.emplace(lowKey, at);
        index.lastLine[lowSection] = at;
        index.indexedSize = array->GetSize();
        return;
    }
    const INT_PTR at = last->second + 1;
    if (at == array->GetSize()) {
        array->Add(CString(line.c_str()));
        index.keys.emplace(lowKey, at);
        last->second = at;
        // Storing the new size keeps Indexed from rebuilding at the next call, so writing an
        // object key by key stays cheap.
        index.indexedSize = array->GetSize();
        return;
    }
    // Into a section before the last one: the lines after it move.
    array->InsertAt(at, CString(line.c_str()));
    // Every line number from the insertion point on is now one too small, in all three maps.
    Rebuild(array, index);
}

bool ArraySectionExists(CStringArray* array, LPCSTR section) {
    std::lock_guard lock(R().mutex);
    return Indexed(array).sections.count(Lower(section)) != 0;
}

// ---- a file: a path or a string array ----

bool FileGet(LPCSTR file, LPCSTR section, LPCSTR key, std::string& value) {
    // Callers such as LoadNamedObject lean on this test and pass their section and file on
    // unchecked.
    if (!file || !section || !key) return false;
    if (std::strncmp(file, kArrayPrefix, sizeof kArrayPrefix - 1) == 0) {
        // The lookup takes the registry's mutex and gives it back before ArrayGet takes it again;
        // nesting the two would lock up. An unknown or removed key gives null and so a missing
        // value.
        CStringArray* array = StringArrayFromFileName(file);
        return array && ArrayGet(array, section, key, value);
    }
    // The INI engine returns the default text for a missing key. A default that escaped text
    // cannot contain tells such a key from one that is present but empty.
    static constexpr char kMissing[] = "\x01missing\x01";
    std::string buffer(kMaxLine + 1, '\0');
    const DWORD n = GetPrivateProfileStringA(section, key, kMissing, buffer.data(), static_cast<DWORD>(buffer.size()), file);
    // The returned length leaves out the terminating zero, so the buffer shrinks to the value
    // alone.
    buffer.resize(n);
    if (buffer == kMissing) return false;
    value = std::move(buffer);
    return true;
}

bool FilePut(LPCSTR file, LPCSTR section, LPCSTR key, LPCSTR value) {
    // A null key or value is refused because WritePrivateProfileString would take it as an order
    // to delete the section or the key.
    if (!file || !section || !key || !value) return false;
    if (std::strncmp(file, kArrayPrefix, sizeof kArrayPrefix - 1) == 0) {
        CStringArray* array = StringArrayFromFileName(file);
        if (!array) return false;
        ArrayPut(array, section, key, value);
        return true;
    }
    return WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

// Needs a non-null file. The loaders use it to end their loops, so that a count in a file is only
// an upper limit.
bool FileHasSection(LPCSTR file, LPCSTR section) {
    if (std::strncmp(file, kArrayPrefix, sizeof kArrayPrefix - 1) == 0) {
        CStringArray* array = StringArrayFromFileName(file);
        return array && ArraySectionExists(array, section);
    }
    return gx::IniSectionExists(file, section);
}

// The whole text must be a decimal number from lo to hi: "12x" and "" fail. On failure out keeps
// its value.
bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Refuses trailing text, "inf" and "nan", and also numbers too large for a double, which
    // strtod returns as infinity.
    if (*end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// 17 significant digits are enough to read back exactly the same double. The longest result, such
// as -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string FormatDouble(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// A value as "<type>:<text>"; false for types the text form does not hold.
bool FormatValue(const VARIANT& v, std::string& out) {
    switch (v.vt) {
    // Small types are widened: VT_I2 comes back as VT_I4, and VT_R4 as VT_R8.
    case VT_I2: out = "I4:" + std::to_string(v.iVal); return true;
    case VT_I4: out = "I4:" + std::to_string(v.lVal); return true;
    // Stored as signed because ParseValue accepts only the range of a 32-bit signed integer:
    // 4294967295 is written as -1 and read back as VT_I4 with the same bits.
    case VT_UI4: out = "I4:" + std::to_string(static_cast<LONG>(v.ulVal)); return true;
    case VT_R4: out = "R8:" + FormatDouble(v.fltVal); return true;
    case VT_R8: out = "R8:" + FormatDouble(v.dblVal); return true;
    case VT_BOOL: out = v.boolVal ? "BOOL:1" : "BOOL:0"; return true;
    case VT_BSTR: out = "BSTR:" + std::string(EscapeProfileText(gx::BstrToAnsi(v.bstrVal).c_str())); return true;
    case VT_EMPTY: out = "EMPTY:"; return true;
    default: return false;
    }
}

// Splits at the first colon, so a text may hold colons of its own. A known type with a bad body
// matches no later branch and ends in false.
bool ParseValue(const std::string& text, VARIANT& out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string type = text.substr(0, colon), body = text.substr(colon + 1);
    // Overwrites out without freeing it, so the caller must pass an empty variant. The "EMPTY"
    // case relies on this line for its result.
    VariantInit(&out);
    long long i = 0;
    double d = 0;
    if (type == "I4" && ParseInt(body, INT32_MIN, INT32_MAX, i)) {
        out.vt = VT_I4;
        out.lVal = static_cast<LONG>(i);
        return true;
    }
    if (type == "R8" && ParseDouble(body, d)) {
        out.vt = VT_R8;
        out.dblVal = d;
        return true;
    }
    if (type == "BOOL" && (body == "0" || body == "1")) {
        out.vt = VT_BOOL;
        out.boolVal = body == "1" ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    if (type == "BSTR") {
        CString plain;
        if (!UnescapeProfileText(body.c_str(), plain)) return false;
        out.vt = VT_BSTR;
        out.bstrVal = gx::BstrFromAnsi(static_cast<LPCSTR>(plain));
        return true;
    }
    if (type == "EMPTY" && body.empty()) return true;
    return false;
}

// The element types an array value keeps, and their names in the text.
const char* ArrayElementName(VARTYPE vt) {
    switch (vt) {
    case VT_R8: return "R8";
    case VT_I4: return "I4";
    case VT_BSTR: return "BSTR";
    default: return nullptr;
    }
}

// An element of an array as text: R8 with %.17g, I4 in decimal, BSTR escaped.
bool ArrayElementText(SAFEARRAY* array, VARTYPE vt, LONG* at, std::string& text) {
    if (vt == VT_R8) {
        double d = 0;
        if (FAILED(SafeArrayGetElement(array, at, &d))) return false;
        text = FormatDouble(d);
    } else if (vt == VT_I4) {
        LONG l = 0;
        if (FAILED(SafeArrayGetElement(array, at, &l))) return false;
        text = std::to_string(l);
    } else {
        // Reached only for VT_BSTR, since SaveArrayProperty has already refused types without a
        // name. SafeArrayGetElement hands out a copy of the string, which must be freed here.
        BSTR b = nullptr;
        if (FAILED(SafeArrayGetElement(array, at, &b))) return false;
        text = static_cast<LPCSTR>(EscapeProfileText(gx::BstrToAnsi(b).c_str()));
        SysFreeString(b);
    }
    return true;
}

// An array of numbers or texts of one or two dimensions (the named-value arrays of vectors and
// choices have two): "ARRAY:<type>:<count>" or "ARRAY:<type>:<rows>x<columns>", then one key per
// element, "<id>.<n>" or "<id>.<row>.<column>" counted from 0.
bool SaveArrayProperty(LPCSTR file, LPCSTR section, const std::string& key, const VARIANT& value) {
    const VARTYPE elem = VARTYPE(value.vt & VT_TYPEMASK);
    const char* type = ArrayElementName(elem);
    const UINT dims = SafeArrayGetDim(value.parray);
    if (!type || (dims != 1 && dims != 2)) return false;
    // The second dimension defaults to one column from 0, so the loops below serve one-dimensional
    // arrays too, with the inner one running once.
    LONG lo[2] = {0, 0}, count[2] = {1, 1};
    for (UINT d = 0; d < dims; ++d) {
        LONG hi = -1;
        if (FAILED(SafeArrayGetLBound(value.parray, d + 1, &lo[d])) || FAILED(SafeArrayGetUBound(value.parray, d + 1, &hi)))
            return false;
        // Bounds 1 to 3 give a count of 3, and an empty array, whose upper bound is one below the
        // lower, gives 0.
        count[d] = hi - lo[d] + 1;
    }
    const std::string shape = dims == 1 ? std::to_string(count[0]) : std::to_string(count[0]) + "x" + std::to_string(count[1]);
    if (!FilePut(file, section, key.c_str(), ("ARRAY:" + std::string(type) + ":" + shape).c_str())) return false;
    for (LONG r = 0; r < count[0]; ++r)
        for (LONG c = 0; c < count[1]; ++c) {
            // Keys count from 0 while the array is read from its own lower bounds. Property 5 with
            // 2 rows and 3 columns writes "ARRAY:R8:2x3" under "5" and its elements under "5.0.0"
            // to "5.1.2"; the lower bounds are not stored, and a loaded array starts at 0.
            LONG at[2] = {lo[0] + r, lo[1] + c};
            std::string text;
            if (!ArrayElementText(value.parray, elem, at, text)) return false;
            const std::string name = key + "." + std::to_string(r) + (dims == 2 ? "." + std::to_string(c) : "");
            FilePut(file, section, name.c_str(), text.c_str());
        }
    return true;
}

bool SaveProperty(LPCSTR file, LPCSTR section, UINT id, const VARIANT& value) {
    const std::string key = std::to_string(id);
    // An array variant may carry a null pointer, which counts as a value that cannot be saved.
    if (value.vt & VT_ARRAY) return value.parray && SaveArrayProperty(file, section, key, value);
    std::string text;
    return FormatValue(value, text) && FilePut(file, section, key.c_str(), text.c_str());
}

// Reads an array property ("ARRAY:" already taken off the text). Its shape is believed only as far
// as its element keys are present: a missing or garbled element refuses the whole value.
bool LoadArrayProperty(LPCSTR file, LPCSTR section, const std::string& key, const std::string& rest, VARIANT& out) {
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return false;
    const std::string type = rest.substr(0, colon), shape = rest.substr(colon + 1);
    const VARTYPE elem = type == "R8" ? VT_R8 : type == "I4" ? VT_I4 : type == "BSTR" ? VT_BSTR : VT_EMPTY;
    if (elem == VT_EMPTY) return false;
    const size_t x = shape.find('x');
    const bool two = x != std::string::npos;
    long long rows = 0, columns = 1;
    // Without an 'x' the position is npos, so the first substr is the whole shape and columns
    // stays 1.
    if (!ParseInt(shape.substr(0, x), 0, INT32_MAX, rows) || (two && !ParseInt(shape.substr(x + 1), 0, INT32_MAX, columns)))
        return false;
    // Both factors are below 2^31, so the product fits in 64 bits. The limit keeps the total
    // within a LONG.
    if (rows * columns > INT32_MAX) return false;
    std::vector<double> reals;
    std::vector<LONG> ints;
    std::vector<std::string> texts;
    // All elements are read before the SAFEARRAY is created, so a huge shape with few keys stops
    // at the first missing one and never allocates its claimed size. Just one of the three vectors
    // is filled, row by row.
    for (long long r = 0; r < rows; ++r)
        for (long long c = 0; c < columns; ++c) {
            const std::string name = key + "." + std::to_string(r) + (two ? "." + std::to_string(c) : "");
            std::string element;
            if (!FileGet(file, section, name.c_str(), element)) return false;
            double d = 0;
            long long l = 0;
            CString plain;
            if (elem == VT_R8 && ParseDouble(element, d))
                reals.push_back(d);
            else if (elem == VT_I4 && ParseInt(element, INT32_MIN, INT32_MAX, l))
                ints.push_back(static_cast<LONG>(l));
            else if (elem == VT_BSTR && UnescapeProfileText(element.c_str(), plain))
                texts.emplace_back(static_cast<LPCSTR>(plain));
            else
                return false;
        }
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}};
    SAFEARRAY* array = SafeArrayCreate(elem, two ? 2 : 1, bounds);
    if (!array) return false;
    // Runs along the vector in the order it was filled: with 3 columns, row 1 column 2 is element
    // 5.
    size_t n = 0;
    for (LONG r = 0; r < rows; ++r)
        for (LONG c = 0; c < columns; ++c, ++n) {
            LONG at[2] = {r, c};
            HRESULT hr = S_OK;
            if (elem == VT_R8) {
                hr = SafeArrayPutElement(array, at, &reals[n]);
            } else if (elem == VT_I4) {
                hr = SafeArrayPutElement(array, at, &ints[n]);
            } else {
                BSTR text = gx::BstrFromAnsi(texts[n]);
                // SafeArrayPutElement wants the BSTR itself, but a pointer to a number. It stores
                // a copy of the string, so this one is freed whether or not the call succeeded.
                hr = SafeArrayPutElement(array, at, text);
                SysFreeString(text);
            }
            if (FAILED(hr)) {
                SafeArrayDestroy(array);
                return false;
            }
        }
    VariantInit(&out);
    out.vt = VARTYPE(VT_ARRAY | elem);
    // The array now belongs to out, and VariantClear on it frees the array with its strings.
    out.parray = array;
    return true;
}

// Reads a property; false (nothing made) when it is missing or of the wrong form.
bool LoadProperty(LPCSTR file, LPCSTR section, UINT id, VARIANT& out) {
    const std::string key = std::to_string(id);
    std::string text;
    if (!FileGet(file, section, key.c_str(), text)) return false;
    // rfind from position 0 tests for the prefix at the start only, without searching the rest;
    // substr(6) below takes off its six characters.
    if (text.rfind("ARRAY:", 0) != 0) return ParseValue(text, out);
    return LoadArrayProperty(file, section, key, text.substr(6), out);
}

} // namespace

// ---- the registry of arrays ---------------------------------------------------------------------

CString StringArrayFileName(CStringArray* pArray) {
    std::lock_guard lock(R().mutex);
    CString name;
    name.Format("%s%X", kArrayPrefix, Entry(pArray).key);
    return name;
}

CStringArray* StringArrayFromFileName(LPCSTR lpszFile) {
    if (!lpszFile || std::strncmp(lpszFile, kArrayPrefix, sizeof kArrayPrefix - 1) != 0) return nullptr;
    const char* hex = lpszFile + sizeof kArrayPrefix - 1;
    char* end = nullptr;
    errno = 0;
    const unsigned long key = std::strtoul(hex, &end, 16);
    // Refuses a name without digits, with anything after them, or with a key beyond 32 bits.
    if (errno || end == hex || *end || key > 0xFFFFFFFFul) return nullptr;
    std::lock_guard lock(R().mutex);
    auto it = R().byKey.find(static_cast<uint32_t>(key));
    return it == R().byKey.end() ? nullptr : it->second;
}

// After this the array's file name leads nowhere, and reads and writes through it fail. An array
// that was never registered is ignored.
void RemoveStringArray(CStringArray* pArray) {
    std::lock_guard lock(R().mutex);
    Registry& r = R();
    auto it = r.byArray.find(pArray);
    if (it == r.byArray.end()) return;
    // The key is read through the iterator, so this goes before the entry itself is erased.
    r.byKey.erase(it->second.key);
    r.byArray.erase(it);
}

// A null value is stored as an empty one; a null array, section or key makes the call do nothing.
void SaveStringToStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszValue) {
    if (pArray && lpszSection && lpszKey) ArrayPut(pArray, lpszSection, lpszKey, lpszValue ? lpszValue : "");
}

// rValue changes only when TRUE is returned.
BOOL LoadStringFromStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, CString& rValue) {
    std::string value;
    if (!pArray || !lpszSection || !lpszKey || !ArrayGet(pArray, lpszSection, lpszKey, value)) return FALSE;
    rValue = value.c_str();
    return TRUE;
}

void SaveIntToStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, int nValue) {
    SaveStringToStringArray(pArray, lpszSection, lpszKey, std::to_string(nValue).c_str());
}

// The default also stands in for a value that is not a whole 32-bit decimal number, such as "12x".
int LoadIntFromStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, int nDefault) {
    std::string value;
    long long v = 0;
    if (!pArray || !lpszSection || !lpszKey || !ArrayGet(pArray, lpszSection, lpszKey, value)) return nDefault;
    return ParseInt(value, INT32_MIN, INT32_MAX, v) ? static_cast<int>(v) : nDefault;
}

// Writes each line followed by CRLF, the last one included. An empty array writes nothing and
// returns S_OK.
HRESULT StringArrayWriteToStream(CStringArray* pArray, IStream* pStream) {
    if (!pArray || !pStream) return E_INVALIDARG;
    std::string text;
    size_t total = 0;
    // Adds up the final length first, two more per line for its CRLF, so that the text is
    // allocated once.
    for (INT_PTR i = 0; i < pArray->GetSize(); ++i)
        total += static_cast<size_t>(pArray->ElementAt(i).GetLength()) + 2;
    text.reserve(total);
    for (INT_PTR i = 0; i < pArray->GetSize(); ++i) {
        text.append(static_cast<LPCSTR>(pArray->ElementAt(i)), static_cast<size_t>(pArray->ElementAt(i).GetLength()));
        text.append("\r\n");
    }
    for (size_t done = 0; done < text.size();) {
        // Write takes a 32-bit length, so larger texts go in pieces of at most 1 GiB. A partial
        // write goes on from where it stopped.
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(text.size() - done, 1u << 30));
        ULONG written = 0;
        const HRESULT hr = pStream->Write(text.data() + done, chunk, &written);
        if (FAILED(hr)) return hr;
        // A success that wrote nothing would otherwise repeat this loop forever.
        if (written == 0) return STG_E_MEDIUMFULL;
        done += written;
    }
    return S_OK;
}

// The array is emptied first and filled only after the whole text has passed its checks, so a
// FALSE return leaves a given array empty.
BOOL StringArrayReadFromStream(CStringArray* pArray, IStream* pStream) {
    if (!pArray) return FALSE;
    pArray->RemoveAll();
    if (!pStream) return FALSE;
    std::string text;
    char buffer[16384];
    for (;;) {
        ULONG got = 0;
        if (FAILED(pStream->Read(buffer, sizeof buffer, &got))) return FALSE;
        if (got == 0) break;
        text.append(buffer, got);
    }
    // Lines are made from zero-terminated text, and a zero byte inside would cut one short.
    if (text.find('\0') != std::string::npos) return FALSE;
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end - start > kMaxLine) return FALSE;
        ++lines;
        start = end + 1;
    }
    // Size 0 with the line count as the growth step lets the Add calls below work without repeated
    // reallocation; the step is capped at 2^20.
    pArray->SetSize(0, static_cast<INT_PTR>(std::min<size_t>(lines, 1u << 20)));
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        // Accepts both CRLF and LF. "a\r\nb" gives two lines, and "a\r\n" gives one, as a final
        // line break does not start another.
        if (stop > start && text[stop - 1] == '\r') --stop;
        pArray->Add(CString(text.substr(start, stop - start).c_str()));
        start = end + 1;
    }
    return TRUE;
}

BOOL ProfileGetString(LPCSTR lpszFile, LPCSTR lpszSection, LPCSTR lpszKey, CString& rValue) {
    std::string value;
    if (!FileGet(lpszFile, lpszSection, lpszKey, value)) return FALSE;
    rValue = value.c_str();
    return TRUE;
}

BOOL ProfileWriteString(LPCSTR lpszFile, LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszValue) {
    return FilePut(lpszFile, lpszSection, lpszKey, lpszValue) ? TRUE : FALSE;
}

// ---- escaping -----------------------------------------------------------------------------------

CString EscapeProfileText(LPCSTR lpszText) {
    const std::string text(lpszText ? lpszText : "");
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool edge = i == 0 || i + 1 == text.size();
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || (edge && (c == ' ' || c == '"' || c == '\''))) {
            // Backslash, x, two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return CString(out.c_str());
}

BOOL UnescapeProfileText(LPCSTR lpszText, CString& rText) {
    const std::string text(lpszText ? lpszText : "");
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        if (i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            const char c = static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16));
            // A zero would end the C string early and silently drop the rest.
            if (c == 0) return FALSE;
            out += c;
            i += 3;
            continue;
        }
        return FALSE;
    }
    rText = out.c_str();
    return TRUE;
}

// ---- objects ------------------------------------------------------------------------------------

BOOL CNamedObject::OnSave(LPCSTR lpszSection, LPCSTR lpszFile) {
    if (!lpszSection || !lpszFile) return FALSE;
    // Goes first because OnLoad starts with it; if even this cannot be written, nothing else is
    // tried.
    if (!FilePut(lpszFile, lpszSection, "Kind", std::to_string(m_nKind).c_str())) return FALSE;
    FilePut(lpszFile, lpszSection, "Name", EscapeProfileText(m_strName));
    FilePut(lpszFile, lpszSection, "Active", m_bActive ? "1" : "0");
    if (m_pProps)
        for (int i = 0; i < m_pProps->GetCount(); ++i) {
            const CObjXDBPropColl::SProp& p = m_pProps->GetAt(i);
            // Name and active state already have keys of their own above.
            if (p.nId == NOBJ_PROP_NAME || p.nId == NOBJ_PROP_ACTIVE) continue;
            // A property whose type has no text form gets no key, and OnLoad then keeps the value
            // the object has.
            SaveProperty(lpszFile, lpszSection, p.nId, p.value);
        }
    if (m_pMembers) {
        FilePut(lpszFile, lpszSection, "Members", std::to_string(m_pMembers->GetSize()).c_str());
        for (int i = 0; i < m_pMembers->GetSize(); ++i)
            if (CNamedObject* member = m_pMembers->GetAt(i))
                member->OnSave((std::string(lpszSection) + "." + std::to_string(i)).c_str(), lpszFile);
    }
    return TRUE;
}

// Loads into an object of the right kind. Kind and name are checked before anything is changed, so
// a refusal by these checks leaves the object as it was; after that, missing or malformed values
// are passed over one by one.
BOOL CNamedObject::OnLoad(LPCSTR lpszSection, LPCSTR lpszFile) {
    if (!lpszSection || !lpszFile) return FALSE;
    std::string text;
    long long kind = 0;
    if (!FileGet(lpszFile, lpszSection, "Kind", text) || !ParseInt(text, 0, 0xFFFF, kind) || kind != m_nKind)
        return FALSE;
    CString name;
    if (!FileGet(lpszFile, lpszSection, "Name", text) || !UnescapeProfileText(text.c_str(), name)) return FALSE;
    GiveName(name);
    if (FileGet(lpszFile, lpszSection, "Active", text) && (text == "0" || text == "1")) SetActive(text == "1");
    // Goes by the properties the object has, not by the keys in the file, so unknown ids in the
    // file are ignored.
    if (m_pProps)
        for (int i = 0; i < m_pProps->GetCount(); ++i) {
            const UINT id = m_pProps->GetAt(i).nId;
            if (id == NOBJ_PROP_NAME || id == NOBJ_PROP_ACTIVE) continue;
            VARIANT value;
            VariantInit(&value);
            if (LoadProperty(lpszFile, lpszSection, id, value)) m_pProps->SetValue(id, value);
            // Frees the text or array that LoadProperty may have made; after a failed load the
            // variant is still empty.
            VariantClear(&value);
        }
    if (m_pMembers && FileGet(lpszFile, lpszSection, "Members", text)) {
        long long count = 0;
        // With a malformed count the present members stay; with a good one they are replaced by
        // those in the file.
        if (ParseInt(text, 0, INT32_MAX, count)) {
            m_pMembers->RemoveAll();
            // Only objects of the set's member kind, which hold no members themselves: a file cannot
            // nest sets.
            const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(m_nKind);
            // 0 for a kind without members. It matches nothing, because the kind read below must
            // be at least 1.
            const long long memberKind = info ? info->nMemberKind : 0;
            for (long long i = 0; i < count; ++i) {
                const std::string section = std::string(lpszSection) + "." + std::to_string(i);
                // The count is just an upper limit: "Members=1000000" with two sections ends at
                // the third step.
                if (!FileHasSection(lpszFile, section.c_str())) break;
                long long kind = 0;
                if (!FileGet(lpszFile, section.c_str(), "Kind", text) || !ParseInt(text, 1, 0xFFFF, kind) ||
                    kind != memberKind)
                    continue;
                if (CNamedObject* member = LoadNamedObject(section.c_str(), lpszFile)) m_pMembers->Add(member);
            }
        }
    }
    return TRUE;
}

// Reads just the name, without making an object. The buffer is emptied first, so it holds "" after
// a failure in reading.
BOOL LoadNamedObjectName(LPCSTR lpszSection, LPSTR lpszName, int nSize, LPCSTR lpszFile) {
    std::string text;
    CString name;
    if (!lpszName || nSize <= 0) return FALSE;
    lpszName[0] = 0;
    if (!FileGet(lpszFile, lpszSection, "Name", text) || !UnescapeProfileText(text.c_str(), name)) return FALSE;
    // Copies at most nSize - 1 characters and adds the zero: with nSize 5, "Layers" becomes
    // "Laye".
    lstrcpynA(lpszName, name, nSize);
    return TRUE;
}

// Makes an object by copying the template of its kind and loading the section into the copy.
// Returns null, with nothing left behind, for an unknown kind, a missing name or a failed load.
CNamedObject* LoadNamedObject(LPCSTR lpszSection, LPCSTR lpszFile) {
    std::string text;
    long long kind = 0;
    if (!FileGet(lpszFile, lpszSection, "Kind", text) || !ParseInt(text, 1, 0xFFFF, kind)) return nullptr;
    // A cheap test before the copy is made, since OnLoad would refuse a section without a name
    // anyway.
    if (!FileGet(lpszFile, lpszSection, "Name", text)) return nullptr;
    CNamedObject* tmpl = GetNamedObjectTypeTemplate(static_cast<int>(kind));
    if (!tmpl) return nullptr;
    CNamedObject* object = tmpl->CreateCopy(NOBJ_COPY_VALUES | NOBJ_COPY_NOATTACH);
    if (!object) return nullptr;
    if (!object->OnLoad(lpszSection, lpszFile)) {
        object->DeleteThis();
        return nullptr;
    }
    return object;
}

// Writes "Count" under "Objects" and each object into a section named by its index, "0", "1" and
// so on. A null collection is saved as one with a count of 0.
BOOL SaveNamedObjectCollection(CNamedObjectsArray* pCollection, LPCSTR lpszSection, LPCSTR lpszFile) {
    if (!lpszFile) return FALSE;
    const int count = pCollection ? pCollection->GetSize() : 0;
    if (!FilePut(lpszFile, "Objects", "Count", std::to_string(count).c_str())) return FALSE;
    for (int i = 0; i < count; ++i)
        if (CNamedObject* object = pCollection->GetAt(i)) object->OnSave(std::to_string(i).c_str(), lpszFile);
    (void)lpszSection;
    return TRUE;
}

// Appends to what the collection already holds and returns how many objects were added. A section
// that cannot be loaded is skipped, so the result may be smaller than "Count".
int LoadNamedObjectCollection(CNamedObjectsArray* pCollection, LPCSTR, LPCSTR lpszFile) {
    if (!pCollection || !lpszFile) return 0;
    std::string text;
    long long count = 0;
    if (!FileGet(lpszFile, "Objects", "Count", text) || !ParseInt(text, 0, INT32_MAX, count)) return 0;
    int made = 0;
    for (long long i = 0; i < count; ++i) {
        const std::string section = std::to_string(i);
        // Ends at the first missing section, so an overstated count costs one extra lookup and not
        // a long run of them.
        if (!FileHasSection(lpszFile, section.c_str())) break;
        if (CNamedObject* object = LoadNamedObject(section.c_str(), lpszFile)) {
            pCollection->Add(object);
            ++made;
        }
    }
    return made;
}
