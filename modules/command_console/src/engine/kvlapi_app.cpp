// The command line's parser functions.
#include "kvlapi_app.h"

#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_ib.h"
#include "kvlapi_cmd_lm.h"
#include "kvlhost.h"
#include "recent.h"
#include "stringtree.h"

#include <calculator.h>
#include <coredb.h>
#include <gxole.h>
#include <oleauto.h>
#include <tracelib.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns the text of a command line into typed values, points, display text or an input kind. Each
// text goes through ParseLine, which makes its items children of one root; conversion then tries
// the plain number form first and the calculator second. appClassifyInput sits on top: it tries a
// variable expression, then a single item as field value, field, option or command, and last a
// list of points. Results leave as VARIANTs that own an array or a string, so the caller passes an
// initialized VARIANT and clears it afterwards. Mode word, active drawing and locale separator are
// read anew on each call and change the outcome.
constexpr const char* kAppTraceSource = "kvlapi_app";

// The line's items: the children of the root of "CmdLine(<line>)", parsed with the locale's list
// separator.
void ParseLine(const char* line, CStringTree* root) {
    // The wrapper makes the typed separators split arguments of one call: with ',' as separator
    // "1,2" becomes "CmdLine(1,2)" and the root gets the children 1 and 2. The separator has to be
    // set before Parse, which splits by it. A null line counts as empty text.
    CString text;
    text.Format("CmdLine(%s)", line ? line : "");
    root->InitListSeparator();
    root->Parse(text);
}

// A text converted as VariantChangeType converts it (no flags); false when it is no number.
bool ConvertDirectly(const CString& text, double* value) {
    // On failure `value` keeps what it held, so a caller may preset a default. The source string
    // is released before the result is tested, which covers both outcomes; a VT_R8 result owns
    // nothing and needs no clearing.
    VARIANT source, number;
    VariantInit(&source);
    VariantInit(&number);
    source.vt = VT_BSTR;
    source.bstrVal = gx::BstrFromAnsi(std::string_view(text, static_cast<size_t>(text.GetLength())));
    const HRESULT hr = VariantChangeType(&number, &source, 0, VT_R8);
    VariantClear(&source);
    if (FAILED(hr)) return false;
    *value = number.dblVal;
    return true;
}

// The calculator's value of a text; false for +-HUGE_VAL (no expression).
bool ConvertByCalculator(const CString& text, double* value) {
    const double v = CalcExpression(text, 1, nullptr);
    if (v == HUGE_VAL || v == -HUGE_VAL) return false;
    *value = v;
    return true;
}

// Moves the values into a new zero-based array of VARIANTs stored in `out` (VT_ARRAY|VT_VARIANT).
void StoreArray(std::vector<VARIANT>& values, VARIANT* out) {
    // Takes over the contents of `values`, which is empty afterwards. `out` is overwritten without
    // being cleared, so a caller whose VARIANT still owns something must clear it first. If no
    // array can be created, `out` is left VT_EMPTY.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    VARIANT* data = nullptr;
    if (array && SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
        // This is a bitwise move: strings now belong to the array. Emptying the vector right after
        // keeps the cleanup loop below from freeing them a second time; that loop has work only
        // when the array could not be filled.
        for (size_t k = 0; k < values.size(); ++k) data[k] = values[k]; // the array takes them
        SafeArrayUnaccessData(array);
        values.clear();
    }
    for (VARIANT& v : values) VariantClear(&v);
    values.clear();
    VariantInit(out);
    if (!array) return;
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
}

DrawingStruct* ActiveDrawing() {
    AppStruct* app = AppGetCurrentApp();
    return app ? AppRecActiveDrawing(app) : nullptr;
}

} // namespace

// Without a host, or when the host's call fails, the answer is plain values, so a line of unmarked
// numbers is then not grouped into points. The host reference is released here.
int appGetModeWord() {
    int word = KVL_MODE_PLAIN_VALUES;
    if (IHostApplication* app = kvlGetHostApplication()) {
        int value = 0;
        if (SUCCEEDED(app->GetModeWord(&value))) word = value;
        app->Release();
    }
    return word;
}

// Gives 0 for an absolute mark, 1 for a relative one, 3 for a polar one and 4 for none or an
// unknown one. appTextToPoint tests the first item for 0 or 1 and the second for 3.
int appPrefixMode(char mark) {
    switch (mark) {
    case '#':
    case '$':
        return 0;
    case '@':
        return 1;
    case '<':
    case '>':
        return 3;
    default:
        return 4;
    }
}

// Returns a static area that the next call overwrites and that nobody may free: the decimal
// character at offset 0 and the list separator at offset 2, each followed by a zero. The buffer
// size of 2 leaves room for one character, so a longer setting is cut to its first.
char* appReadIntlSettings() {
    static char area[4] = {'.', 0, ',', 0};
    char buffer[2] = {};
    GetProfileStringA("intl", "sDecimal", ".", buffer, 2);
    area[0] = buffer[0];
    area[1] = 0;
    buffer[0] = 0;
    GetProfileStringA("intl", "sList", ",", buffer, 2);
    area[2] = buffer[0];
    area[3] = 0;
    return area;
}

// Returns the number of items; with 0 items `out` stays untouched. Each item becomes a number if
// it converts directly, else the calculator's value, else its text. `computed` is set to 1 when
// the calculator supplied a value but is never reset, so the caller must zero it beforehand.
int appSplitValues(const char* text, VARIANT* out, int* computed) {
    CStringTree root;
    ParseLine(text, &root);
    const INT_PTR count = root.m_children.GetSize();
    if (count == 0) return 0;
    std::vector<VARIANT> values;
    values.reserve(static_cast<size_t>(count));
    for (INT_PTR k = 0; k < count; ++k) {
        const CString item = root.m_children[k].Rebuild();
        double v = 0;
        if (ConvertDirectly(item, &v)) {
            values.push_back(kvlMakeR8(v));
        } else if (ConvertByCalculator(item, &v)) {
            values.push_back(kvlMakeR8(v));
            if (computed) *computed = 1;
        } else {
            values.push_back(kvlMakeBstr(item));
        }
    }
    if (out) {
        VariantClear(out);
        StoreArray(values, out);
    } else {
        for (VARIANT& v : values) VariantClear(&v);
    }
    return static_cast<int>(count);
}

// Reads up to three items from `index` as one point and returns how many were there, 0 for no
// point. Missing items count as 0: the items 1,2,3,4 give (1,2,3) with 3 used, then (4,0,0) with 1
// used. The caller advances by that result.
int appTextToPoint(const CStringTree& tree, int index, double* x, double* y, double* z) {
    const INT_PTR count = tree.m_children.GetSize();
    if (index < 0 || index >= count) return 0;
    // Each item's whole text is converted, however long it is.
    CString texts[3];
    char prefixes[3] = {};
    int used = 0;
    for (int k = 0; k < 3; ++k) {
        if (index + k < count) {
            texts[k] = tree.m_children[index + k].Rebuild();
            prefixes[k] = tree.m_children[index + k].m_prefix;
            ++used;
        } else {
            texts[k] = "0";
        }
    }

    const int modeWord = appGetModeWord();
    const int a = appPrefixMode(prefixes[0]);
    const int b = appPrefixMode(prefixes[1]);
    const bool absolute = a == 0;
    bool relative = a == 1;
    const bool polar = b == 3;
    // A polar point is an offset unless its first item is marked absolute, whatever the mode word
    // says. The mode word decides only for points that are still neither absolute nor relative
    // here.
    if (polar && !absolute) relative = true;
    if (!absolute && !relative && (modeWord & KVL_MODE_RELATIVE)) relative = true;

    // Numbers in the active drawing's units; without a drawing plain numbers (angles in degrees). A
    // first item that is no number makes no point, so that a word is never taken for the origin.
    DrawingStruct* drawing = ActiveDrawing();
    const auto number = [drawing](const CString& text, double* value) {
        return drawing ? DrawingStdTextToNumeric(drawing, text, value) != 0 : ConvertDirectly(text, value);
    };
    *x = *y = *z = 0;
    if (polar) {
        double length = 0;
        if (!number(texts[0], &length)) return 0;
        // A length of practically zero has no direction, so the angle is not read and the offset
        // stays (0,0,0). Otherwise length 5 at 90 degrees gives about (0,5,0).
        if (std::fabs(length) > 1e-7) {
            double angle = 0;
            if (drawing) {
                DrawingStdTextToAngle(drawing, texts[1], &angle, 0);
            } else if (ConvertDirectly(texts[1], &angle)) {
                angle *= 3.14159265358979323846 / 180.0;
            }
            *x = length * std::cos(angle);
            *y = length * std::sin(angle);
        }
    } else {
        if (!number(texts[0], x)) return 0;
        number(texts[1], y);
        number(texts[2], z);
    }
    if (relative) {
        // The main window receives the vertex in lParam, and the coordinates it holds afterwards
        // are the base of the offset. SendMessage returns only once the message is handled, so the
        // vertex can be read and disposed of right here. If it still holds zeros, the offset
        // itself is the point.
        VertexStruct* vertex = VertexNewEx(0, 0, 0);
        SendMessageA(appGetMainWindow(), 4527, 0, reinterpret_cast<LPARAM>(vertex));
        if (vertex) {
            *x += VertexGetX(vertex);
            *y += VertexGetY(vertex);
            *z += VertexGetZ(vertex);
            VertexDispose(&vertex);
        }
    }
    return used;
}

// Returns the number of stored values, not of points: two points give 6. When no point comes out,
// or plain values are wanted and no item carries a mark, the text is split by appSplitValues
// instead, so the result may hold texts and any count. `out` may be null.
int appSplitPoints(const char* text, VARIANT* out) {
    CStringTree root;
    ParseLine(text, &root);
    const INT_PTR count = root.m_children.GetSize();
    if (count == 0) return 0;

    const int modeWord = appGetModeWord();
    bool pointsMode = !(modeWord & KVL_MODE_PLAIN_VALUES);
    // One marked item is enough to make the whole line points, even in plain value mode.
    for (INT_PTR k = 0; k < count && !pointsMode; ++k)
        if (root.m_children[k].m_prefix) pointsMode = true;

    if (pointsMode) {
        for (INT_PTR k = 0; k < count; ++k) {
            CStringTree& item = root.m_children[k];
            const CString rebuilt = item.Rebuild();
            double v = 0;
            // Only items that need the calculator are rewritten, "1+2" to "3" for instance; direct
            // numbers keep their typed text for the drawing's own conversion. The mark stays in
            // m_prefix, so a computed item can still be relative or polar. Its children must go,
            // or Rebuild would add the old expression parts to the new number.
            if (ConvertDirectly(rebuilt, &v) || !ConvertByCalculator(rebuilt, &v)) continue;
            // "%G" keeps six significant digits and at least two exponent digits ("1.5E+08"); a text
            // with three ("1.5E+008") reads back the same.
            item.m_text.Format("%G", v);
            item.m_children.RemoveAll();
        }
        std::vector<VARIANT> coordinates;
        for (int index = 0;;) {
            double x = 0, y = 0, z = 0;
            const int used = appTextToPoint(root, index, &x, &y, &z);
            // Stops at the end of the items or at a group whose first item is no number; points
            // gathered before that are kept.
            if (used <= 0) break;
            coordinates.push_back(kvlMakeR8(x));
            coordinates.push_back(kvlMakeR8(y));
            coordinates.push_back(kvlMakeR8(z));
            index += used;
        }
        if (!coordinates.empty()) {
            const int n = static_cast<int>(coordinates.size());
            if (out) {
                VariantClear(out);
                StoreArray(coordinates, out);
            }
            return n;
        }
    }
    return appSplitValues(text, out, nullptr);
}

// Drops what follows the last digit, so "12.50 mm" becomes "12.50". A digit inside a unit counts
// too: "5 m2" stays whole. Text without digits is unchanged.
void appCutAfterLastDigit(char* buffer) {
    if (!buffer) return;
    char* last = nullptr;
    for (char* p = buffer; *p; ++p)
        if (std::strchr("0123456789", *p)) last = p;
    if (last) last[1] = 0;
}

void appShortenNumberText(CString& text) {
    if (text.GetLength() >= 64 && g_bKVDebugEnable) KVDebugLine(kAppTraceSource, 494, "Too long text");
    char buffer[64] = {};
    // At most 63 characters are copied into the zeroed buffer, so the last byte remains the
    // terminator that strncpy does not write for a longer text.
    std::strncpy(buffer, text, 63);
    appCutAfterLastDigit(buffer);
    text = buffer;
}

// Builds the display form of a line. Items that convert directly are written in the active
// drawing's number format and shortened; words and expressions keep their text, as does everything
// when there is no drawing.
CString appNormalizeInput(const char* text, BOOL spaceAfterSeparator) {
    CStringTree root;
    ParseLine(text, &root);
    DrawingStruct* drawing = ActiveDrawing();
    CString out;
    for (INT_PTR k = 0; k < root.m_children.GetSize(); ++k) {
        CString item = root.m_children[k].Rebuild();
        double v = 0;
        if (drawing && ConvertDirectly(item, &v)) {
            char buffer[256] = {};
            DrawingStdNumericToText(drawing, v, buffer, 255);
            item = buffer;
            appShortenNumberText(item);
        }
        // Empty items are skipped before the separator is added, so they leave no doubled or
        // leading separator.
        if (item.IsEmpty()) continue;
        if (!out.IsEmpty()) {
            out += root.m_listSeparator;
            if (spaceAfterSeparator) out += ' ';
        }
        out += item;
    }
    return out;
}

namespace {

// The payload text of a VARIANT (VT_BSTR) as narrow text.
CString VariantText(const VARIANT& v) {
    return v.vt == VT_BSTR ? CString(gx::BstrToAnsi(v.bstrVal).c_str()) : CString();
}

// Replaces the array of `payload` by one of two elements: its element 0 and the field name.
void MakeFieldValue(VARIANT* payload, const char* fieldName) {
    // SafeArrayGetElement hands out a copy of element 0, so the old array can be cleared before
    // the new pair is stored. Clearing has to come first because StoreArray overwrites the
    // payload.
    std::vector<VARIANT> pair(2);
    VariantInit(&pair[0]);
    SAFEARRAY* array = payload->parray;
    LONG zero = 0;
    SafeArrayGetElement(array, &zero, &pair[0]);
    pair[1] = kvlMakeBstr(fieldName);
    VariantClear(payload);
    StoreArray(pair, payload);
}

// Whether an item's text is all of the line it was read from: the parser leaves out brackets it
// cannot pair and what follows a closing one ("line(", "line)x"), so an item holding fewer brackets
// than the line is only a part of it.
bool HoldsTheWholeLine(const CString& item, const CString& line) {
    const auto brackets = [](const CString& text) {
        int count = 0;
        for (int k = 0; k < text.GetLength(); ++k)
            if (text[k] == '(' || text[k] == ')') ++count;
        return count;
    };
    return brackets(item) == brackets(line);
}

} // namespace

// Returns a KVL_INPUT_ code and puts the matching payload into `out`, which is cleared first and
// then owns it. For KVL_INPUT_NONE `out` is left as it was. The order of the tests is the
// precedence: an earlier match hides the later ones.
int appClassifyInput(HWND sender, const char* text, VARIANT* out) {
    const CString line = text ? text : "";
    CString keyword, value = line;
    // Character 1 separates an optional field name from the value, and a second one ends the
    // value: "Radius", mark, "5", mark, "x" gives the keyword "Radius" and the value "5".
    const int split = line.Find('\1');
    if (split >= 0) {
        keyword = line.Left(split);
        value = line.Mid(split + 1);
        const int second = value.Find('\1');
        if (second >= 0) value = value.Left(second);
    }

    // Tested before the line is split, so a value accepted here is evaluated and never reaches the
    // field and command tests. The result is shown as text, and an evaluation that yields no
    // number shows "Unknown command".
    if (IsVariableDefined(value, nullptr, nullptr, nullptr, 1)) {
        if (g_bKVDebugEnable && !IsWindow(sender))
            KVDebugLine(kAppTraceSource, 952, "Invalid Command Sender Window");
        const double result = ProcessExpression(value, 1, sender);
        CString shown = "Unknown command";
        if (result != HUGE_VAL && result != -HUGE_VAL) shown.Format("%G", result);
        VariantClear(out);
        *out = kvlMakeBstr(shown);
        return KVL_INPUT_EXPRESSION;
    }

    int computed = 0;
    VARIANT values;
    VariantInit(&values);
    const int n = appSplitValues(value, &values, &computed);
    if (n == 0) return KVL_INPUT_NONE;
    if (computed) recentAdd(8, -1, value);

    if (n == 1) {
        VARIANT single;
        VariantInit(&single);
        LONG zero = 0;
        SafeArrayGetElement(values.parray, &zero, &single);
        int code = KVL_INPUT_NONE;
        if (!keyword.IsEmpty() && commandInspectorBarCheckValue(keyword, &single)) {
            MakeFieldValue(&values, keyword);
            code = KVL_INPUT_FIELD_VALUE;
        } else if (commandInspectorBarIsActive()) {
            // While the inspector bar is active, a single item is taken as a field value with an
            // empty name, even if the same word would name a command.
            MakeFieldValue(&values, "");
            code = KVL_INPUT_FIELD_VALUE;
        } else {
            // A text is tested as it is; a number by the whole value text.
            const bool isText = single.vt == VT_BSTR;
            CString name = isText ? VariantText(single) : value;
            VARIANT empty;
            VariantInit(&empty);
            if (isText && !HoldsTheWholeLine(name, value)) {
                // The word is only part of the line: the line names nothing.
            } else if (commandInspectorBarCheckValue(name, &empty)) {
                code = KVL_INPUT_FIELD;
            } else if (commandLocalMenuIsOption(name)) {
                code = KVL_INPUT_OPTION;
            } else {
                // A number is looked up by its typed text, not its converted value, so a command
                // or alias made of digits can be found. Blanks are trimmed for this last test
                // only.
                if (!isText) name.Trim();
                if (commandFind(name, nullptr, nullptr)) code = KVL_INPUT_COMMAND;
            }
            if (code != KVL_INPUT_NONE) {
                // `values` still owns the array from the split, so it is cleared before the name
                // replaces it. In the field value case it already holds the pair made above and
                // passes to `out` unchanged.
                VariantClear(&values);
                values = kvlMakeBstr(name);
            }
        }
        VariantClear(&single);
        if (code != KVL_INPUT_NONE) {
            VariantClear(out);
            *out = values;
            return code;
        }
    }
    VariantClear(&values);

    VARIANT points;
    VariantInit(&points);
    // Reached by several items, or by one that matched nothing above. In plain value mode "1,2"
    // arrives here as two numbers and is still reported as KVL_INPUT_POINTS, so a receiver must
    // not assume groups of three.
    if (appSplitPoints(value, &points) == 0) return KVL_INPUT_NONE;
    VARIANT* data = nullptr;
    bool allNumbers = points.vt == (VT_ARRAY | VT_VARIANT) &&
                      SUCCEEDED(SafeArrayAccessData(points.parray, reinterpret_cast<void**>(&data)));
    if (allNumbers) {
        const LONG count = static_cast<LONG>(points.parray->rgsabound[0].cElements);
        // Converts in place and stops at the first element that is no number; one leftover word
        // rejects the whole line.
        for (LONG k = 0; k < count && allNumbers; ++k)
            allNumbers = SUCCEEDED(VariantChangeType(&data[k], &data[k], 0, VT_R8));
        // The array must be unlocked before it is cleared or handed on, since a locked SAFEARRAY
        // cannot be destroyed.
        SafeArrayUnaccessData(points.parray);
    }
    if (!allNumbers) {
        VariantClear(&points);
        return KVL_INPUT_NONE;
    }
    VariantClear(out);
    *out = points;
    return KVL_INPUT_POINTS;
}
