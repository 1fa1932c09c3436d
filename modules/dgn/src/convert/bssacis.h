// The B-spline surface of the ACIS converter: it converts itself into one ACIS body (one face on
// the exact spline surface, its boundary the trim loops cut along the knot lines by the cell
// splitter), saved as SAT text into a 3DSOLID entity of the target. Closed (periodic) directions are
// first rebuilt as open ones, since the face is written with clamped knots.
#pragma once

#include "convert/bss.h"
#include "convert/interpolationcurve.h"
#include "convert/sdaconverter.h"
#include "convert/trimcellsplitter.h"

#include "sat/acis.h"

namespace SDA {

class BSSAcis : public virtual BSS {
public:
    BSSAcis() = default;
    ~BSSAcis() override;

    // The body into the target: the record's parent in direct mode (direct flag's low byte set and a
    // parent), else the record. 0; 1 (allocation); 3 (a rational periodic surface, a periodic row
    // the re-interpolator refuses); 10 (no data buffer, the entity refused); 12 (a failure of the
    // ACIS kit); 14, 15, 16 (knots, poles); 0x7FFFFFFF (a loop operation's failure); evaluation
    // codes. Nothing is added after a failure.
    int Convert(ConversionInfo* record) override;

    // A 3DSOLID entity with its defaults, a new handle, the hook's properties and a 4096-byte data
    // buffer; 0 or 10.
    virtual int MakeSolidEntity(TkEntityHeader* header, TkEntityBody* data);
    // A new handle and the entity added to the target's list; 0 or 10.
    virtual int AddSolidEntity(ConversionInfo* target, TkEntityHeader* header, TkEntityBody* data);
    // The face into the shell through the builder (throws).
    virtual void BuildFace();
    virtual void SetUKnots() { SetKnots(kU); }
    virtual void SetVKnots() { SetKnots(kV); }
    virtual void SetPoles();
    virtual void SetTrims();
    // Whether a direction is periodic (throws SDA::Error 3 for a rational periodic surface).
    virtual bool IsUPeriodic() const { return IsPeriodic(kU); }
    virtual bool IsVPeriodic() const { return IsPeriodic(kV); }
    // A periodic direction re-interpolated as an open one (throws).
    virtual void OpenU() { Open(kU); }
    virtual void OpenV() { Open(kV); }
    virtual void OpenULinear() { OpenLinear(kU); }
    virtual void OpenVLinear() { OpenLinear(kV); }
    virtual void OrientLoopsClockwise() { OrientAll(true); }
    virtual void OrientLoopsCounterClockwise() { OrientAll(false); }
    // Nests the loops by their boxes and points (largest box first) and turns outer loops of the
    // kept region clockwise, the loops inside them counter-clockwise, alternately.
    virtual void OrientLoops();

private:
    // The builder and shell of the conversion in progress.
    void SetTarget(ACIS::ABBSSurfCr* builder, ACIS::Shell* shell) {
        m_builder = builder;
        m_shell = shell;
    }

    bool IsPeriodic(Dir d) const;
    void SetKnots(Dir d);
    void Open(Dir d);
    void OpenLinear(Dir d);
    void OrientAll(bool clockwise);
    static void Orient(TrimLoop& loop, bool clockwise);

    TkDatabase* m_database = nullptr;
    HeaderConverter* m_hook = nullptr;
    ACIS::ABBSSurfCr* m_builder = nullptr;
    ACIS::Shell* m_shell = nullptr;
    tArr<double> m_distinct;
    tArr<int32_t> m_mults;
    BSplineAcis m_reinterpolator;
    t2DArr<Vector> m_scratch;
    TrimCellSplitter* m_splitter = nullptr;
};

} // namespace SDA
