// The base of tools that build one graphic of a registered class: the graphic under construction is
// drawn while dragging and placed when the tool finishes (added to the drawing, or put in the place
// of a target graphic with undo and notification); the work plane can follow a picked facet; the
// host's automatic constraints are added to what was placed.
#pragma once

#include "draggers/edbasedragger.h"

// The record of ExtInquiryData code 70 (a facet request): three words.
struct DraggerFacetRequest {
    INT_PTR pick;              // non-zero: align the work plane with the facet under the point
    const VertexStruct* point; // viewport co-ordinates
    MatrixStruct** matrix;     // the plane variable: read, disposed and set
};

class EDBaseConstructDragger : public EDBaseDragger {
public:
    // Answer bits (their meaning is the host's).
    enum : int {
        kNotReady = 1,
        kCannotStart = 0xC000,
    };
    // The string of a replacement's undo title and notify record.
    static constexpr UINT kReplaceTitle = 299;
    // Draw modes: the graphic under construction as an outline a second draw erases, the placed
    // graphic and the facet outline in their pens, an erase by invalidation.
    static constexpr int kDrawConstruct = 4;
    static constexpr int kDrawPlaced = 1;
    static constexpr int kDrawInvalidate = 3;
    // The facet outline's pen.
    static constexpr double kOutlineWidth = 0.025;
    static constexpr LONG kOutlineColour = 255;

    explicit EDBaseConstructDragger(GraphicStruct* target = nullptr);
    ~EDBaseConstructDragger() override;

    // ---- overridden operations ----------------------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int OnEnter() override;
    int OnDBAPIChange(int mode, ToolChangeRecord* record, VertexStruct* vertex) override;
    int CurrentCursor() override;
    GraphicStruct* GetAddedGraphic() override;
    int ShiftDown(int value) override;
    int ShiftUp(int value) override;
    int Draw() override;
    int Paint() override;
    int Erase() override;
    const DraggerDefaultTreeInfo* GetDefaultTreeInfo() override;
    int ExtInquiryData(int code, void* data, INT_PTR* out) override;
    int ExtInquiry(int code) override;

    // ---- own operations, after the base's --------------------------------------------------------
    // Whether Enter has something to place (0: nothing).
    virtual int IsConstructReady();
    // Makes the graphic under construction (the kind to build, the regen method, the tool tree);
    // answers whether it exists.
    virtual int CreateConstructGraphic();
    // Places the graphic under construction (see the source); 0 when nothing was placed.
    virtual int FinishConstruct(int repeat, int edit, int draw);
    // One automatic constraint of `code` between two graphics, when the host's mask has its bit.
    virtual int AutoConstrain(GraphicStruct* a, GraphicStruct* b, int code);
    // Explodes and constrains what was placed.
    virtual int ExplodeAndConstrain(int value);
    // Constrains up to four graphics among themselves.
    virtual int ConstrainGraphics(GraphicStruct* g1, GraphicStruct* g2 = nullptr, GraphicStruct* g3 = nullptr,
                                  GraphicStruct* g4 = nullptr);
    virtual int AllowsFacetAlign();

    // ---- members ------------------------------------------------------------------------------------
    // The plane of a facet: origin projected on the normal's line through zero, x axis (0, 1, 0) for
    // a normal along x, else (0, n.z, -n.y). Null for a normal of no length.
    static MatrixStruct* FacetPlaneMatrix(const VertexStruct* origin, const VertexStruct* normal);
    // The automatic-constraint mask bit of a constraint code (0 for codes without one).
    static DWORD ConstraintMaskBit(int code);
    // Looks for the facet under a viewport point; sets the plane variable and shows the facet's
    // outline. 0 when nothing changed.
    int AlignToFacet(const VertexStruct* point, MatrixStruct** plane);
    // Makes the matrix the work plane (unless it is one already), keeping the old one once; the view
    // point (when given) is projected on the new plane.
    void ChangeWorkPlane(const MatrixStruct* matrix, const VertexStruct* viewPoint);
    // Puts the kept work plane back.
    void RestoreWorkPlane();
    GraphicStruct* Construct() const { return m_construct; }
    GraphicStruct* FacetOutline() const { return m_facetOutline; }

protected:
    void RemoveOutline();
    // The graphic of the drawing with the same id as a copy (the graphic itself when it is the
    // drawing's or has no id).
    GraphicStruct* Resolve(GraphicStruct* graphic) const;

public:
    int m_finish = 0;
    GraphicStruct* m_construct = nullptr;
    GraphicStruct* m_lastPlaced = nullptr;
    BYTE m_buildKind = GRAPHIC_KIND_CUSTOM;
    int m_word1 = 0;
    int m_word2 = 0;
    int m_workPlaneChanged = 0;
    MatrixStruct* m_keptWorkPlane = nullptr;
    GraphicStruct* m_facetMarker = nullptr;
    GraphicStruct* m_facetOutline = nullptr;
};
