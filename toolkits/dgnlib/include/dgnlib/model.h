// The design side of the library: design files, their models, the file object with its tables, and
// element lists. As everywhere here, operations that can fail answer an Error (0: done) and leave
// their out values null or untouched otherwise; every object handed out carries a reference.
#pragma once

#include "dgnlib/elements.h"
#include "dgnlib/string.h"

#include <cstdint>

namespace Dgn8 {

class IDPModel;

// The colour table: entries of 4 bytes each, R, G, B and a flag byte.
class DGN_API IDPColorTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetCount() = 0;
    // Entry `index` into `entry`; 87 past the count.
    virtual Error GetEntry(uint32_t index, uint8_t entry[4]) = 0;
    // The first `count` entries into `buffer` (4 * count bytes); 87, nothing copied, for a null
    // buffer or a count past the table's.
    virtual Error GetEntries(uint32_t count, uint8_t* buffer) = 0;

    static const Iid m_iid;
};

class DGN_API IDPLevelTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetLevelCount() = 0;
    // Level `index` in table order; 87 past the count.
    virtual Error GetLevel(uint32_t index, IDPLevel** level) = 0;
    // The first level whose number is `number`; none: 1168 and null.
    virtual Error FindLevel(int32_t number, IDPLevel** level) = 0;

    static const Iid m_iid;
};

class DGN_API IDPLineStyleTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetStyleCount() = 0;
    // Style `index`: its number and its name object (a style without a name: null); 87 past the count.
    virtual Error GetStyle(uint32_t index, int32_t& number, IDPString** name) = 0;

    static const Iid m_iid;
};

// A font of the fonts table: its number and its name.
class DGN_API IDPFont : public virtual IDPUnknown {
public:
    virtual int32_t GetNumber() = 0;
    // The name object, narrow or wide (names compare with IDPString::IsEqual); none: 1168 and null.
    virtual Error GetName(IDPString** name) = 0;

    static const Iid m_iid;
};

// Fonts, dimension styles and text styles. The tables are facets of one file object, so each
// names its count operation apart; dimension and text styles give only their counts so far.
class DGN_API IDPFontsTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetFontCount() = 0;
    // Font `index` in table order; 87 past the count.
    virtual Error GetFont(uint32_t index, IDPFont** font) = 0;
    static const Iid m_iid;
};

class DGN_API IDPDimStyleTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetDimStyleCount() = 0;
    static const Iid m_iid;
};

class DGN_API IDPTextStyleTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetTextStyleCount() = 0;
    static const Iid m_iid;
};

// The shared-cell definitions of a design file.
class DGN_API IDPSharedCellList : public virtual IDPUnknown {
public:
    // The first definition whose name equals `name`; none: 1168 and null.
    virtual Error FindDefinition(IDPString* name, IDPElement** definition) = 0;
    // The definitions as an element list, in file order.
    virtual Error GetList(IDPElementList** list) = 0;
    // Binds the list to `model` (kept referenced until unbound; a new bind replaces the old one);
    // a null model: 87.
    virtual Error Bind(IDPModel* model) = 0;
    virtual Error Unbind() = 0;
    // The model bound, or none (1168, null).
    virtual Error GetBoundModel(IDPModel** model) = 0;

    static const Iid m_iid;
};

// A design file's file object: its colour table, and through the query its level, line-style,
// fonts, dimension-style and text-style tables and its shared-cell list.
class DGN_API IDPFileObject : public virtual IDPUnknown {
public:
    // A design without a colour table answers 1168 and null.
    virtual Error GetColorTable(IDPColorTable** table) = 0;

    static const Iid m_iid;
};

// A tag definition of a tag set: the name and prompt of its tags, their value type and default.
class DGN_API IDPAttribDef : public virtual IDPUnknown {
public:
    virtual int32_t GetType() = 0; // an AttributeType
    virtual Error GetName(IDPString** name) = 0;
    virtual Error GetPrompt(IDPString** prompt) = 0;
    // The default by the type; a string definition without a default answers 1168 and null.
    virtual Error GetDefaultString(IDPString** value) = 0;
    virtual double GetDefaultDouble() = 0;
    virtual int32_t GetDefaultInt32() = 0;
    virtual int16_t GetDefaultInt16() = 0;

    static const Iid m_iid;
};

// The tag sets of a model (a facet of the model).
class DGN_API IDPAttribDefTable : public virtual IDPUnknown {
public:
    virtual uint32_t GetSetCount() = 0;
    // The definition with `id` in set `set`: 87 past the count, 1168 and null when the set has none.
    virtual Error GetDefinition(uint32_t set, uint32_t id, IDPAttribDef** definition) = 0;

    static const Iid m_iid;
};

// The units of a model (a facet of the model): master and sub unit, each with its unit system
// (1 English, 2 metric); a model without the unit answers 1168.
class DGN_API IDPModelUnits : public virtual IDPUnknown {
public:
    virtual Error GetMasterUnit(int32_t& system) = 0;
    virtual Error GetSubUnit(int32_t& system) = 0;

    static const Iid m_iid;
};

// A view of a view group: whether it is open, its window on the screen (screen units, y downwards),
// its number in the group (0-7), and its rotation, origin and extent in world coordinates.
class DGN_API IDPView : public virtual IDPUnknown {
public:
    virtual int IsOpen() = 0;
    virtual void GetWindow(uint16_t& left, uint16_t& top, uint16_t& right, uint16_t& bottom) = 0;
    virtual int32_t GetNumber() = 0;
    virtual void GetRotation(Matrix3D& rotation) = 0;
    virtual void GetOrigin(Point3D& origin) = 0;
    virtual void GetExtent(double& dx, double& dy) = 0;

    static const Iid m_iid;
};

// A view group: its name object (none: 1168 and null) and its views.
class DGN_API IDPViewGroup : public virtual IDPUnknown {
public:
    virtual Error GetName(IDPString** name) = 0;
    virtual uint32_t GetViewCount() = 0;
    // View `index`; 87 past the count.
    virtual Error GetView(uint32_t index, IDPView** view) = 0;

    static const Iid m_iid;
};

// A walk over a model's view groups.
class DGN_API IDPViewGroupCollection : public virtual IDPUnknown {
public:
    virtual void Rewind() = 0;
    virtual int IsAtEnd() = 0;
    // The group at the walk's position; at the end: 1168 and null.
    virtual Error GetCurrent(IDPViewGroup** group) = 0;
    virtual void Next() = 0;

    static const Iid m_iid;
};

// The view groups of a model (a facet of the model); a model without them answers 1168 and null.
class DGN_API IDPModelViews : public virtual IDPUnknown {
public:
    virtual Error GetViewGroups(IDPViewGroupCollection** groups) = 0;

    static const Iid m_iid;
};

class DGN_API IDPModel : public virtual IDPUnknown {
public:
    virtual Error GetFileObject(IDPFileObject** file) = 0;
    // Element list 0 (the design's elements) or 1 (its control elements); another index: 87.
    virtual Error GetElementList(int which, IDPElementList** list) = 0;
    virtual int32_t GetMode() = 0;
    virtual void SetMode(int32_t mode) = 0;
    // The first element, in list order and depth first through complex elements' components, whose
    // id is `id`; none: 1168 and null.
    virtual Error GetElementById(uint64_t id, IDPElement** element) = 0;

    static const Iid m_iid;
};

class DGN_API IDPModel2 : public virtual IDPModel {
public:
    using Base = IDPModel;
    // The background colour, 0x00BBGGRR.
    virtual uint32_t GetBackgroundColor() = 0;

    static const Iid m_iid;
};

class DGN_API IDPModels : public virtual IDPUnknown {
public:
    virtual uint32_t GetCount() = 0;
    // Model `index`; 87 past the count.
    virtual Error GetModel(uint32_t index, IDPModel** model) = 0;

    static const Iid m_iid;
};

// A V8 design file opened for loading.
class DGN_API IDPFile : public virtual IDPUnknown {
public:
    // A file object for the design at `path`: no object and 2 for a missing file, 50 for a file in
    // the V8 container (no reader for it here), 13 for anything else.
    static Error CreateFromFile(IDPString* path, IDPFile** file);
    static const Iid m_iid;
};

// A V7 design file opened for loading.
class DGN_API IDPFile7 : public virtual IDPUnknown {
public:
    // A file object for the V7 design at `path`; no object and 2 for a missing file, 13 otherwise.
    static Error CreateFromFile(IDPString* path, IDPFile7** file);
    static const Iid m_iid;
};

// A design file: empty when created, holding a design once loaded; its models through IDPModels.
class DGN_API IDPDesignFile : public virtual IDPUnknown {
public:
    static Error Create(IDPDesignFile** file);

    // A null file: 87; a file that is not this library's: 13; a design file already loaded: 183.
    virtual Error LoadV7(IDPFile7* file) = 0;
    virtual Error LoadV8(IDPFile* file) = 0;

    static const Iid m_iid;
};

} // namespace Dgn8
