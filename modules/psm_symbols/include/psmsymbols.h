// PsmSymbols: the DWG module of the host's parametric symbols. SvPsmSymbol is the symbol's abstract
// interface; SvPsmSymbolImpl keeps its script, placement (origin and axes), handles, type, scale,
// points with 16-bit flags and a reference point, files them, and draws the entities of an attached
// block. The symbol's generated geometry (its owned entities) is made by the class's users.
#pragma once

#include "dwgobj/dbblock.h"
#include "dwgobj/dbentity.h"
#include "dwgobj/rxmodule.h"

#define PSMSYMBOLS_API __attribute__((visibility("default")))

class PSMSYMBOLS_API SvPsmSymbol : public OdDbEntity {
    DWGOBJ_DECLARE_MEMBERS(SvPsmSymbol)
public:
    // 1; nothing in this module reads or changes it.
    static OdUInt32 kCurrentVersionNumber;
    // rxInit and rxUninit.
    static void crxInit();
    static void crxUninit();

    SvPsmSymbol();
    ~SvPsmSymbol() override;

    virtual void setDrawBlock(OdSmartPtr<OdDbBlockTableRecord> block) = 0;
    virtual void setType(unsigned long type) = 0;
    virtual unsigned long getType() const = 0;
    virtual void setMatrix(OdGeMatrix3d matrix) = 0;
    virtual void getMatrix(OdGeMatrix3d& matrix) const = 0;
    virtual void clearPoints() = 0;
    virtual void appendPoint(OdGePoint3d point, unsigned short flag) = 0;
    virtual int getPointCount() const = 0;
    virtual void getPoint(int index, OdGePoint3d& point, unsigned short& flag) const = 0;
    virtual void setHandle(unsigned long handle) = 0;
    virtual unsigned long getHandle() const = 0;
    virtual void setParameterHandle(unsigned long handle) = 0;
    virtual unsigned long getParameterHandle() const = 0;
    virtual void setScale(double scale) = 0;
    virtual double getScale() const = 0;
    virtual bool setPsmScript(const char* text, bool unused) = 0;
    virtual bool getPsmScript(OdString& script) const = 0;

protected:
    // Both do nothing here.
    virtual void initialize();
    virtual void clear();
};
using SvPsmSymbolPtr = OdSmartPtr<SvPsmSymbol>;

class PSMSYMBOLS_API SvPsmSymbolImpl : public SvPsmSymbol {
    DWGOBJ_DECLARE_MEMBERS(SvPsmSymbolImpl)
public:
    // The record version written and the highest read: 1 at load, 2 once a symbol was made.
    static OdUInt32 kCurrentVersionNumber;
    static void crxInit();
    static void crxUninit();

    // Scale 1, the identity placement, everything else 0 or empty.
    SvPsmSymbolImpl();
    // Deletes the owned entities and drops the draw block.
    ~SvPsmSymbolImpl() override;

    // None of the accessors opens the object, records undo or marks it modified.
    // The block whose entities worldDraw draws (one reference held; empty: none).
    void setDrawBlock(OdSmartPtr<OdDbBlockTableRecord> block) override;
    void setType(unsigned long type) override;
    unsigned long getType() const override;
    // The matrix's coordinate system into origin and axes; getMatrix sets it from them.
    void setMatrix(OdGeMatrix3d matrix) override;
    void getMatrix(OdGeMatrix3d& matrix) const override;
    // Empties points and flags (nothing without points).
    void clearPoints() override;
    void appendPoint(OdGePoint3d point, unsigned short flag) override;
    int getPointCount() const override;
    // Throws OdError_InvalidIndex for an index outside the points.
    void getPoint(int index, OdGePoint3d& point, unsigned short& flag) const override;
    void setHandle(unsigned long handle) override;
    unsigned long getHandle() const override;
    void setParameterHandle(unsigned long handle) override;
    unsigned long getParameterHandle() const override;
    void setScale(double scale) override;
    double getScale() const override;
    // Deletes the owned entities, then takes the script from the 8-bit (Windows-1252) text.
    bool setPsmScript(const char* text, bool unused) override;
    bool getPsmScript(OdString& script) const override;

    // Sets flag bit 0 and the point.
    virtual void setReferencePoint(OdGePoint3d& point);
    // With flag bit 0: the point, and true; else false (the argument untouched).
    virtual bool getReferencePoint(OdGePoint3d& point) const;
    // Each owned entity moved by the transform. Answers eOk.
    virtual OdResult transformByEx(const OdGeMatrix3d& xform) const;

    // The draw block's entities, drawn simply, as they are (placement and scale not applied).
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // The owned entities' boxes added to the argument (untouched without owned entities): eOk when
    // one of them answered eOk, else the last failure.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;
    // The write check; origin and axes moved by the transform, then transformByEx. Points,
    // reference point and scale stay. Answers eOk.
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // Writers: a field whose write throws does not stop the record; the first such error is thrown
    // once the record is written. Readers: a later version answers eReadError; the DXF reader checks
    // each group's code (eBadDxfSequence), answers eEndOfObject for a record that ends after its
    // version, and takes each point entry as an optional 10 then its 70.
    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    // An entity the symbol owns from now on (its generated geometry; null is kept and passed over).
    void appendOwnedEntity(const OdDbEntityPtr& entity);
    int ownedEntityCount() const;

protected:
    // Deletes the owned entities.
    void clear() override;
    // The defaults (not the arrays, the script or the draw block); kCurrentVersionNumber 2.
    void initialize() override;
    // The entity drawn simply (read check first). Answers true.
    bool simpleDraw(OdGiWorldDraw* draw, OdSmartPtr<OdDbEntity> entity) const;

private:
    OdArray<OdGePoint3d> m_points;
    OdArray<OdUInt16> m_pointFlags;
    OdString m_script;
    OdGeVector3d m_xAxis, m_yAxis, m_zAxis;
    OdGePoint3d m_origin;
    OdUInt32 m_flags = 0;
    OdGePoint3d m_referencePoint;
    OdArray<OdDbEntityPtr> m_owned;
    OdUInt32 m_handle = 0;
    OdUInt32 m_parameterHandle = 0;
    OdUInt32 m_type = 0;
    double m_scale = 1.0;
    OdDbBlockTableRecordPtr m_drawBlock;
};
using SvPsmSymbolImplPtr = OdSmartPtr<SvPsmSymbolImpl>;

// The module class: initApp registers SvPsmSymbol then SvPsmSymbolImpl; uninitApp removes them in
// the same order.
class PSMSYMBOLS_API PsmSymbolsModule : public OdRxModule {
public:
    void initApp() override;
    void uninitApp() override;
};
