// Named lights and light sets: a light graphic of the light class "KVLight" as the palette shows and
// edits it, a set of unattached light copies whose recorded states are applied in one step, the
// host's light record with its type names, and the copy-and-replace edit that rewrites a graphic.
#pragma once

#include "namedlayer.h"
#include "namedwplane.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_LIGHT 9
#define NOBJ_KIND_LIGHTSET 10
#define NOBJ_PROP_ON 10105
#ifndef NOBJ_PROP_TARGET
#define NOBJ_PROP_TARGET 10108
#endif
#define NOBJ_PROP_LIGHT_TYPE 10212
#define NOBJ_PROP_SET_ON 10204
#ifndef NOBJ_PROP_SET_POSITION
#define NOBJ_PROP_SET_POSITION 10206
#endif
#ifndef NOBJ_PROP_SET_TARGET
#define NOBJ_PROP_SET_TARGET 10207
#endif
#define NOBJ_PROP_SET_LIGHT_TYPE 10213

// The host's light type codes.
enum : WORD {
    LIGHT_TYPE_AMBIENT = 0,
    LIGHT_TYPE_POINT = 1,
    LIGHT_TYPE_DIRECTIONAL = 2,
    LIGHT_TYPE_HEADLIGHT = 3,
    LIGHT_TYPE_SPOT = 4,
    LIGHT_TYPE_PARALLEL = 5,
    LIGHT_TYPE_SKY = 6,
    LIGHT_TYPE_AREA = 7,
};
// The palette's type list: index 0 to 5 are the codes 0, 1, 2, 3, 4 and 6.
inline constexpr int kLightTypeListSize = 6;

// ---- the light record and its types ---------------------------------------------------------------
// The text of a type code from the module's strings (the codes 0 to 4 and 6 padded with blanks to
// 13 characters, "PARALLEL", "AREA", "Unknown" for any other code), at most size - 1 characters;
// its length.
int GetLightTypeName(WORD code, LPSTR buffer, int size);
WORD LightTypeFromListIndex(WORD index);
// The list index of a code (5, PARALLEL, maps to 4 and 7, AREA, past the list: see LightTypeListed).
WORD ListIndexFromLightType(WORD code);
// Whether the type list offers the code (not so for PARALLEL, AREA and unknown codes).
bool LightTypeListed(WORD code);
// The type code and the defaults of a new light of that type: P4 100, P5 pi/6, P6 0.9 * P5, P9 0,
// and P7 1, P8 0 for AMBIENT or P7 0, P8 1 for every other type.
void SetLightRecordDefaults(RegenLightRecord* record, WORD type);
// Two coordinates of a light are equal within the host's tolerance (DoubleVsDouble).
bool LightValuesEqual(double a, double b);
// The light record of a light graphic (starting from the record's defaults); FALSE when the host
// does not answer it.
BOOL ReadLightRecord(GraphicStruct* light, RegenLightRecord* record);

// ---- the copy-and-replace edit ---------------------------------------------------------------------
// Inside an open undo record and notify record: a copy of the graphic that keeps its ID takes its
// place (the old one deleted, code 29 and code 28 with five arguments told, the copy inserted after
// it). Answers the copy, which the caller edits; null when no copy could be made.
GraphicStruct* ReplaceGraphicByCopy(DrawingStruct* drawing, GraphicStruct* graphic);

// ---- CNamedLight ------------------------------------------------------------------------------------
class CNamedLight : public CGraphicKind {
public:
    CNamedLight() : CNamedLight("", 0, 0) {}
    CNamedLight(LPCSTR name, LONG value, int kind);
    ~CNamedLight() override;
    void CommonConstruct() override;

    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;
    using CGraphicKind::CreateCopy;
    // The copy makes its own light graphic unless flags hold 0x100; an attached light hands its own
    // drawing.
    CNamedLight* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    BOOL OnChangeName(LPCSTR name) override;
    BOOL OnActivate() override;
    BOOL OnDeactivate() override;
    BOOL OnDelete() override;
    DWORD GetExtPropInfo(UINT id, DWORD mask) override {
        return CNamedObject::GetExtPropInfo(id, mask) | (mask & 1);
    }
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    // Binds the object to the light graphic of that ID in the drawing and reads it (no change fired).
    BOOL Attach(void* drawing, DWORD id) override;
    using CGraphicKind::InitFromAttachment;
    BOOL InitFromAttachment(BOOL fire) override;
    BOOL UpdateAttachment() override;
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    BOOL DeleteAttachment() override;

    // The type code the object stands for: the list's chosen entry, else the code read from a light
    // whose type the list lacks.
    WORD GetLightType() const;
    // The list index chosen, -1 when none is.
    int GetTypeSelection() const;
    // Position and direction as the arrays hold them (parsed texts).
    void GetPosition(double out[3]) const;
    void GetDirection(double out[3]) const;

private:
    // Writes one property of the light graphic with undo; FALSE without a graphic or on failure.
    BOOL WriteLightProperty(GraphicStruct* light, LONG offset, VARTYPE type, const void* value);
    void CopyValuesTo(CShownKind* target) const override;
    void ShowProps() override;

    int m_recordOn = 1;
    SAFEARRAY* m_position = nullptr;
    SAFEARRAY* m_target = nullptr;
    SAFEARRAY* m_types = nullptr;
    // The code read from a light whose type the list has no entry for (kept while nothing is chosen).
    WORD m_unlistedType = LIGHT_TYPE_POINT;
};

// ---- CNamedLightsSet --------------------------------------------------------------------------------
// Its activation carries the members' recorded states over to the drawing's lights.
class CNamedLightsSet : public CNamedSwitchesSet {
public:
    CNamedLightsSet() : CNamedLightsSet("", 0, 0) {}
    CNamedLightsSet(LPCSTR name, LONG value, int kind);

    using CNamedSwitchesSet::CreateCopy;
    CNamedLightsSet* CreateCopy(LPCSTR name, DWORD flags) override;
};
