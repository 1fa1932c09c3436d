// The solid converters' interface: the conversion record, the entity hook, the abstract converter
// with its factory, and the base that every converter shares (database, options, hook, the input
// checks each conversion runs first, and the operations that build blocks, lines, ellipses and
// block references in the DWG toolkit's database).
#pragma once

#include "convert/sdageometry.h"

#include "dwgdb/dwgdb.h"

namespace SDA {

class BSplineSurface;

// What a converter call writes into: database, owner of the target list, the list, the entity
// hook, the target's placement, the caller's record (for surface records) and the direct flag.
class HeaderConverter;
struct ConversionInfo {
    TkDatabase* database;
    TkHandle owner;
    TkEntityList* entities;
    HeaderConverter* hook;
    Transform placement;
    ConversionInfo* parent;
    int direct;
};

// A block being drawn: its handle, its entity list and the placement it is referenced with.
struct BlockInfo {
    TkHandle handle{};
    TkEntityList* entities = nullptr;
    Transform placement;
};

// The caller's object that gives each new entity the display properties of the element being
// converted, and the element's colour.
class HeaderConverter {
public:
    virtual int ApplyProperties(TkDatabase* database, TkEntityHeader* header) = 0;
    virtual bool GetColor(uint32_t* color) = 0;

protected:
    ~HeaderConverter() = default;
};

// Converter kinds.
enum : int { kWireframe = 1, kAcis = 2, kTesselation = 3 };

class SDAConverter {
public:
    virtual ~SDAConverter() = default;
    virtual int GetKind() = 0;
    virtual int GetOption(int id, int* out) = 0;
    // Option 3 of the wireframe converter takes the second word too.
    virtual int SetOption(int id, int value, int value2) = 0;
    virtual int SetEntityHook(HeaderConverter* hook) = 0;
    virtual int ConvertEllipsoid(const Transform* placement, const Vector* radii, ConversionInfo* record) = 0;
    virtual int ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) = 0;
    virtual int ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                                      ConversionInfo* record) = 0;
    virtual int ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) = 0;
    virtual int ConvertReserved(int a, int b) = 0;
    virtual int ConvertBRep(const void* data, size_t bytes, ConversionInfo* record) = 0;
    virtual int ConvertTorus(const Transform* placement, double major, double minor,
                             ConversionInfo* record) = 0;
    virtual int ConvertRevolution(Contour* contour, double start, double end, ConversionInfo* record) = 0;
};

// Makes the converter of a kind on the database: 0 with the converter in out, 1 when it could not
// be made, 1000 for a kind not made here, 2 for a null out or database.
int CreateConverter(int kind, TkDatabase* database, SDAConverter** out);

class BaseConverter : public virtual SDAConverter {
public:
    explicit BaseConverter(TkDatabase* database);

    int GetOption(int id, int* out) override;
    int SetOption(int id, int value, int value2) override;
    int SetEntityHook(HeaderConverter* hook) override;

    // The input checks: each conversion of a converter runs its check first and stops on any
    // result other than 0 and 1000.
    int ConvertEllipsoid(const Transform* placement, const Vector* radii, ConversionInfo* record) override;
    int ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) override;
    int ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                              ConversionInfo* record) override;
    int ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) override;
    int ConvertReserved(int a, int b) override;
    int ConvertBRep(const void* data, size_t bytes, ConversionInfo* record) override;
    int ConvertTorus(const Transform* placement, double major, double minor, ConversionInfo* record) override;
    int ConvertRevolution(Contour* contour, double start, double end, ConversionInfo* record) override;

    // Opens a new block named after its handle, with its BLOCK entity; 0 or 10 (nothing left).
    int BeginBlock(BlockInfo* out);
    // Appends an entity to the block: the hook gives it its properties, else a new handle. 0, 2, 10.
    int AddToBlock(BlockInfo* block, TkEntityHeader* header, TkEntityBody* data);
    // Closes the block with its ENDBLK; 0 or 10 (the block is then removed).
    int EndBlock(BlockInfo* block);
    // Appends an entity to the record's list with a new handle; 0 or 10.
    int AddToTarget(ConversionInfo* record, TkEntityHeader* header, TkEntityBody* data);
    // A LINE from a to b; 2 for null records, 3 for coincident or non-finite points.
    int MakeLine(const Vector& a, const Vector& b, TkEntityHeader* header, TkEntityBody* data);
    // An ELLIPSE from an ellipse or arc; 2, 22 for a radius below 1e-6, 3 for non-finite values.
    int MakeEllipse(const Ellipse* ellipse, TkEntityHeader* header, TkEntityBody* data);
    // An INSERT of the block at its placement into the record's list; 0, 10, or 3 when the
    // placement's values overflow.
    int InsertBlock(ConversionInfo* record, BlockInfo* block, const Vector& scale);
    int InsertBlockUnit(ConversionInfo* record, BlockInfo* block);
    // Brings the second ellipse into the first one's frame (matrices become the identity).
    int RelocateEllipses(Ellipse* first, Ellipse* second);

    TkDatabase* Database() const { return m_database; }
    HeaderConverter* Hook() const { return m_hook; }

    // Record check: target list and owner present, placement orthonormal.
    static int CheckRecord(const ConversionInfo* record);
    // Placement check: orthonormal with determinant 1 (within 1e-4), finite translation; else 21.
    static int CheckPlacement(const Transform& placement);
    // Contour check: curves present, then its placement.
    static int CheckContour(const Contour* contour);

protected:
    // Header and data reset to the kind's defaults.
    void Defaults(int16_t kind, TkEntityHeader* header, TkEntityBody* data);
    void NewHandle(TkEntityHeader* header);
    void ApplyHook(TkEntityHeader* header);

    TkDatabase* m_database;
    TkHandle m_modelSpace{};
    TkEntityList* m_modelEntities = nullptr;

private:
    uint8_t m_option1 = 0; // stored negated
    int m_option2 = 0;
    HeaderConverter* m_hook = nullptr;
    uint8_t m_option5 = 0;
};

} // namespace SDA

// Sets a record to its empty state.
void InitConversionInfo(SDA::ConversionInfo* record);
