// The database implementation: the entity table (top-level entities only while the database is in
// use), the Global section, the Start text and the maps the passes and the exporter use.
#pragma once

#include "entityimpl.h"

#include "igeslib/igesdb.h"

#include <afxtempl.h>
#include <gxwin.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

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

    // Reading and writing through an open file (the file stays open), or reading the bytes of a view;
    // 0 or -1. A failed read leaves the table empty and m_readProblem telling why.
    int Read(FILE* file);
    int Read(gx::FileView view);
    int Write(FILE* file);

    // ---- the passes around reading and writing ----
    // Numbers the entities and puts every entity another one points at before it, making the colour
    // definitions and matrices the file needs. A cycle of references fails (the table is unchanged).
    void PrepareForWrite();
    // Whether the entities of the table reach one of them again through what they reference (such a
    // database cannot be written); the table stays as it is.
    bool HasReferenceCycle();
    // Colours, matrices (chains of matrices composed), line fonts and views of a file just read.
    void ResolveAfterRead();
    // Clears the file numbers and leaves only independent entities with public objects in the table.
    void Consolidate();
    // After a write: the line-font and view values the written entities had before it (the file's
    // pointers replaced them while writing).
    void RestoreKeys();

    struct SKeys {
        CIgesEntityImpl* entity;
        int lineFont;
        int view;
    };
    std::vector<SKeys> m_writtenKeys;

    // Directory entries of the last file read, by type and form.
    std::map<std::pair<int, int>, int> m_census;
    SIgesReadProblem m_readProblem;
    int m_referenceLimit = IGES_DEFAULT_REFERENCE_LIMIT;

    SGlobalSection m_global;
    CString m_start;
    CMap<int, int, int, int> m_colorMap;
    CArray<CIgesTransformationMatrixImpl*> m_matrices;
    CMap<int, int, CIgesEntityImpl*, CIgesEntityImpl*> m_lineFonts;
    CMap<int, int, CIgesEntityImpl*, CIgesEntityImpl*> m_views;

private:
    void SetDefaults();
    // Destroys every entity the database made or holds, each once, whatever references them, and
    // empties the table and the maps.
    void DestroyEntities();

    SEntityPool m_pool;
};

} // namespace IgesLib
