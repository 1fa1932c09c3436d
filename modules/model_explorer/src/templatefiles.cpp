// Template files of named objects and the kinds' own ways of making new objects.
#include "templatefiles.h"

#include "nobjdwg.h"

#include <cstdlib>
#include <string>
#include <strings.h>

const SNamedObjectTypeInfo* GetNamedObjectTypeSetInfo(int kind) {
    if (kind <= 0) return nullptr;
    for (int set = 1; set <= 64; ++set)
        if (const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(set); info && info->nMemberKind == kind)
            return info;
    return nullptr;
}

CNamedObject* GetNamedObjectTypeSetTemplate(int kind) {
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeSetInfo(kind);
    return info ? GetNamedObjectTypeTemplate(info->nKind) : nullptr;
}

int GetNamedObjectTypeFromTemplateExtension(LPCSTR extension) {
    if (!extension) return 0;
    if (*extension == '.') ++extension;
    if (!*extension) return 0;
    for (int kind = 1; kind <= 64; ++kind)
        if (const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(kind);
            info && !info->strExtension.IsEmpty() && strcasecmp(info->strExtension, extension) == 0)
            return kind;
    return 0;
}

CString PathExtension(LPCSTR path) {
    const std::string text(path ? path : "");
    const size_t slash = text.find_last_of("/\\");
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return CString();
    return CString(text.substr(dot + 1).c_str());
}

CNamedObject* CreateNewNamedObject(CNamedObject* source, LPCSTR name, DWORD flags, DrawingStruct* drawing) {
    if (!source) return nullptr;
    // The views, cameras and work planes take the drawing's current view or work plane first.
    if (auto* kind = dynamic_cast<CDrawingKind*>(source)) return kind->CreateNew(name, flags, drawing, 0);
    if (auto* set = dynamic_cast<CNamedSwitchesSet*>(source)) return set->CreateCopy(name, flags);
    CNamedObject* copy = source->CreateCopy(flags);
    if (copy && name) copy->SetName(name);
    return copy;
}

// The values the file put into the property collection go through the kind's own setter; a refused
// one is shown as the kind holds it. Actions are never performed from a file.
void HandValuesToKind(CNamedObject* object) {
    CObjXDBPropColl* props = object->Props();
    if (!props) return;
    std::vector<std::pair<UINT, VARIANT>> values;
    for (int i = 0; i < props->GetCount(); ++i) {
        const CObjXDBPropColl::SProp& p = props->GetAt(i);
        if (p.nId == NOBJ_PROP_NAME || p.nId == NOBJ_PROP_ACTIVE) continue;
        const SPropInfo* info = g_pPropertiesInfoStuff ? g_pPropertiesInfoStuff->Find(p.nId) : nullptr;
        if (info && info->nEditKind == NOBJ_EDIT_ACTION) continue;
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, &p.value);
        values.emplace_back(p.nId, copy);
    }
    for (auto& [id, value] : values) {
        if (!object->OnSetPropValue(id, value)) {
            VARIANT held;
            VariantInit(&held);
            if (object->GetPropValue(id, &held)) props->SetValue(id, held);
            VariantClear(&held);
        }
        VariantClear(&value);
    }
    if (CNamedObjectsArray* members = object->GetMembers())
        for (int i = 0; i < members->GetSize(); ++i)
            if (CNamedObject* member = members->GetAt(i)) HandValuesToKind(member);
}

BOOL LoadNamedObjectTemplate(CNamedObject* object, LPCSTR section, LPCSTR path) {
    if (!object || !object->OnLoad(section, path)) return FALSE;
    object->DisableNotify();
    HandValuesToKind(object);
    object->EnableNotify();
    return TRUE;
}

int LoadNamedObjectTemplates(CNamedObjectsArray* collection, LPCSTR section, LPCSTR path) {
    (void)section;
    if (!collection || !path) return 0;
    CString text;
    if (!ProfileGetString(path, "Objects", "Count", text)) return 0;
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end == static_cast<LPCSTR>(text) || *end || count <= 0) return 0;
    int made = 0;
    // Each object is made under the name its section gives (a kind may refuse a new name once made)
    // from its kind's template, then reads its section; the count stops at the first missing one.
    for (long i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        CString kindText;
        if (!ProfileGetString(path, name.c_str(), "Kind", kindText)) break;
        const long kind = std::strtol(kindText, &end, 10);
        CNamedObject* tmpl = *end == 0 && kind > 0 && kind <= 0xFFFF ? GetNamedObjectTypeTemplate(int(kind)) : nullptr;
        char objectName[256] = "";
        if (!tmpl || !LoadNamedObjectName(name.c_str(), objectName, sizeof objectName, path)) continue;
        CNamedObject* object = CreateNewNamedObject(tmpl, objectName, 0x105, nullptr);
        if (!object) continue;
        if (!LoadNamedObjectTemplate(object, name.c_str(), path)) {
            object->DeleteThis();
            continue;
        }
        object->GiveName(objectName);
        collection->Add(object);
        ++made;
    }
    return made;
}
