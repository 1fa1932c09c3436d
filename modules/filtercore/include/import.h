// CImport: the import driver. A translator derives its importer from it, overrides the reading
// operations (open the file, deliver the next model object) and calls Run, which creates a host
// graphic for every object delivered, places the result in the drawing and sets the drawing's page,
// extents, limits, view and scale to fit it.
#pragma once

#include "filter.h"
#include "geometry/matrix.h"
#include "model/gridgr.h"
#include "model/hgraphic.h"
#include "model/insertgr.h"
#include "model/rect3d.h"

#include <afxtempl.h>

class CCommonGr;

class CImport : public CFilter {
public:
    // `title` is what the meter shows (translators pass the file path); `reserved` is not used. The
    // import takes over `transform` (null: none), which places what is imported. A drawing whose
    // model or paper space already holds a graphic is imported into by merging: the objects are built
    // into two detached roots and moved into the drawing's own at the end.
    CImport(AppStruct* app, int reserved, DrawingStruct* drawing, const char* title, MatrixStruct* transform);
    ~CImport() override;

    // Runs the import: meter, Open, ImportGraphics into the target root, PlaceGraphics, Finish.
    // Answers 1, the code of a CExceptionKvw that stopped it, or FILTER_ERR_FORMAT for any other
    // exception. Graphics made before a failure stay (a merge import's stay in its detached roots,
    // which go with the importer).
    int Run();

    // Slot 3: opens the source; the base does nothing.
    virtual void Open();
    // Slot 4: reads objects until ReadGraphic answers null and creates their graphics under `parent`
    // (blocks and groups read their members the same way, one level down).
    virtual void ImportGraphics(GraphicStruct* parent);
    // Slot 5: scales from the source unit, applies the import transform and, for a merge, moves the
    // result into the drawing's roots.
    virtual void PlaceGraphics();
    // Slot 6: delivers the next object into `object` (null: none at this level) and answers non-zero,
    // or answers 0 to be asked again. The base delivers nothing and answers 1.
    virtual int ReadElement(CCommonGr*& object);
    // Slot 7: the next object of this level, or null; the caller owns it.
    virtual CCommonGr* ReadGraphic();
    // Slot 8: sets the drawing's extents, view, page, limits, scale, grid and space variables and its
    // paper size to fit what was imported; nothing for a merge.
    virtual void Finish();
    // Slot 9: the paper size in tenths of a millimetre: US Letter, turned for landscape.
    virtual void GetPaperSize(SIZE& size, int landscape);
    // Slot 10: the source's own extents, when it has any (non-zero); the base has none.
    virtual int GetExtents(CRect3D& extents);
    // Slot 11: the name of the view the drawing is shown in after the import; the base gives "".
    virtual void GetLayoutName(CString& name);
    // Slot 12: the range of the meter.
    virtual int GetProgressRange();
    // Slot 13: whether a group left with one member is replaced by that member.
    virtual int CollapseSingleGroups();
    // Slot 14: the source's unit name (null: none); the base gives the source unit name field.
    virtual const char* GetSourceUnits();
    // Slot 15: whether the objects go into paper space; the base answers 1.
    virtual int ImportToPaperSpace();
    // Slot 16: the negation of ImportToPaperSpace.
    virtual int ImportToModelSpace();

    // The root objects are created under: the paper-space root when importing into paper space, else
    // the model-space root.
    GraphicStruct* GetTargetRoot();
    void SetTargetRoot(GraphicStruct* root);
    int IsMergeImport() const { return m_merge; }
    void SetMergeImport(int merge) { m_merge = merge; }
    // The import transform becomes `matrix` followed by it (unless `matrix` is the identity).
    void ConcatTransform(const CHMatrix& matrix);
    MatrixStruct* GetTransform() const { return m_transform.GetHandle(); }
    CGrid3D& GetGrid() { return m_grid; }
    // View names of the source mapped to the ids of the views made for them (exact names).
    void MapName(const char* name, unsigned long value);
    int LookupName(const char* name, unsigned long& value) const;
    // Millimetres per unit of a host unit; 25.4 (an inch) for a unit the host does not know.
    double UnitSizeInMm(const char* unit);

    void SetSourceUnits(const char* unit) { m_sourceUnits = unit ? unit : ""; }

protected:
    int m_merge;
    CHGraphic m_modelHolder;
    CHGraphic m_paperHolder;
    CGrid3D m_grid;
    CHMatrix m_transform;
    CMap<CString, const char*, unsigned long, const unsigned long&> m_names;
    CString m_sourceUnits;

private:
    // Creates one object, or skips a viewport naming a view that was not delivered.
    void CreateOne(CCommonGr& object);
    // Reads and drops the members of a block that made no graphic, nested ones too.
    void SkipMembers();
    // A scale by the factor from the source unit to `unit`, or an empty matrix when there is none.
    CHMatrix UnitScale(const char* unit);
};
