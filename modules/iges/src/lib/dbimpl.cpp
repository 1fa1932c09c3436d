/*
 * Keeps a set of entities alive and answers for them through the public CIgesDB calls, which fetch
 * the implementation and forward to it. An entity made here is linked into the pool, and may also
 * sit in the table, the line-font map or the view map. Table slots and line-font entries are
 * counted in the entity's m_nOwnerSlots, while view entries are not counted. Removal therefore
 * goes in two steps: take the entry out and lower the count, then let DeleteIfOrphan decide.
 * Destruction sweeps the pool, so whatever is still linked there goes with the database.
 */
#include "dbimpl.h"

#include "factory.h"
#include "structureimpl.h"

#include <cstring>
#include <ctime>
#include <new>

namespace IgesLib {

// Needs a size of at least 1, because size - 1 would wrap for 0. Ten characters copied into an
// 8-byte field keep the first 7 plus the terminator.
void CopyToField(char* field, size_t size, const char* text, size_t length) {
    if (length > size - 1) length = size - 1;
    std::memcpy(field, text, length);
    field[length] = '\0';
}

namespace {

void CopyField(char* field, size_t size, const char* text) {
    CopyToField(field, size, text, std::strlen(text));
}

} // namespace

CIgesDBImpl::CIgesDBImpl() {
    // The destructor of an entity finds the maps it must leave through this owner pointer.
    m_pool.pOwner = this;
    SetDefaults();
    SetPublic(new CIgesDB(this));
}

void CIgesDBImpl::SetDefaults() {
    SGlobalSection& g = m_global;
    // Every field not set below stays zero or an empty string, including the file date when the
    // local time can't be had.
    std::memset(&g, 0, sizeof g);
    CopyField(g.szParameterDelimiter, sizeof g.szParameterDelimiter, ",");
    CopyField(g.szRecordDelimiter, sizeof g.szRecordDelimiter, ";");
    g.nIntegerBits = 32;
    g.nSingleMaxPower = 38;
    g.nSingleDigits = 6;
    g.nDoubleMaxPower = 308;
    g.nDoubleDigits = 15;
    g.dModelScale = 1.0;
    g.nUnitsFlag = 1;
    CopyField(g.szUnitsName, sizeof g.szUnitsName, "INCH");
    g.nLineWeightGradations = 1;
    g.dMaxLineWeight = 0.0;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The format yields 8 + 1 + 6 = 15 characters plus the terminator. When strftime returns 0 the
    // buffer contents are unspecified, hence the reset to an empty string.
    if (localtime_r(&now, &local) && std::strftime(g.szFileDate, sizeof g.szFileDate, "%Y%m%d.%H%M%S", &local) == 0)
        g.szFileDate[0] = '\0';
    CopyField(g.szAuthor, sizeof g.szAuthor, "NULL");
    CopyField(g.szOrganization, sizeof g.szOrganization, "NULL");
    g.nVersion = 11;
    g.nDraftingStandard = 0;
    // Copies the file date, so it has to come after the date has been formatted.
    CopyField(g.szModelDate, sizeof g.szModelDate, g.szFileDate);
    CopyField(g.szApplicationProtocol, sizeof g.szApplicationProtocol, "NULL");
}

CIgesDBImpl::~CIgesDBImpl() {
    DestroyEntities();
}

void CIgesDBImpl::DestroyEntities() {
    // Every entity of the pool first lets go of the others, then each is destroyed once; nothing is
    // freed while another entity may still reach it.
    m_pool.bSweeping = true;
    // With bSweeping set, DeleteIfOrphan returns without deleting an entity of this pool, so the
    // list stays intact while it is walked.
    for (CIgesEntityImpl* e = m_pool.pHead; e; e = e->NextInPool())
        e->ReleaseReferences();

    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CIgesEntityImpl* e = GetAt(i);
        if (!e) continue;
        --e->m_nOwnerSlots;
        // An entity of another pool, or of none, is not met by the pool loop below, so its fate is
        // settled here.
        if (e->GetPool() != &m_pool) CIgesEntityImpl::DeleteIfOrphan(e);
    }
    CArray::RemoveAll();
    // Lowers the owner counts of the fonts; otherwise the loop below would take them for entities
    // held by another database and merely unlink them.
    ClearLineFonts();
    m_views.RemoveAll();
    m_colorMap.RemoveAll();
    m_matrices.RemoveAll();

    // Both branches unlink the head, one directly and one through the destructor, so reading pHead
    // again each round ends the loop.
    while (CIgesEntityImpl* e = m_pool.pHead) {
        if (e->m_nOwnerSlots > 0)
            e->LeavePool(); // still in another database's table: that one owns it now
        else
            delete e;
    }
    m_pool.bSweeping = false;
}

// An entity without a public object is linked into the pool but gets no table slot; the caller has
// to place or delete it.
CIgesEntityImpl* CIgesDBImpl::NewEntity(int type) {
    CIgesEntityImpl* e = CreateEntityImpl(type);
    if (!e) return nullptr;
    e->JoinPool(&m_pool);
    if (e->GetPublic()) TableAdd(e);
    return e;
}

void CIgesDBImpl::TableAdd(CIgesEntityImpl* entity) {
    Add(entity);
    if (entity) ++entity->m_nOwnerSlots;
}

void CIgesDBImpl::TableInsert(INT_PTR index, CIgesEntityImpl* entity) {
    InsertAt(index, entity);
    if (entity) ++entity->m_nOwnerSlots;
}

// The index must be valid. The entity may be left without an owner, and callers that want it gone
// pass the result to DeleteIfOrphan.
CIgesEntityImpl* CIgesDBImpl::TableTake(INT_PTR index) {
    CIgesEntityImpl* e = GetAt(index);
    RemoveAt(index);
    if (e) --e->m_nOwnerSlots;
    return e;
}

INT_PTR CIgesDBImpl::TableFind(const CIgesEntityImpl* entity) const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i) == entity) return i;
    return -1;
}

void CIgesDBImpl::TableReplace(CArray<CIgesEntityImpl*>& entries) {
    // Nothing is deleted between lowering the old counts and raising the new ones, so an entity
    // present in both tables survives. One that is dropped stays in its pool.
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (CIgesEntityImpl* e = GetAt(i)) --e->m_nOwnerSlots;
    Copy(entries);
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (CIgesEntityImpl* e = GetAt(i)) ++e->m_nOwnerSlots;
}

// The font must not be null. A key already in use is refused and leaves map and counts unchanged.
bool CIgesDBImpl::RegisterLineFont(int key, CIgesEntityImpl* font) {
    CIgesEntityImpl* existing;
    if (m_lineFonts.Lookup(key, existing)) return false;
    m_lineFonts.SetAt(key, font);
    ++font->m_nOwnerSlots;
    font->m_bInMaps = true;
    return true;
}

CIgesEntityImpl* CIgesDBImpl::FindLineFont(int key) const {
    CIgesEntityImpl* font = nullptr;
    m_lineFonts.Lookup(key, font);
    return font;
}

void CIgesDBImpl::RemoveLineFont(int key) {
    CIgesEntityImpl* font;
    if (!m_lineFonts.Lookup(key, font)) return;
    // The key goes first, so the map no longer holds the font when it may be destroyed.
    m_lineFonts.RemoveKey(key);
    --font->m_nOwnerSlots;
    CIgesEntityImpl::DeleteIfOrphan(font);
}

void CIgesDBImpl::ClearLineFonts() {
    for (POSITION pos = m_lineFonts.GetStartPosition(); pos;) {
        int key;
        CIgesEntityImpl* font;
        m_lineFonts.GetNextAssoc(pos, key, font);
        --font->m_nOwnerSlots;
    }
    m_lineFonts.RemoveAll();
}

// Answers the key a view already has, else the lowest free key from 1 up: with 1 and 3 taken, a
// new view gets 2. Null gets 0, which is never handed out as a key. The owner count is not raised,
// so m_bInMaps is what makes a dying view leave the map.
int CIgesDBImpl::RegisterView(CIgesEntityImpl* view) {
    if (!view) return 0;
    for (POSITION pos = m_views.GetStartPosition(); pos;) {
        int key;
        CIgesEntityImpl* e;
        m_views.GetNextAssoc(pos, key, e);
        if (e == view) return key;
    }
    int key = 1;
    CIgesEntityImpl* taken;
    while (m_views.Lookup(key, taken))
        ++key;
    m_views.SetAt(key, view);
    view->m_bInMaps = true;
    return key;
}

CIgesEntityImpl* CIgesDBImpl::FindView(int key) const {
    CIgesEntityImpl* view = nullptr;
    m_views.Lookup(key, view);
    return view;
}

void CIgesDBImpl::UnregisterView(const CIgesEntityImpl* view) {
    for (POSITION pos = m_views.GetStartPosition(); pos;) {
        int key;
        CIgesEntityImpl* e;
        m_views.GetNextAssoc(pos, key, e);
        if (e == view) {
            m_views.RemoveKey(key);
            return;
        }
    }
}

// Searches both maps because m_bInMaps does not tell which one holds the entity. The owner count
// is left alone, as the entity is already being destroyed.
void CIgesDBImpl::ForgetEntity(const CIgesEntityImpl* entity) {
    UnregisterView(entity);
    for (POSITION pos = m_lineFonts.GetStartPosition(); pos;) {
        int key;
        CIgesEntityImpl* font;
        m_lineFonts.GetNextAssoc(pos, key, font);
        if (font == entity) {
            m_lineFonts.RemoveKey(key);
            return;
        }
    }
}

// ---- CIgesDB --------------------------------------------------------------------------------------

CIgesDB::CIgesDB(CIgesDBImpl* impl) : CIgesObject(impl) {}

CIgesDB* CIgesDB::Create() {
    CIgesDBImpl* impl = new CIgesDBImpl;
    return impl->GetDB();
}

void CIgesDB::Destroy() {
    delete CIgesDBImpl::Of(this);
}

EIgesReadFailure CIgesDB::GetReadFailure() const {
    return CIgesDBImpl::Of(this)->m_readProblem.failure;
}

const SIgesReadProblem& CIgesDB::GetReadProblem() const {
    return CIgesDBImpl::Of(this)->m_readProblem;
}

void CIgesDB::SetReferenceLimit(int levels) {
    CIgesDBImpl::Of(this)->m_referenceLimit = levels < 1 ? 1 : levels;
}

// Adds up the census over all type and form pairs: counts of 3 and 2 give 5.
int CIgesDB::GetEntriesRead() const {
    int entries = 0;
    for (const auto& entry : CIgesDBImpl::Of(this)->m_census)
        entries += entry.second;
    return entries;
}

bool CIgesDB::HasReferenceCycle() {
    return CIgesDBImpl::Of(this)->HasReferenceCycle();
}

SGlobalSection* CIgesDB::GetGlobal() {
    return &CIgesDBImpl::Of(this)->m_global;
}

CIgesEntity* CIgesDB::AddEntity(int type) {
    CIgesEntityImpl* e = CIgesDBImpl::Of(this)->NewEntity(type);
    if (!e) return nullptr;
    if (!e->GetPublic()) {
        // Types without a public object are the passes' own.
        delete e;
        return nullptr;
    }
    return e->GetEntity();
}

int CIgesDB::GetEntityCount() const {
    return static_cast<int>(CIgesDBImpl::Of(this)->GetSize());
}

// A negative index throws, while an index past the end or an empty slot answers null.
CIgesEntity* CIgesDB::GetEntity(int index) const {
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    if (index < 0) ThrowInvalidArgument();
    if (index >= db->GetSize() || !db->GetAt(index)) return nullptr;
    return db->GetAt(index)->GetEntity();
}

void CIgesDB::RemoveEntityAt(int index) {
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    if (index < 0) ThrowInvalidArgument();
    if (index >= db->GetSize()) return;
    CIgesEntityImpl::DeleteIfOrphan(db->TableTake(index));
}

void CIgesDB::RemoveEntity(CIgesEntity* entity) {
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    INT_PTR i = db->TableFind(CIgesEntityImpl::Of(entity));
    // The table can hold null slots, so a search for null could succeed; the entity test keeps
    // such a slot in place.
    if (i >= 0 && entity) CIgesEntityImpl::DeleteIfOrphan(db->TableTake(i));
}

// The entity stays in its pool, so the database still destroys it at the end unless another table
// holds it by then.
void CIgesDB::DetachEntity(CIgesEntity* entity) {
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    INT_PTR i = db->TableFind(CIgesEntityImpl::Of(entity));
    if (i >= 0 && entity) db->TableTake(i);
}

void CIgesDB::AttachEntity(CIgesEntity* entity) {
    CIgesEntityImpl* e = CIgesEntityImpl::Of(entity);
    if (!e) return;
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    // An entity of another pool stays there; the owner slot added next makes that pool release it
    // instead of deleting it.
    if (!e->GetPool()) e->JoinPool(db->GetPool());
    db->TableAdd(e);
}

void CIgesDB::AppendEntities(CIgesDB* source) {
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    CIgesDBImpl* src = CIgesDBImpl::Of(source);
    if (!src || src == db) return;
    for (INT_PTR i = 0; i < src->GetSize(); ++i) {
        CIgesEntityImpl* e = src->GetAt(i);
        // The source table keeps its length and is left with null slots, which is why readers of a
        // table test for null.
        src->SetAt(i, nullptr);
        db->Add(e); // the entity's owner slot moves with it
    }
    // Whatever the source made now lives and dies with this database.
    while (CIgesEntityImpl* e = src->GetPool()->pHead)
        e->JoinPool(db->GetPool());
}

CIgesLineFontDefinition* CIgesDB::AddLineFont(int key) {
    CIgesDBImpl* db = CIgesDBImpl::Of(this);
    // Checking the key before creating anything means the registration below cannot be refused.
    // The font lives in the map and the pool, not in the entity table.
    if (db->FindLineFont(key)) return nullptr;
    CIgesEntityImpl* e = CreateEntityImpl(304);
    if (!e) return nullptr;
    e->JoinPool(db->GetPool());
    static_cast<CIgesLineFontDefinitionImpl*>(e)->m_nKey = key;
    db->RegisterLineFont(key, e);
    return static_cast<CIgesLineFontDefinition*>(e->GetEntity());
}

CIgesLineFontDefinition* CIgesDB::FindLineFont(int key) const {
    CIgesEntityImpl* e = CIgesDBImpl::Of(this)->FindLineFont(key);
    return e ? static_cast<CIgesLineFontDefinition*>(e->GetEntity()) : nullptr;
}

void CIgesDB::RemoveLineFont(int key) {
    CIgesDBImpl::Of(this)->RemoveLineFont(key);
}

int CIgesDB::RegisterView(CIgesEntity* view) {
    return CIgesDBImpl::Of(this)->RegisterView(CIgesEntityImpl::Of(view));
}

CIgesEntity* CIgesDB::FindView(int key) const {
    CIgesEntityImpl* v = CIgesDBImpl::Of(this)->FindView(key);
    return v ? v->GetEntity() : nullptr;
}

void CIgesDB::UnregisterView(CIgesEntity* view) {
    CIgesDBImpl::Of(this)->UnregisterView(CIgesEntityImpl::Of(view));
}

} // namespace IgesLib
