// The host's part-script calculator: the geometry context that a run of a part script
// (KVCheckAndInsertParaSymbol, appapi.h) builds a parametric part with, and the values the run computes.
//
// A run calls the context's geometry operations for the script's Line, Arc, Circle, Polyline, Rect and
// Text calls: each makes a host graphic and adds it to the part being built (BeginPart). It reports
// every failing statement through error_line (the 0-based line in the file that holds it) and
// brackets every included file with enter_file and leave_file. A module derives its own context to
// collect the errors (the three operations after the geometry ones are virtual, in this order).
#pragma once

#include "coredb.h"

#include <memory>
#include <string>

class CPSMGeomContext;

// A value of a part script.
class GX_API RValue {
public:
    enum Kind : int {
        kNone = 0,
        kNumber = 1,
        kText = 2,
        kPoint = 3,
        kGraphic = 5,
    };

    // A value with no kind. The context is accepted as the host takes it.
    explicit RValue(CPSMGeomContext* context = nullptr);
    ~RValue();
    RValue(const RValue&);
    RValue& operator=(const RValue&);

    static RValue Number(double value);
    static RValue Text(const char* text, size_t length);
    static RValue Point(double x, double y, double z);
    static RValue Graphic(GraphicStruct* graphic);

    int kind() const { return m_kind; }
    double number() const { return m_number; }
    // The text ("" for a value of another kind); its length is textLength().
    const char* text() const;
    size_t textLength() const;
    double x() const { return m_point[0]; }
    double y() const { return m_point[1]; }
    double z() const { return m_point[2]; }
    // The graphic of a graphic value (borrowed: it belongs to the part), null once the part is gone.
    GraphicStruct* graphic() const { return m_graphic; }
    void Clear();

private:
    int m_kind = kNone;
    double m_number = 0;
    double m_point[3] = {0, 0, 0};
    GraphicStruct* m_graphic = nullptr;
    std::shared_ptr<const std::string> m_text; // shared: copying a text value costs nothing
};

// A point of the geometry operations.
struct PSMPoint {
    double x, y, z;
};

// The geometry context of a run. The geometry operations answer the graphic added to the part, or
// null (with the reason in *why, when given) for arguments that make no shape (sizes that are not
// positive, coinciding points, values that are not finite) or when no part is being built.
class GX_API CPSMGeomContext {
public:
    CPSMGeomContext();
    CPSMGeomContext(const CPSMGeomContext&) = delete;
    CPSMGeomContext& operator=(const CPSMGeomContext&) = delete;

    // A segment from a to b.
    virtual GraphicStruct* line(const PSMPoint& a, const PSMPoint& b, std::string* why = nullptr);
    // An arc about the centre from `start` to `end` (degrees, counter-clockwise).
    virtual GraphicStruct* arc(const PSMPoint& centre, double radius, double start, double end,
                               std::string* why = nullptr);
    virtual GraphicStruct* circle(const PSMPoint& centre, double radius, std::string* why = nullptr);
    // A polyline through `count` points (at least 2), closed on request.
    virtual GraphicStruct* polyline(const PSMPoint* points, size_t count, bool closed, std::string* why = nullptr);
    // An axis-parallel rectangle of two opposite corners (closed polyline, z of the first corner).
    virtual GraphicStruct* rectangle(const PSMPoint& a, const PSMPoint& b, std::string* why = nullptr);
    // A text at the point, `height` high, turned by `angle` degrees.
    virtual GraphicStruct* text(const PSMPoint& at, const char* text, double height, double angle,
                                std::string* why = nullptr);
    // A statement failed at the 0-based line of the innermost entered file (or of the script run
    // when none was entered); `message` is a text value saying why. The base does nothing.
    virtual void error_line(const RValue& message, int line);
    // The run leaves the innermost included file.
    virtual void leave_file();
    // The run enters an included file: its name as the script names it, relative to the folder of
    // the script run.
    virtual void enter_file(const char* name);
    virtual ~CPSMGeomContext();

    // ---- the part being built (the run's; a module does not call these) -------------------------
    // Starts building: the geometry operations add to `part` (borrowed), a graphic for `drawing`.
    void BeginPart(DrawingStruct* drawing, GraphicStruct* part);
    // Stops building; answers the part.
    GraphicStruct* EndPart();
    GraphicStruct* Part() const { return m_part; }
    DrawingStruct* Drawing() const { return m_drawing; }

protected:
    DrawingStruct* m_drawing = nullptr;
    GraphicStruct* m_part = nullptr;

private:
    GraphicStruct* Add(GraphicStruct* graphic, std::string* why);
    GraphicStruct* Round(const PSMPoint& centre, double radius, double start, double end, bool whole,
                         std::string* why);
};

// The context a module creates for a run in a drawing; after the run it holds the value of the
// identifier the run was asked for.
class GX_API CKVPSMGeomContext : public CPSMGeomContext {
public:
    explicit CKVPSMGeomContext(DrawingStruct* drawing);
    ~CKVPSMGeomContext() override;

    // The value of the identifier the last run was asked for (kind 0 when it had none, or when the
    // run asked for none). Non-zero when there is a value.
    int get_result(RValue& out) const;
    // The run stores the value (a graphic value of a part that was not kept is stored without it).
    void SetResult(const RValue& value) { m_result = value; }

private:
    RValue m_result;
};
