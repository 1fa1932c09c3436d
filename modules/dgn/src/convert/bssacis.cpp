// The B-spline surface of the ACIS converter: the conversion into a 3DSOLID, the face through the
// kit's B-spline face builder, the opening of periodic directions and the trim loops' nesting.
#include "convert/bssacis.h"

#include "convert/acisconverter.h"
#include "convert/acisstream.h"
#include "convert/isolinetrimmer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace SDA {

BSSAcis::~BSSAcis() {
    delete m_splitter;
}

// The handle and properties set here are provisional in one respect: AddSolidEntity draws another
// handle just before the entity goes into the list.
int BSSAcis::MakeSolidEntity(TkEntityHeader* header, TkEntityBody* data) {
    if (!header || !data) return kNullArgument;
    *header = TkEntityHeader{};
    header->kind = TK_3DSOLID;
    TkEntityDefaults(m_database, header, data);
    TkNextHandle(m_database, &header->handle);
    // The element's properties, as the converters give every entity they make.
    if (m_hook) m_hook->ApplyProperties(m_database, header);
    if (!data->solid3d.data) {
        data->solid3d.data = TkNewDataBuffer(4096);
        if (!data->solid3d.data) {
            TkClearError();
            return kRefused;
        }
    }
    return 0;
}

int BSSAcis::AddSolidEntity(ConversionInfo* target, TkEntityHeader* header, TkEntityBody* data) {
    if (!target || !header || !data) return kNullArgument;
    TkNextHandle(m_database, &header->handle);
    return TkAddEntity(m_database, target->entities, header, data) ? 0 : kRefused;
}

int BSSAcis::Convert(ConversionInfo* record) {
    if (!record) return kNullArgument;
    // Only the low byte counts: 0x100 is not direct, 0x101 is, and without a parent the record
    // itself is the target.
    const bool direct = (record->direct & 0xFF) != 0 && record->parent;
    ConversionInfo* target = direct ? record->parent : record;
    if (!target->database || !target->entities) return kNullArgument;
    m_database = target->database;
    m_hook = target->hook;
    TkEntityHeader header;
    TkEntityBody data{};
    if (int r = MakeSolidEntity(&header, &data)) return r;
    bool added = false;
    const int result = GuardedStep([&] {
        ACIS::Container container;
        ACIS::Shell* shell = AcisConverter::StartBody(container);
        ACIS::ABBSSurfCr builder(container);
        SetTarget(&builder, shell);
        // The builder, shell and container live only inside this step. Clear is declared after
        // them, so it runs first on return or throw and leaves no member pointing at a destroyed
        // object.
        struct Clear {
            BSSAcis* surface;
            ~Clear() { surface->SetTarget(nullptr, nullptr); }
        } clear{this};
        BuildFace();
        uint32_t color = 0;
        if (target->hook && target->hook->GetColor(&color)) container.SetColor(color);
        if (direct) AcisConverter::AttachPlacement(container, record->placement);
        AcisStreamOut out(data.solid3d.data);
        container.Save(out, 400, false, true, true);
        // The entity is added before the stream closes: the toolkit keeps the buffer by reference.
        if (int r = AddSolidEntity(target, &header, &data)) return r;
        // From here the entity in the list refers to the buffer, so the release after the step
        // must skip it, even when Finish fails.
        added = true;
        return out.Finish() ? 0 : int(kRefused);
    });
    if (!added && data.solid3d.data) TkFreeDataBuffer(data.solid3d.data);
    return result;
}

// Turns the surface into one face. Opening a direction changes its poles, knots and order, so it
// comes before anything is counted or handed to the builder. The trims follow the poles and
// evaluate the surface as it then stands.
void BSSAcis::BuildFace() {
    if (!m_builder || !m_shell) throw kNullArgument;
    if (IsUPeriodic()) OpenU();
    if (IsVPeriodic()) OpenV();
    const size_t nu = GetUPoleCount(), nv = GetVPoleCount();
    // With a single row the first and last would be the same one, and the closure test below would
    // hold without meaning anything.
    if (nu < 2 || nv < 2) throw kNoPoles;
    // Closed by geometry: the first and last rows (columns) coincide within 1e-6.
    const t2DArr<Vector>& poles = Poles();
    auto near = [](const Vector& a, const Vector& b) {
        return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6 && std::fabs(a.z - b.z) <= 1e-6;
    };
    bool rows = true, columns = true;
    for (size_t j = 0; j < nv && rows; ++j)
        rows = near(poles.At(0, j), poles.At(nu - 1, j));
    for (size_t i = 0; i < nu && columns; ++i)
        columns = near(poles.At(i, 0), poles.At(i, nv - 1));
    if (rows) SetClosure(kU, GetUClosed(), true);
    if (columns) SetClosure(kV, GetVClosed(), true);

    if (IsRational())
        m_builder->SetType("nurbs", true, true);
    else
        m_builder->SetType("nubs");
    const int du = static_cast<int>(GetUOrder()) - 1, dv = static_cast<int>(GetVOrder()) - 1;
    m_builder->SetDegrees(du, dv);
    // A closed direction is called periodic only if both degrees reach 2: orders 4 by 2 give
    // degrees 3 and 1, so both forms are "open" even where u closes.
    const bool curved = du >= 2 && dv >= 2;
    m_builder->SetForms(IsUClosedAtAll() && curved ? "periodic" : "open",
                        IsVClosedAtAll() && curved ? "periodic" : "open");
    SetUKnots();
    SetVKnots();
    m_builder->SizeNet();
    SetPoles();
    SetTrims();
    if (!(IsUClosedAtAll() && IsVClosedAtAll())) m_builder->SetReversed(true);
    ACIS::Loop* loop = m_builder->Loops();
    m_shell->AddFace(m_builder->Owner(), loop, m_builder->Surface());
}

// Compresses a knot vector into distinct values with multiplicities. With order 4 the knots 0 0 0
// 0 0.5 1 1 1 1 become 0, 0.5, 1 with 4, 1, 4, passed on as 3, 1, 3.
void BSSAcis::SetKnots(Dir d) {
    const tArr<double>& knots = d == kU ? UKnots() : VKnots();
    const unsigned order = d == kU ? GetUOrder() : GetVOrder();
    if (knots.size() == 0) throw kTooFewPoints;
    // Values within 1e-7 above the current distinct value raise its multiplicity.
    if (m_distinct.Resize(0) || m_mults.Resize(0)) throw kNoMemory;
    if (m_distinct.PushBack(knots[0]) || m_mults.PushBack(1)) throw kNoMemory;
    for (size_t i = 1; i < knots.size(); ++i) {
        // The comparison is with the group's first value and not the previous knot, so small steps
        // cannot add up: in 0, 0.00000006, 0.00000012 the third knot starts a new value.
        if (knots[i] - m_distinct[m_distinct.size() - 1] < 1e-7)
            ++m_mults[m_mults.size() - 1];
        else if (m_distinct.PushBack(knots[i]) || m_mults.PushBack(1))
            throw kNoMemory;
    }
    const size_t n = m_distinct.size();
    // The ends must repeat exactly order times, as clamped knots do; a periodic direction has to
    // be opened before it gets here.
    if (m_mults[0] != static_cast<int32_t>(order) || m_mults[n - 1] != static_cast<int32_t>(order))
        throw kNotProvided;
    // The ends as the degree.
    --m_mults[0];
    // With a single distinct value both ends are the same entry, which must not be lowered twice.
    if (n > 1) --m_mults[n - 1];
    if (d == kU)
        m_builder->SetUKnotCount(n);
    else
        m_builder->SetVKnotCount(n);
    for (size_t i = 0; i < n; ++i) {
        if (d == kU)
            m_builder->SetUKnot(i, m_distinct[i], m_mults[i]);
        else
            m_builder->SetVKnot(i, m_distinct[i], m_mults[i]);
    }
}

void BSSAcis::SetPoles() {
    const t2DArr<Vector>& poles = Poles();
    const t2DArr<double>& weights = Weights();
    const bool rational = IsRational();
    for (size_t i = 0; i < poles.Rows(); ++i)
        for (size_t k = 0; k < poles.Cols(); ++k) {
            const Vector& p = poles.At(i, k);
            m_builder->SetControlPoint(i, k, p.x, p.y, p.z, rational ? weights.At(i, k) : 0.0);
        }
}

// Splits the surface's own loops into cells, then builds one curve per loop. The split output
// replaces the loops in the surface, so the second half, which asks for the count again, works on
// the cut loops.
void BSSAcis::SetTrims() {
    if (GetLoopCount() > 0) {
        if (!m_splitter) m_splitter = new TrimCellSplitter;
        // Nesting and direction are settled before the split, while GetRectangleLoop still has the
        // surface's own value; it is set to true afterwards.
        OrientLoops();
        m_splitter->SetSingleSpanU(GetUOrder() != 2);
        m_splitter->SetSingleSpanV(GetVOrder() != 2);
        m_splitter->Split(this);
        TrimLoop** loops = nullptr;
        size_t count = 0, capacity = 0;
        m_splitter->TakeOutput(loops, count, capacity);
        ReplaceLoops(loops, static_cast<unsigned>(count), static_cast<unsigned>(capacity));
        SetRectangleLoop(true);
    }
    // A trim curve per loop: its points on the surface (parameters limited to 1) and in the square.
    for (unsigned i = 0; i < GetLoopCount(); ++i) {
        const TrimLoop& loop = *GetLoop(i);
        ACIS::BS_2_3_Curve curve(loop.Count());
        bool evaluated = true;
        for (unsigned k = 0; k < loop.Count() && evaluated; ++k) {
            const ParamPoint& p = loop.points[k];
            Vector point;
            // Just the upper side is limited, and just for the evaluation: u = 1.0000001 is
            // evaluated at 1 but stored as it came. A loop with a point that cannot be evaluated
            // is left out whole.
            evaluated = Evaluate(std::min(p.u, 1.0), std::min(p.v, 1.0), &point) == 0;
            curve.SetControlPoint(k, point.x, point.y, point.z, 0);
            curve.SetParameterPoint(k, p.u, p.v);
        }
        if (evaluated) m_builder->AddTrimCurve(std::move(curve));
    }
    m_builder->SetHasTrims(GetRectangleLoop());
}

bool BSSAcis::IsPeriodic(Dir d) const {
    const bool periodic = d == kU ? GetUClosed() : GetVClosed();
    if (!periodic) return false;
    const unsigned order = d == kU ? GetUOrder() : GetVOrder();
    if (!IsRational() && order > 1) return true;
    throw kInvalidData;
}

// Resamples the surface line by line: each row or column along d becomes a closed curve, is
// re-interpolated as an open cubic and goes into m_scratch, which then takes the place of the
// poles. Order 2 goes to OpenLinear instead, which keeps the poles exact.
void BSSAcis::Open(Dir d) {
    if (!IsPeriodic(d)) return;
    const unsigned order = d == kU ? GetUOrder() : GetVOrder();
    if (order == 2) {
        OpenLinear(d);
        return;
    }
    const size_t n = PoleCount(d);
    const size_t m = PoleCount(d == kU ? kV : kU);
    // The samples, n times the factor, and a closing point are interpolated, and interpolation
    // adds 2 poles: 5 poles with a factor of 4 give 21 points and 23 poles.
    const size_t samples = n * m_reinterpolator.GetSampleFactor() + 3;
    if (d == kU ? m_scratch.Resize(samples, m) : m_scratch.Resize(m, samples)) throw kNoMemory;
    const tArr<double>& knots = d == kU ? UKnots() : VKnots();
    BSplineAcis& r = m_reinterpolator;
    if (r.SetRational(false)) throw kNoMemory;
    for (size_t j = 0; j < m; ++j) {
        // Row or column j as a closed curve of the surface's own order.
        r.SetClosed(true);
        // Prepare left the curve open, cubic and with longer arrays, so closure, order, knots and
        // poles are loaded afresh for each line.
        r.SetOrder(order);
        if (r.ResizeKnots(static_cast<unsigned>(knots.size())) || r.ResizePoles(static_cast<unsigned>(n)))
            throw kNoMemory;
        for (size_t i = 0; i < knots.size(); ++i)
            r.Knots()[i] = knots[i];
        for (size_t i = 0; i < n; ++i)
            r.Poles()[i] = d == kU ? Poles().At(i, j) : Poles().At(j, i);
        if (int code = r.Prepare()) throw static_cast<Error>(code);
        if (r.GetPoleCount() != samples) throw kInternal;
        for (size_t i = 0; i < samples; ++i)
            (d == kU ? m_scratch.At(i, j) : m_scratch.At(j, i)) = r.Poles()[i];
    }
    Poles().swap(m_scratch);
    tArr<double>& target = d == kU ? UKnots() : VKnots();
    // The name knots refers to this same array and is read for each line, so it can be replaced
    // only after the loop.
    target = r.Knots();
    if (target.size() != r.Knots().size()) throw kNoMemory;
    SetClosure(d, false, true);
    if (d == kU)
        SetUOrder(r.GetOrder());
    else
        SetVOrder(r.GetOrder());
}

void BSSAcis::OpenLinear(Dir d) {
    const size_t knots = d == kU ? GetUKnotCount() : GetVKnotCount();
    const size_t n = PoleCount(d);
    // With two poles more than the knot count the direction stays as it is. Equal counts need the
    // closing pole, so 4 rows become 5, taken from rows 0 1 2 3 0.
    if (knots + 2 == n) return;
    if (knots != n) throw kNotProvided;
    // The first row (column) again as the last.
    const size_t m = PoleCount(d == kU ? kV : kU);
    if (d == kU ? m_scratch.Resize(n + 1, m) : m_scratch.Resize(m, n + 1)) throw kNoMemory;
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; j < m; ++j) {
            const size_t from = i == n ? 0 : i;
            if (d == kU)
                m_scratch.At(i, j) = Poles().At(from, j);
            else
                m_scratch.At(j, i) = Poles().At(j, from);
        }
    Poles().swap(m_scratch);
    SetClosure(d, false, true);
    if (int code = d == kU ? MakeUniformUKnots() : MakeUniformVKnots()) throw static_cast<Error>(code);
}

void BSSAcis::Orient(TrimLoop& loop, bool clockwise) {
    const unsigned n = loop.Count();
    if (n <= 2) return;
    // S is minus twice the signed area: positive for a clockwise loop.
    double s = 0;
    // Each step adds b.u * a.v - a.u * b.v. The edge from the last point to the first is not
    // added, so the loop is expected to repeat its first point. For (0,0) (0,1) (1,1) (1,0) (0,0)
    // the terms are 0, 1, 1, 0: s = 2, clockwise, area 1.
    for (unsigned k = 0; k + 1 < n; ++k) {
        const ParamPoint& a = loop.points[k];
        const ParamPoint& b = loop.points[k + 1];
        s += (b.u - a.u) * a.v - a.u * (b.v - a.v);
    }
    if ((clockwise && s < 0) || (!clockwise && s > 0)) std::reverse(loop.points.data(), loop.points.data() + n);
}

void BSSAcis::OrientAll(bool clockwise) {
    for (unsigned i = 0; i < GetLoopCount(); ++i)
        Orient(*GetLoop(i), clockwise);
}

// Works in passes: boxes, nesting, turning. The links firstChild and nextSibling are positions in
// the sorted array, so it must not be reordered once they are set.
void BSSAcis::OrientLoops() {
    const unsigned n = GetLoopCount();
    TrimLoop** loops = LoopArray();
    for (unsigned i = 0; i < n; ++i) {
        // Values that are not finite have no box and no side (plain integer 13, as the loop
        // operations fail).
        for (unsigned k = 0; k < loops[i]->Count(); ++k)
            if (!std::isfinite(loops[i]->points[k].u) || !std::isfinite(loops[i]->points[k].v)) throw 13;
        IsolineTrimmer::UpdateBounds(*loops[i]);
        loops[i]->firstChild = loops[i]->nextSibling = -1;
    }
    auto area = [](const TrimLoop* l) { return (l->maxU - l->minU) * (l->maxV - l->minV); };
    // Largest box first puts a container ahead of what it holds. The points were checked before
    // this because a NaN area would break the ordering std::sort requires.
    std::sort(loops, loops + n, [&](const TrimLoop* a, const TrimLoop* b) { return area(a) > area(b); });
    for (unsigned i = 0; i < n; ++i) {
        TrimLoop& loop = *loops[i];
        loop.orientation = GetRectangleLoop() ? 1 : 0;
        // Walking back from the next larger box meets the innermost container first, whose
        // orientation is already final. Three nested loops with the rectangle loop set get 1, 0,
        // 1.
        for (unsigned j = i; j-- > 0;) {
            TrimLoop& outer = *loops[j];
            if (IsolineTrimmer::BoundsContain(outer, loop) &&
                IsolineTrimmer::ContainsPoint(outer, loop.points[0].u, loop.points[0].v)) {
                loop.orientation = outer.orientation ? 0 : 1;
                loop.nextSibling = outer.firstChild;
                outer.firstChild = static_cast<int32_t>(i);
                break;
            }
        }
    }
    for (unsigned i = 0; i < n; ++i)
        Orient(*loops[i], loops[i]->orientation != 0);
}

} // namespace SDA
