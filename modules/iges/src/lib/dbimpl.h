// The database implementation: the entity table (top-level entities only while the database is in
// use), the Global section, the Start text and the maps the passes and the exporter use.
#pragma once

#include "entityimpl.h"

#include "igeslib/igesdb.h"

#include <afxtempl.h>

namespace IgesLib {

class CIgesTransformationMatrixImpl;

// Stores text in a fixed Global field of `size` bytes, cut to the field.
void CopyToField(char* field, size_t size, const char* text, size_t length);

class CIgesDBImpl : public CIgesObjectImpl, public CArray<CIgesEntityImpl*> {
public:
    CIgesDBImpl();
    // Destroys every entity the database made or holds, each once, whatever references them.
    ~CIgesDBImpl() override;

    static CIgesDBImpl* Of(const CIgesDB* db) { return ImplAccess::Of<CIgesDBImpl>(db); }
    CIgesDB* GetDB() const { return static_cast<CIgesDB*>(GetPublic()); }

    // Creates an entity; appends it to the table when it has a public object.
    CIgesEntityImpl* NewEntity(int type);

    // Table changes that keep each entity's count of owner slots.
    void TableAdd(CIgesEntityImpl* entity);
    void TableInsert(INT_PTR index, CIgesEntityImpl* entity);
    // Takes the entry out of the table and answers it (not destroyed).
    CIgesEntityImpl* TableTake(INT_PTR index);
    // Index of the entity in the table, or -1.
    INT_PTR TableFind(const CIgesEntityImpl* entity) const;
    // Replaces the table by `entries` in one move (the entities' owner counts move with them).
    void TableReplace(CArray<CIgesEntityImpl*>& entries);

    // Line fonts (304) by key; the map owns them.
    bool RegisterLineFont(int key, CIgesEntityImpl* font);
    CIgesEntityImpl* FindLineFont(int key) const;
    void RemoveLineFont(int key);
    // Unregisters every line font without destroying any (the pool still holds them).
    void ClearLineFonts();

    int RegisterView(CIgesEntityImpl* view);
    CIgesEntityImpl* FindView(int key) const;
    void UnregisterView(const CIgesEntityImpl* view);

    // An entity of this database's pool is being destroyed: no map may keep it.
    void ForgetEntity(const CIgesEntityImpl* entity);

    SEntityPool* GetPool() { return &m_pool; }

    SGlobalSection m_global;
    CString m_start;
    CMap<int, int, int, int> m_colorMap;
    CArray<CIgesTransformationMatrixImpl*> m_matrices;
    CMap<int, int, CIgesEntityImpl*, CIgesEntityImpl*> m_lineFonts;
    CMap<int, int, CIgesEntityImpl*, CIgesEntityImpl*> m_views;

private:
    void SetDefaults();

    SEntityPool m_pool;
};

} // namespace IgesLib
