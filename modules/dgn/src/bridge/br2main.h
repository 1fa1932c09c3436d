// The converter of one DGN model: builds the output wrapper, loads the model's tables into it, walks
// the model's two element lists through the dispatch by element type, and hands the toolkit
// database out (or discards it when the run fails).
#pragma once

#include "bridge/br2adwrapper.h"
#include "bridge/br2array.h"
#include "bridge/br2curve.h"
#include "bridge/br2dimension.h"
#include "bridge/br2dimstyle.h"
#include "bridge/br2font.h"
#include "bridge/br2hatch.h"
#include "bridge/br2mline.h"
#include "bridge/br2rasterheader.h"
#include "bridge/br2solid.h"
#include "bridge/br2text.h"
#include "bridge/br2view.h"
#include "bridge/br2xref.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <vector>

class BR2Tuner;

class BR2Main {
public:
    BR2Main(Dgn8::IDPModel* model, BR2Tuner* tuner);
    ~BR2Main();
    BR2Main(const BR2Main&) = delete;
    BR2Main& operator=(const BR2Main&) = delete;

    // Converts the model: 87 without an out pointer, 1359 without a database, 8 when element list
    // 1 is missing; on 0 the database is the caller's, otherwise it is closed.
    Dgn8::Error Run(TkDatabase** database);
    // Converts what comes before the model's elements (views, shared-cell definitions) and hands the
    // database out with its model space's entity list, leaving the elements to ConvertPiece: the
    // database is the caller's, and the converter writes into it until either goes. The codes are
    // Run's (87 also without a list pointer).
    Dgn8::Error RunAsRead(TkDatabase** database, TkEntityList** modelSpace);
    // Converts up to `elements` more elements of the model's lists: false once they are all
    // converted (and what follows them done), true while some are left.
    bool ConvertPiece(size_t elements);
    // Walks a list, converting each element; an element's failure goes to the tuner and the walk
    // goes on. 87 without a list, else 0.
    Dgn8::Error ConvertElementList(Dgn8::IDPElementList* list);
    // Converts one element by its type: 0 for a skipped element, 1168 for a type not converted.
    Dgn8::Error ConvertElement(Dgn8::IDPElement* element);
    // An OLE object becomes an OLE2FRAME, a solid's B-rep data goes to the solid converter (13
    // without one, else its mapped result); 50 for a cell of another kind or without data.
    Dgn8::Error ConvertSmartDataCell(Dgn8::IDPElement* element);
    // The element's entity header, and on success the element's id with the entity's handle in the
    // object map.
    Dgn8::Error ApplyConverterHeader(Dgn8::IDPElement* element, TkEntityHeader* header, TkEntityBody* body);

    // A LINE from the end of the previous component of a chain to the start of the current one when
    // they lie apart: 0x80004002 when either is not an extensive element.
    Dgn8::Error CloseComplexGap(Dgn8::IDPElement* previous, Dgn8::IDPElement* current);
    // The model's shared-cell definitions as blocks, before the element lists: 1359 without the
    // list object, 232 without its list, else the walk's code.
    Dgn8::Error ConvertSharedCellDefinitions();
    Dgn8::Error ConvertSharedCellInstance(Dgn8::IDPElement* element);

    // Simple elements. Each answers 87 for null, 0x80004002 without a facet it needs, and 13 for
    // points, radii, angles or mesh indexes it cannot write (nothing is written then).
    Dgn8::Error ConvertLine(Dgn8::IDPElement* element);
    Dgn8::Error ConvertLineString(Dgn8::IDPElement* element);
    Dgn8::Error ConvertShape(Dgn8::IDPElement* element);
    Dgn8::Error ConvertEllipse(Dgn8::IDPElement* element);
    Dgn8::Error ConvertArc(Dgn8::IDPElement* element);
    Dgn8::Error ConvertMesh(Dgn8::IDPElement* element);
    // A 2D vertex list as an LWPOLYLINE, open or flagged closed: 8 when its vertex buffer cannot be had.
    Dgn8::Error WriteLightweightPolyline(Dgn8::IDPElement* element, bool closed = false);

    // A curve as a SPLINE through fit points: 87 for null, 13 for another type, the header's failure,
    // 0x80004002 without a curve facet, 232 for fewer than 6 points, 13 for points not finite.
    Dgn8::Error ConvertCurve(Dgn8::IDPElement* element);
    // A B-spline curve: order 2 a POLYLINE through its poles (0 once its header applied), higher orders a
    // SPLINE. 87 for null, 0x80004002 without the B-spline facet, 13 for an order below 2 or a malformed
    // curve, 50 for an interpolation kind above 1, 1359 for too few poles, 120 for stored knots that
    // cannot complete the knot vector.
    Dgn8::Error ConvertBSplineCurve(Dgn8::IDPElement* element);
    // A multiline as an MLINE of the style of its profile: 87 for null, the header's failure,
    // 0x80004002 without the multiline facet, else the multiline converter's code.
    Dgn8::Error ConvertMultiline(Dgn8::IDPElement* element);
    // The curve converter, whose arrays stay grown between curves (for tests).
    const BR2Curve& CurveConverter() const { return m_curve; }

    BR2ADWrapper& Wrapper() { return m_wrapper; }
    BR2Font& Fonts() { return m_fonts; }
    BR2DimStyleCache& DimStyles() { return m_dimStyles; }
    BR2Text& Texts() { return m_texts; }
    BR2View& Views() { return m_views; }
    BR2XRef& XRefs() { return m_xrefs; }
    CMLStyles& MultilineStyles() { return m_mlineStyles; }
    BR2Hatch& Hatches() { return m_hatches; }
    BR2RasterHeader& Rasters() { return m_rasters; }
    BR2Solid& Solids() { return m_solids; }

private:
    Dgn8::IDPModel* m_model;
    Dgn8::IDPFileObject* m_file = nullptr;
    Dgn8::IDPLevelTable* m_levelTable = nullptr;
    Dgn8::IDPLineStyleTable* m_lineStyleTable = nullptr;
    Dgn8::IDPDimStyleTable* m_dimStyleTable = nullptr;
    Dgn8::IDPTextStyleTable* m_textStyleTable = nullptr;
    Dgn8::IDPFontsTable* m_fontsTable = nullptr;
    Dgn8::IDPSharedCellList* m_sharedCells = nullptr;
    BR2ADWrapper m_wrapper;
    BR2ObjectMap& m_objectMap;
    TkDatabase* m_database;
    BR2Tuner* m_tuner;
    BR2Font m_fonts;
    BR2DimStyleCache m_dimStyles;
    BR2Text m_texts;
    BR2View m_views{&m_wrapper};
    BR2XRef m_xrefs{m_wrapper, m_tuner};
    CMLStyles m_mlineStyles{m_wrapper};
    ConvMultiLine m_multiLines{m_wrapper, m_mlineStyles};
    BR2Hatch m_hatches{m_wrapper, m_tuner};
    BR2RasterHeader m_rasters{m_wrapper, m_tuner}; // with the conversion's image dictionary
    std::vector<BR2DimPoint> m_dimPoints; // the dimension converter's points, kept between dimensions
    BR2Solid m_solids{m_wrapper};

    // The converter of the element's type: 1168 for a type without one.
    Dgn8::Error Dispatch(Dgn8::IDPElement* element);
    // Takes the model's lists for the walk and converts what comes before them; m_status becomes the
    // run's code.
    void Start();
    // Whether the list's elements are components of a chain or complex shape, whose gaps are closed.
    static bool ClosesGaps(Dgn8::IDPElementList* list);
    // Converts the list's current element (after `previous`, which it becomes), with its fill and hatch.
    void ConvertListElement(Dgn8::IDPElementList* list, bool chain, Dgn8::Ref<Dgn8::IDPElement>& previous);

    // The walk of the model's two lists: the list being walked (2 once both are, 3 once what follows
    // them is done too), whether its walk began, and the element converted last.
    struct Walk {
        Dgn8::Ref<Dgn8::IDPElementList> lists[2];
        int which = 0;
        bool started = false;
        bool chain = false;
        Dgn8::Ref<Dgn8::IDPElement> previous;
    } m_walk;
    Dgn8::Error m_status;
    // A 3D vertex list's POLYLINE (flags given, with the extended data given, which it takes) with its
    // VERTEXes and SEQEND.
    Dgn8::Error WritePolyline(Dgn8::IDPElement* element, int16_t flags, TkDataBuffer* xdata = nullptr);
    // Extended data that marks a POLYLINE as a facet (the application registered on first use); null
    // when the toolkit cannot make it.
    TkDataBuffer* FacetMark();
    // A facet (a filled shape of the facet class) of three or four corners, each apart from the next,
    // filled in its own colour, as one 3DFACE: the drawing's reader makes of it the facet that its
    // POLYLINE and solid HATCH would make. False, with nothing added, for any other shape.
    bool WriteFacetFace(Dgn8::IDPElement* element, Dgn8::IDPFillStyle* fill);
    // Set when the element just converted became a 3DFACE that stands for its fill as well.
    bool m_fillWritten = false;
    // The element's vertex list into m_points (mapped): 13 for both point facets or a point that is
    // not finite, 0x80004002 for neither; `is3D` tells which one it was.
    Dgn8::Error ReadVertices(Dgn8::IDPElement* element, bool& is3D);
    // Adds the VERTEXes of m_points and a SEQEND with the element's header: the last add's code.
    Dgn8::Error WriteVertices(Dgn8::IDPElement* element, int16_t flags);

    // Progress of the walk of the model's lists: their elements, those converted, the percent told.
    struct Progress {
        size_t total = 0, done = 0;
        short told = -1;
        bool counting = false; // while the model's lists are walked
        int depth = 0;         // of the list being walked (1: the model's own)
    } m_progress;
    void Advance();

    std::vector<Dgn8::Point3D> m_points; // scratch of the converters, kept between elements
    std::vector<int32_t> m_indexes;
    std::vector<uint32_t> m_faceEnds;
    BR2Curve m_curve;                  // curves' arrays, kept between elements
    BR2Array<double> m_knotScratch;    // a closed B-spline's knots of one period
};
