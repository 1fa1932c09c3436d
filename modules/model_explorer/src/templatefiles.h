// Template files of named objects (INI text): the kinds' lookups by set kind and extension, a new
// object made from a template or an object of any kind, and values read from a file handed to the
// kind itself, so that what a kind refuses keeps the value it had.
#pragma once

#include <coredb.h>
#include <uictrls.h>

// The type information of the set kind whose members are of the kind (null: none).
const SNamedObjectTypeInfo* GetNamedObjectTypeSetInfo(int kind);
// The template of the kind's set kind (null: none).
CNamedObject* GetNamedObjectTypeSetTemplate(int kind);
// The kind whose template extension is the text (compared without case, without a leading dot); 0
// when none.
int GetNamedObjectTypeFromTemplateExtension(LPCSTR extension);
// The extension of a path ("" when none).
CString PathExtension(LPCSTR path);

// A new object of the source's kind named `name` (null: the source's name) with the source's values
// (flags as CNamedObject::CopyTo; 0x100: no host object yet), taking the drawing's current state
// where its kind does so for new objects. Null for a kind without a factory.
CNamedObject* CreateNewNamedObject(CNamedObject* source, LPCSTR name, DWORD flags, DrawingStruct* drawing);

// Hands each value of the object's property collection (as a file left it) to the kind's own setter
// (actions excepted); a value the kind refuses is replaced by the one the kind holds. Members of a
// set are treated alike.
void HandValuesToKind(CNamedObject* object);
// Reads a section of a template file into the object (OnLoad), then hands each value read to the
// kind (actions excepted); a value the kind refuses is replaced by the one the kind holds. Members
// of a set are treated alike. FALSE when the section made nothing.
BOOL LoadNamedObjectTemplate(CNamedObject* object, LPCSTR section, LPCSTR path);
// The objects of a set file into a collection of its own, each treated as above; the count made.
int LoadNamedObjectTemplates(CNamedObjectsArray* collection, LPCSTR section, LPCSTR path);
