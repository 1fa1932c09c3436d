/*
 * Creates the concrete converters and holds what they share: options, argument checks and the
 * building of Tk database entities. The Convert methods here build nothing; those that take
 * geometry to check return an error code for bad input and otherwise mostly kNotHandled. Entities
 * are prepared first (defaults, handle, hook, geometry) and added to an entity list in a separate
 * step. A block is opened by BeginBlock, filled through AddToBlock, closed by EndBlock and then
 * placed by InsertBlock, with the BlockInfo carrying its handle, entity list and placement from
 * call to call.
 */
#include "convert/sdaconverter.h"

#include "convert/acisconverter.h"
#include "convert/bsplinesurface.h"
#include "convert/tesselationconverter.h"
#include "convert/wireframeconverter.h"

#include <cmath>
#include <cstdio>
#include <new>

// Brings a record to a known empty state; the caller must still set owner and entities, since
// CheckRecord refuses a record without them.
void InitConversionInfo(SDA::ConversionInfo* record) {
    if (!record) return;
    record->database = nullptr;
    record->owner = TkHandle{};
    record->entities = nullptr;
    record->hook = nullptr;
    record->placement.SetIdentity();
    record->parent = nullptr;
    record->direct = 0;
}

namespace SDA {

namespace {

bool Finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Matrix& a) {
    for (int r = 0; r < 3; ++r)
        if (!Finite(a.Row(r))) return false;
    return true;
}

// Within tol of the target; false for a value that is not a number.
bool Near(double value, double target, double tol) {
    return std::fabs(value - target) <= tol;
}

} // namespace

// The result is cleared before the other checks, so it is null after every failure except a null
// out itself. The caller owns the new converter. An unknown kind gives kNotHandled, and anything
// thrown during construction is reported as kNoMemory.
int CreateConverter(int kind, TkDatabase* database, SDAConverter** out) {
    if (!out) return kNullArgument;
    *out = nullptr;
    if (!database) return kNullArgument;
    try {
        switch (kind) {
        case kWireframe:
            *out = new WireframeConverter(database);
            return 0;
        case kAcis:
            *out = new AcisConverter(database);
            return 0;
        case kTesselation:
            *out = new TesselationConverter(database);
            return 0;
        default:
            return kNotHandled;
        }
    } catch (...) {
        *out = nullptr;
        return kNoMemory;
    }
}

// The model space entity list is kept only when both the handle and the block record are found; a
// null database skips the lookup.
BaseConverter::BaseConverter(TkDatabase* database) : m_database(database) {
    if (database && TkSpaceBlockHandle(database, &m_modelSpace, 1)) {
        TkBlockRecord record{};
        if (TkGetBlockRecord(database, m_modelSpace, &record)) m_modelEntities = record.entities;
    }
}

// ---------------------------------------------------------------------------------------------
// Options and hook

int BaseConverter::GetOption(int id, int* out) {
    if (id != 1 && id != 2 && id != 5) return kUnknownOption;
    if (!out) return kNullArgument;
    *out = id == 1 ? !m_option1 : id == 2 ? m_option2 : m_option5;
    return 0;
}

// Option 1 is stored inverted and GetOption inverts it back, so setting 1 stores 0 and reads as 1.
// Option 5 keeps the low 8 bits. A refused value leaves the old setting in place.
int BaseConverter::SetOption(int id, int value, int) {
    switch (id) {
    case 1:
        if (value != 0 && value != 1) return kOptionRange;
        m_option1 = !value;
        return 0;
    case 2:
        if (value > 256) return kInvalidData;
        m_option2 = value;
        return 0;
    case 5:
        m_option5 = static_cast<uint8_t>(value);
        return 0;
    default:
        return kUnknownOption;
    }
}

// Replaces the hook set before; null turns the hook off.
int BaseConverter::SetEntityHook(HeaderConverter* hook) {
    m_hook = hook;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Input checks

int BaseConverter::CheckPlacement(const Transform& placement) {
    // Near is false for a value that is not a number, so such matrices fail here. The determinant
    // must be +1, which also refuses mirrored placements.
    if (!Near(placement.Determinant(), 1, 1e-4)) return kNotOrthonormal;
    for (int c = 0; c < 3; ++c)
        if (!Near(placement.Column(c).Length(), 1, 1e-4)) return kNotOrthonormal;
    // Unit columns span a volume of 1 only when they are perpendicular. Two columns 0.01 rad off
    // square give about 0.99995 and pass, 0.02 rad give 0.9998 and fail.
    if (!Near(placement.Column(0).Cross(placement.Column(1)).Dot(placement.Column(2)), 1, 1e-4))
        return kNotOrthonormal;
    if (!Finite(placement.t)) return kNotOrthonormal;
    return 0;
}

int BaseConverter::CheckRecord(const ConversionInfo* record) {
    if (!record || !record->entities || TkIsNullHandle(record->owner)) return kNullArgument;
    return CheckPlacement(record->placement);
}

int BaseConverter::CheckContour(const Contour* contour) {
    if (!contour) return kNullArgument;
    if (contour->GetCurveCount() == 0) return kInvalidData;
    return CheckPlacement(contour->Placement());
}

int BaseConverter::ConvertEllipsoid(const Transform* placement, const Vector* radii, ConversionInfo* record) {
    if (int r = CheckRecord(record)) return r;
    if (!placement || !radii) return kNullArgument;
    // The comparison is negated so that a radius that is not a number is refused as well. The
    // placement below only has to be finite, not orthonormal.
    for (double radius : {radii->x, radii->y, radii->z})
        if (!(radius > 1e-8) || !std::isfinite(radius)) return kRadiusTooSmall;
    if (!Finite(*placement) || !Finite(placement->t)) return kInvalidData;
    return kNotHandled;
}

int BaseConverter::ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) {
    if (int r = CheckRecord(record)) return r;
    if (!first || !second) return kNullArgument;
    for (const Ellipse* e : {first, second})
        if (!Finite(e->Placement()) || !Finite(e->t) || !std::isfinite(e->r1) || !std::isfinite(e->r2))
            return kInvalidData;
    Vector n1 = first->Column(2), n2 = second->Column(2);
    n1.Normalize();
    n2.Normalize();
    // Both normals must point the same way: opposite ones have a dot product of -1, giving 2 here.
    if (!(std::fabs(1 - n1.Dot(n2)) <= 0.01)) return kNotParallel;
    // Tested before the axis is built, since coinciding centres leave no direction to normalise.
    if (first->t.IsEqual(second->t)) return kSameCentre;
    Vector axis = first->t - second->t;
    axis.Normalize();
    const double along = axis.Dot(n1);
    // The line between the centres may run with or against the normal but must stay within about 8
    // degrees of it, so oblique cones are refused.
    if (!(along <= -0.99 || along >= 0.99)) return kNotParallel;
    const double r1 = first->r1, r2 = first->r2, s1 = second->r1, s2 = second->r2;
    // The second ellipse may shrink to a point, with both radii 0, but not to a line. Otherwise
    // both radii must scale alike: 4 by 2 against 2 by 1 gives the ratios 2 and 2.
    if ((s1 == 0) != (s2 == 0)) return kInvalidData;
    if (s1 != 0 && s2 != 0 && !(std::fabs(r1 / s1 - r2 / s2) <= 0.01)) return kInvalidData;
    return kNotHandled;
}

int BaseConverter::ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                                         ConversionInfo* record) {
    if (!surface || !placement) return kNullArgument;
    if (int r = surface->Validate()) return r;
    if (int r = CheckPlacement(*placement)) return r;
    if (int r = CheckRecord(record)) return r;
    return kNotHandled;
}

// The contours must pair up curve by curve. The first pair whose start points lie more than 1e-4
// apart shows that the contours differ and ends the test with kNotHandled; kSameContours results
// when no compared pair does.
int BaseConverter::ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) {
    if (int r = CheckRecord(record)) return r;
    if (int r = CheckContour(first)) return r;
    if (int r = CheckContour(second)) return r;
    if (first->GetCurveCount() != second->GetCurveCount()) return kInvalidData;
    if (first->GetVertexCount() != second->GetVertexCount()) return kInvalidData;
    for (unsigned i = 0; i < first->GetCurveCount(); ++i) {
        const Linear* a = first->GetCurve(i);
        const Linear* b = second->GetCurve(i);
        // A pair with a missing curve is skipped and so does not count as a difference.
        if (!a || !b) continue;
        Vector p, q;
        a->StartPoint(p);
        b->StartPoint(q);
        if (!((p - q).Length() <= 1e-4)) return kNotHandled;
    }
    return kSameContours;
}

int BaseConverter::ConvertReserved(int, int) {
    return kNotHandled;
}

int BaseConverter::ConvertBRep(const void*, size_t, ConversionInfo*) {
    return kNotHandled;
}

int BaseConverter::ConvertTorus(const Transform* placement, double major, double minor,
                                ConversionInfo* record) {
    // The radii are checked before the pointers, so a bad radius decides the code even when the
    // placement is null. The two radii are not compared with each other.
    if (!(major > 0) || !(minor > 0) || !std::isfinite(major) || !std::isfinite(minor)) return kInvalidData;
    if (!placement) return kNullArgument;
    if (int r = CheckPlacement(*placement)) return r;
    if (int r = CheckRecord(record)) return r;
    return kNotHandled;
}

int BaseConverter::ConvertRevolution(Contour* contour, double start, double end, ConversionInfo* record) {
    if (int r = CheckRecord(record)) return r;
    if (int r = CheckContour(contour)) return r;
    // The sweep must run forwards, measure at least 1e-4 and exceed a full turn by no more than
    // 1e-4. From 0 to 6.2832 passes, from 0 to 6.4 does not. Angles that are not numbers fail the
    // comparisons.
    const bool valid = std::fabs(start - end) >= 1e-4 && start < end && end - start - 2 * kPi <= 1e-4;
    if (!valid) return kInvalidData;
    return kNotHandled;
}

// ---------------------------------------------------------------------------------------------
// Entity building

void BaseConverter::Defaults(int16_t kind, TkEntityHeader* header, TkEntityBody* data) {
    *header = TkEntityHeader{};
    // Set after the reset, which would wipe it, and before the defaults call, which receives the
    // header.
    header->kind = kind;
    TkEntityDefaults(m_database, header, data);
}

void BaseConverter::NewHandle(TkEntityHeader* header) {
    TkNextHandle(m_database, &header->handle);
}

void BaseConverter::ApplyHook(TkEntityHeader* header) {
    if (m_hook) m_hook->ApplyProperties(m_database, header);
}

int BaseConverter::BeginBlock(BlockInfo* out) {
    if (!out) return kNullArgument;
    *out = BlockInfo{};
    TkBlockRecord record{};
    TkBlockRecordDefaults(&record);
    // The handle is drawn first because the block name is made from it: handle 1A3 gives
    // blkhdr_01A3, each byte keeping two digits.
    TkNextHandle(m_database, &record.handle);
    // "blkhdr_" and the handle's bytes in hex, most significant first, leading zero bytes left out.
    char name[8 + 2 * 8 + 1] = "blkhdr_";
    size_t length = 7;
    bool leading = true;
    for (uint8_t byte : record.handle.bytes) {
        if (leading && byte == 0) continue;
        leading = false;
        length += static_cast<size_t>(
            std::snprintf(name + length, sizeof name - length, "%02lX", static_cast<unsigned long>(byte)));
    }
    std::snprintf(record.name, sizeof record.name, "%s", name);
    if (!TkAddBlockRecord(m_database, &record)) return kRefused;
    // The record is read back to obtain its entity list, which the BLOCK entity and later ones are
    // added to. If that fails, the new record is removed again.
    TkBlockRecord added{};
    if (!TkGetBlockRecord(m_database, record.handle, &added) || !added.entities) {
        TkDeleteBlockRecord(m_database, record.handle);
        return kRefused;
    }
    TkEntityHeader header;
    TkEntityBody data;
    Defaults(TK_BLOCK, &header, &data);
    std::snprintf(data.block.name, sizeof data.block.name, "%s", name);
    NewHandle(&header);
    ApplyHook(&header);
    if (!TkAddEntity(m_database, added.entities, &header, &data)) {
        // A block without its BLOCK and ENDBLK is no block a reader accepts: it goes again.
        TkDeleteBlockRecord(m_database, record.handle);
        return kRefused;
    }
    // The output is filled last, so after a failure it holds just the empty BlockInfo from the
    // start.
    out->handle = record.handle;
    out->entities = added.entities;
    out->placement.SetIdentity();
    return 0;
}

int BaseConverter::AddToBlock(BlockInfo* block, TkEntityHeader* header, TkEntityBody* data) {
    if (!block || !header || !data) return kNullArgument;
    // With a hook no handle is drawn here: headers from MakeLine and MakeEllipse already carry
    // one. Without a hook the header gets a new handle that replaces any earlier one.
    if (m_hook)
        m_hook->ApplyProperties(m_database, header);
    else
        NewHandle(header);
    return TkAddEntity(m_database, block->entities, header, data) ? 0 : kRefused;
}

// Must follow the last AddToBlock. On failure the whole block record is deleted, so the handle
// still held in the BlockInfo must not be inserted.
int BaseConverter::EndBlock(BlockInfo* block) {
    if (!block) return kNullArgument;
    TkEntityHeader header;
    TkEntityBody data;
    Defaults(TK_ENDBLK, &header, &data);
    NewHandle(&header);
    ApplyHook(&header);
    if (!TkAddEntity(m_database, block->entities, &header, &data)) {
        TkDeleteBlockRecord(m_database, block->handle);
        return kRefused;
    }
    return 0;
}

// Adds straight to the record's own list, outside any block. It draws a new handle and does not
// call the hook, so properties have to be on the header already.
int BaseConverter::AddToTarget(ConversionInfo* record, TkEntityHeader* header, TkEntityBody* data) {
    if (!record || !header || !data) return kNullArgument;
    NewHandle(header);
    return TkAddEntity(m_database, record->entities, header, data) ? 0 : kRefused;
}

// Only fills the header and body; AddToBlock or AddToTarget stores them. A line of no length is
// refused before either is written.
int BaseConverter::MakeLine(const Vector& a, const Vector& b, TkEntityHeader* header, TkEntityBody* data) {
    if (!header || !data) return kNullArgument;
    if (a.IsEqual(b) || !Finite(a) || !Finite(b)) return kInvalidData;
    Defaults(TK_LINE, header, data);
    NewHandle(header);
    ApplyHook(header);
    data->line.start[0] = a.x;
    data->line.start[1] = a.y;
    data->line.start[2] = a.z;
    data->line.end[0] = b.x;
    data->line.end[1] = b.y;
    data->line.end[2] = b.z;
    return 0;
}

namespace {

// The extrusion of an entity whose normal is not +Z.
void SetExtrusion(TkEntityHeader* header, const Vector& normal) {
    // A normal within 1e-6 of +Z leaves the header as Defaults made it.
    if ((normal - Vector(0, 0, 1)).Length() > 1e-6) {
        header->extrusionFlag |= TK_EXTRUSION_SET;
        header->extrusion[0] = normal.x;
        header->extrusion[1] = normal.y;
        header->extrusion[2] = normal.z;
    }
}

} // namespace

int BaseConverter::MakeEllipse(const Ellipse* ellipse, TkEntityHeader* header, TkEntityBody* data) {
    if (!ellipse || !header || !data) return kNullArgument;
    const double r1 = ellipse->r1, r2 = ellipse->r2;
    if (!(r1 >= 1e-6) || !(r2 >= 1e-6)) return kRadiusTooSmall;
    const double start = ellipse->GetStartAngle(), sweep = ellipse->GetSweepAngle();
    if (!Finite(ellipse->Placement()) || !Finite(ellipse->t) || !std::isfinite(r1) || !std::isfinite(r2) ||
        !std::isfinite(start) || !std::isfinite(sweep))
        return kInvalidData;
    const Vector normal = ellipse->Column(2);
    Vector major;
    double ratio, offset;
    // The ellipse entity wants its longer axis as the major one, with a ratio of at most 1.
    if (r1 >= r2) {
        Vector x = ellipse->Column(0);
        x.Normalize();
        // For a unit normal the double cross product removes any part of the axis that lies along
        // the normal, so the major axis stays in the ellipse's plane.
        major = normal.Cross(x.Cross(normal)) * r1;
        ratio = r2 / r1;
        offset = 0;
    } else {
        Vector y = ellipse->Column(1);
        y.Normalize();
        major = normal.Cross(y.Cross(normal)) * r2;
        ratio = r1 / r2;
        // With Y as the major axis, parameters count from Y, a quarter turn later. For radii 1 and
        // 2 the ratio is 0.5, and the point at angle pi/2 gets parameter 0.
        offset = -1.5707963267948966;
    }
    // A matrix of huge values overflows the axis: nothing is made of it.
    if (!Finite(major) || !Finite(normal)) return kInvalidData;
    Defaults(TK_ELLIPSE, header, data);
    NewHandle(header);
    ApplyHook(header);
    TkEllipseBody& body = data->ellipse;
    body.center[0] = ellipse->t.x;
    body.center[1] = ellipse->t.y;
    body.center[2] = ellipse->t.z;
    SetExtrusion(header, normal);
    body.ratio = ratio;
    body.majorAxis[0] = major.x;
    body.majorAxis[1] = major.y;
    body.majorAxis[2] = major.z;
    // The entity runs counter-clockwise from start to end, so a negative sweep swaps them: start
    // pi with sweep -pi/2 becomes pi/2 to pi.
    if (sweep >= 0) {
        body.startParam = start + offset;
        body.endParam = start + sweep + offset;
    } else {
        body.startParam = start + sweep + offset;
        body.endParam = start + offset;
    }
    return 0;
}

int BaseConverter::InsertBlock(ConversionInfo* record, BlockInfo* block, const Vector& scale) {
    if (!record || !block) return kNullArgument;
    const Transform& placement = block->placement;
    const Vector normal = placement.Column(2);
    const Matrix frame = Matrix::FrameOfNormal(normal);
    // An INSERT stores its insertion point in the coordinate frame of its normal, so the world
    // translation is turned into that frame.
    const Vector insertion = MultiplyVector(frame.Inverse(), placement.t);
    const Vector x = placement.Column(0);
    // The angle of the placement's X axis within that frame: an X column equal to the frame's
    // second axis gives atan2(1, 0) = pi/2. Only columns 0 and 2 are read, so any size belongs in
    // scale.
    const double rotation = std::atan2(x.Dot(frame.Column(1)), x.Dot(frame.Column(0)));
    // A placement of huge values overflows the frame: no INSERT is made of it.
    if (!Finite(insertion) || !Finite(normal) || !Finite(scale) || !std::isfinite(rotation))
        return kInvalidData;
    TkEntityHeader header;
    TkEntityBody data;
    Defaults(TK_INSERT, &header, &data);
    NewHandle(&header);
    TkInsertBody& body = data.insert;
    body.block = block->handle;
    body.insertion[0] = insertion.x;
    body.insertion[1] = insertion.y;
    body.insertion[2] = insertion.z;
    body.scale[0] = scale.x;
    body.scale[1] = scale.y;
    body.scale[2] = scale.z;
    SetExtrusion(&header, normal);
    body.rotation = rotation;
    return TkAddEntity(m_database, record->entities, &header, &data) ? 0 : kRefused;
}

int BaseConverter::InsertBlockUnit(ConversionInfo* record, BlockInfo* block) {
    return InsertBlock(record, block, Vector(1, 1, 1));
}

int BaseConverter::RelocateEllipses(Ellipse* first, Ellipse* second) {
    if (!first || !second) return kNullArgument;
    // Computed before the first ellipse is reset, because it needs that ellipse's matrix and
    // centre. With an unrotated first at (1, 0, 0) and the second at (1, 0, 5), the second moves
    // to (0, 0, 5). Both matrices become identity, so a caller that needs the old placement must
    // copy it beforehand.
    second->t = MultiplyVector(first->GetInverse(), second->t - first->t);
    first->t = {};
    first->SetMatrix(Matrix());
    second->SetMatrix(Matrix());
    return 0;
}

} // namespace SDA
