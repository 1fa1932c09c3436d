// What tool libraries read and write of the drawing database beside picking: lengths and angles as
// text in the drawing's units, the linear precision, the change counter, the tool-state word, the
// edit-point list, property flags, owners and the constraint switches.
#include "records.h"
#include "undo.h"

#include <coredb/layouts.h>
#include <hostapp.h>
#include <hosttools.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace toolsupport {

constexpr double kPi = 3.14159265358979323846;

struct ConstraintSwitches {
    bool dcm = false;
    bool autoAdd = false;
};
ConstraintSwitches& Switches() {
    static ConstraintSwitches switches;
    return switches;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A leading number (an optional sign, digits, a fraction and an exponent) and the trimmed rest.
bool SplitNumber(const char* text, double& value, std::string_view& rest) {
    if (!text) return false;
    std::string_view s = TrimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return false; // one sign only
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end == s.data() || !std::isfinite(value)) return false;
    if (negative) value = -value;
    rest = TrimBlanks(std::string_view(end, size_t(s.data() + s.size() - end)));
    return true;
}

AppStruct* AppOf(DrawingStruct* d) {
    AppStruct* app = d ? d->app : nullptr;
    return app ? app : hostdb::CurrentAppOrNull();
}

// The millimetres of one drawing unit: the unit variable 20531 names; millimetres without a drawing.
double DrawingUnitMm(DrawingStruct* d) {
    return d ? UnitsGetLinearUnitInMm(d->variables) : 1.0;
}

int AngleUnit(DrawingStruct* d, int mode) {
    if (mode >= ANGLE_UNIT_DEGREES && mode <= ANGLE_UNIT_GRADS) return mode;
    int unit = ANGLE_UNIT_DEGREES;
    if (d && TableGetIntVar(d->variables, DRAWING_VAR_ANGLE_UNIT, &unit) && unit >= ANGLE_UNIT_DEGREES &&
        unit <= ANGLE_UNIT_GRADS)
        return unit;
    return ANGLE_UNIT_DEGREES;
}

// Radians per unit of an angle unit.
double RadiansPer(int unit) {
    switch (unit) {
    case ANGLE_UNIT_RADIANS:
        return 1.0;
    case ANGLE_UNIT_GRADS:
        return kPi / 200.0;
    default:
        return kPi / 180.0;
    }
}

int AngleUnitOfSuffix(std::string_view suffix) {
    std::string lower(suffix);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "deg" || lower == "d") return ANGLE_UNIT_DEGREES;
    if (lower == "rad" || lower == "r") return ANGLE_UNIT_RADIANS;
    if (lower == "grad" || lower == "g") return ANGLE_UNIT_GRADS;
    return 0;
}

// A live graphic of a handle (null when it was disposed or the handle holds another record).
GraphicStruct* GraphicOfHandle(INT32 handle) {
    return handle ? static_cast<GraphicStruct*>(I4ToHostHandle(handle)) : nullptr;
}

GraphicStruct* EditPointAt(DrawingStruct* d, HostPosition* pos) {
    if (!d || !pos) return nullptr;
    while (*pos >= 0 && size_t(*pos) < d->editPoints.size()) {
        GraphicStruct* g = GraphicOfHandle(d->editPoints[size_t((*pos)++)]);
        if (g) return g;
    }
    return nullptr;
}

} // namespace toolsupport

namespace hostdb {

void DrawingChanged(DrawingStruct* d) {
    if (d) ++d->changeCounter;
}

} // namespace hostdb

extern "C" {

int DrawingStdTextToNumeric(DrawingStruct* drawing, const char* text, double* value) {
    double number = 0.0;
    std::string_view rest;
    if (!value || !toolsupport::SplitNumber(text, number, rest)) return 0;
    if (!rest.empty()) {
        double unitMm = 0.0;
        if (!AppGetLUnitValue(toolsupport::AppOf(drawing), std::string(rest).c_str(), 0, &unitMm, nullptr) ||
            !(unitMm > 0.0))
            return 0;
        number = number * unitMm / toolsupport::DrawingUnitMm(drawing);
        if (!std::isfinite(number)) return 0;
    }
    *value = number;
    return 1;
}

int DrawingStdTextToAngle(DrawingStruct* drawing, const char* text, double* radians, int mode) {
    double number = 0.0;
    std::string_view rest;
    if (!radians || !toolsupport::SplitNumber(text, number, rest)) return 0;
    int unit = toolsupport::AngleUnit(drawing, mode);
    if (!rest.empty()) {
        unit = toolsupport::AngleUnitOfSuffix(rest);
        if (!unit) return 0;
    }
    *radians = number * toolsupport::RadiansPer(unit);
    return 1;
}

int DrawingStdNumericToText(DrawingStruct* drawing, double value, char* buf, int size, int withUnit) {
    char number[64];
    DoubleToString('.', value, UnitsGetLinearPrec(drawing ? drawing->variables : nullptr), number);
    std::string text = number;
    if (withUnit && drawing) {
        char unit[64] = "";
        if (TableGetStringVar(drawing->variables, DRAWING_VAR_UNIT_NAME, unit, sizeof unit) && *unit)
            text += std::string(" ") + unit;
    }
    return hostdb::CopyText(text, buf, size);
}

int DrawingStdAngleToText(DrawingStruct* drawing, double radians, char* buf, int size, int mode, int) {
    const int unit = toolsupport::AngleUnit(drawing, mode);
    double value = radians / toolsupport::RadiansPer(unit);
    // A value that rounds to nothing at the precision shown is written as 0, never as "-0".
    if (std::fabs(value) < 1e-12) value = 0.0;
    char number[64];
    DoubleToString('.', value, UnitsGetLinearPrec(drawing ? drawing->variables : nullptr), number);
    return hostdb::CopyText(number, buf, size);
}

int UnitsGetLinearPrec(TableStruct* variables) {
    int prec = 7;
    if (!variables || !TableGetIntVar(variables, DRAWING_VAR_LINEAR_PREC, &prec)) return 7;
    return std::clamp(prec, 1, 17);
}

DWORD DrawingRecChangeCounter(const DrawingStruct* drawing) {
    return drawing ? drawing->changeCounter : 0;
}

DWORD DrawingRecToolState(const DrawingStruct* drawing) {
    return drawing ? drawing->toolState : 0;
}

void DrawingRecSetToolState(DrawingStruct* drawing, DWORD word) {
    if (drawing) drawing->toolState = word;
}

GraphicStruct* DrawingEPGraphicFirst(DrawingStruct* drawing, HostPosition* pos) {
    if (!pos) return nullptr;
    *pos = 0;
    return toolsupport::EditPointAt(drawing, pos);
}

GraphicStruct* DrawingEPGraphicNext(DrawingStruct* drawing, HostPosition* pos) {
    return toolsupport::EditPointAt(drawing, pos);
}

DWORD prGraphicGetFlags(GraphicStruct* graphic) {
    return graphic ? hostdb::Rare(graphic).propertyFlags : 0;
}

void prGraphicSetFlags(GraphicStruct* graphic, DWORD flags) {
    if (graphic) hostdb::RareOf(graphic).propertyFlags = flags;
}

GraphicStruct* GraphicRecOwner(const GraphicStruct* graphic) {
    return graphic ? toolsupport::GraphicOfHandle(hostdb::Rare(graphic).owner) : nullptr;
}

void GraphicRecSetOwner(GraphicStruct* graphic, GraphicStruct* owner) {
    if (graphic && graphic != owner) hostdb::RareOf(graphic).owner = HostHandleToI4(owner);
}

int kvIsDCMEnable(DrawingStruct*) {
    return toolsupport::Switches().dcm ? 1 : 0;
}

int kvIsAutoAddConstraint(DrawingStruct*) {
    return toolsupport::Switches().autoAdd ? 1 : 0;
}

} // extern "C"

// ---- host controls ------------------------------------------------------------------------------

void HostSetEditPointGraphics(DrawingStruct* drawing, const std::vector<GraphicStruct*>& graphics) {
    if (!drawing) return;
    drawing->editPoints.clear();
    for (GraphicStruct* g : graphics)
        if (g) drawing->editPoints.push_back(HostHandleToI4(g));
}

void HostSetConstraintSwitches(bool dcmEnabled, bool autoAdd) {
    toolsupport::Switches() = {dcmEnabled, autoAdd};
}
