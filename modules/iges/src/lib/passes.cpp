// The passes around reading and writing: numbering and ordering before a write, resolving colours,
// matrices, line fonts and views after a read, and restoring the table of top-level entities after
// both.
#include "dbimpl.h"

#include "curvesimpl.h"
#include "factory.h"
#include "structureimpl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace IgesLib {

namespace {

// A matrix as a hash key: its twelve values, with -0.0 taken as 0.0 so that equal matrices match.
struct MatrixKey {
    double m[12];
    explicit MatrixKey(const CIgesMatrix& matrix) {
        for (int i = 0; i < 12; ++i)
            m[i] = matrix.m[i] + 0.0;
    }
    bool operator==(const MatrixKey& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }
};
struct MatrixKeyHash {
    size_t operator()(const MatrixKey& k) const {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(k.m), sizeof k.m));
    }
};

// What each matrix of a file just read stands for: a matrix whose own matrix field points at another
// matrix composes with it (the other applies after it), along the chain until it ends or comes back
// to a matrix of the chain. Each composition is made once, from the end of its chain back, so that
// long chains cost no more than their length; the members of a cycle each compose the others around
// the cycle after themselves.
std::vector<CIgesMatrix> ComposeMatrixChains(const std::vector<CIgesTransformationMatrixImpl*>& matrices,
                                             const std::unordered_map<int, size_t>& byDE) {
    constexpr size_t kNone = SIZE_MAX;
    const size_t n = matrices.size();
    std::vector<size_t> next(n, kNone), position(n);
    for (size_t i = 0; i < n; ++i) {
        auto it = byDE.find(matrices[i]->m_nMatrixPointer);
        if (matrices[i]->m_nMatrixPointer != 0 && it != byDE.end()) next[i] = it->second;
    }
    enum : unsigned char { kNew, kOnPath, kDone };
    std::vector<unsigned char> state(n, kNew);
    std::vector<CIgesMatrix> effective(n);
    std::vector<size_t> path;
    auto own = [&](size_t i) -> const CIgesMatrix& { return matrices[i]->m_matrix; };
    for (size_t start = 0; start < n; ++start) {
        if (state[start] != kNew) continue;
        path.clear();
        size_t v = start;
        for (; v != kNone && state[v] == kNew; v = next[v]) {
            state[v] = kOnPath;
            position[v] = path.size();
            path.push_back(v);
        }
        // The path ends at the chain's end, at a matrix composed before, or back on itself.
        size_t tail = path.size();
        const CIgesMatrix* after = nullptr;
        if (v != kNone && state[v] == kOnPath) {
            // The cycle path[c..]: first what each member and those after it on the path make, then
            // what the members before it add after that.
            const size_t c = position[v];
            for (size_t i = path.size(); i-- > c;)
                effective[path[i]] = i + 1 < path.size() ? effective[path[i + 1]].Compose(own(path[i])) : own(path[i]);
            CIgesMatrix before;
            for (size_t i = c; i < path.size(); ++i) {
                effective[path[i]] = before.Compose(effective[path[i]]);
                before = own(path[i]).Compose(before);
            }
            tail = c;
            after = &effective[path[c]];
        } else if (v != kNone) {
            after = &effective[v];
        }
        for (size_t i = tail; i-- > 0;) {
            effective[path[i]] = after ? after->Compose(own(path[i])) : own(path[i]);
            after = &effective[path[i]];
        }
        for (size_t i : path)
            state[i] = kDone;
    }
    return effective;
}

// Places entities for a write: every entity an entity points at goes before it. The walk keeps an
// explicit stack, so deep graphs do not exhaust the call stack; an entity met again while its own
// references are being placed closes a cycle, which fails the write.
class CPlacer {
public:
    explicit CPlacer(CIgesDBImpl* db) : m_db(db) {}

    // Places every entity of the table; a trial run leaves everything as it was afterwards.
    void Run(bool trial = false) {
        for (int n = 1; n <= 8; ++n)
            m_db->m_colorMap.SetAt(StandardColor(n), n);
        std::vector<CIgesEntityImpl*> roots;
        roots.reserve(m_db->GetSize());
        for (INT_PTR i = 0; i < m_db->GetSize(); ++i)
            if (CIgesEntityImpl* e = m_db->GetAt(i)) roots.push_back(e);
        m_out.reserve(roots.size());
        try {
            for (CIgesEntityImpl* e : roots) {
                // An entity placed already as another one's reference keeps its earlier place.
                if (e->m_nDENumber != 0) continue;
                e->Prepare();
                Place(e);
            }
        } catch (...) {
            Undo();
            throw;
        }
        if (trial) return Undo();
        for (const Fixup& f : m_fixups)
            *f.field = f.sign * f.target->m_nDENumber;
        CArray<CIgesEntityImpl*> table;
        table.SetSize(static_cast<INT_PTR>(m_out.size()));
        for (size_t i = 0; i < m_out.size(); ++i)
            table[static_cast<INT_PTR>(i)] = m_out[i];
        m_db->TableReplace(table);
    }

private:
    struct Frame {
        CIgesEntityImpl* e;
        int stage;
        INT_PTR index;
    };
    // A directory field that takes the DE number of an entity placed later (line fonts and views,
    // which may also refer to the entity that refers to them).
    struct Fixup {
        int* field;
        int sign;
        CIgesEntityImpl* target;
    };

    int NextNumber() const { return static_cast<int>(2 * m_out.size() + 1); }

    void Append(CIgesEntityImpl* e) {
        e->m_nDENumber = NextNumber();
        m_out.push_back(e);
    }

    void Place(CIgesEntityImpl* root) {
        root->m_bPlacing = true;
        m_stack.push_back({root, 0, 0});
        while (!m_stack.empty()) {
            CIgesEntityImpl* ref = nullptr;
            if (NextReference(m_stack.back(), ref)) {
                if (ref && ref->m_nDENumber == 0) {
                    if (ref->m_bPlacing) throw 1; // a cycle of references
                    ref->m_bPlacing = true;
                    m_stack.push_back({ref, 0, 0});
                }
                continue;
            }
            CIgesEntityImpl* e = m_stack.back().e;
            m_stack.pop_back();
            e->m_bPlacing = false;
            Append(e);
        }
    }

    // The next entity the frame's entity points at (null for an empty slot); false when all are
    // placed. Colour definitions and matrices are made and placed here directly.
    bool NextReference(Frame& f, CIgesEntityImpl*& ref) {
        CIgesEntityImpl* e = f.e;
        for (;;) {
            switch (f.stage) {
            case 0:
            case 1: {
                // Group members (and views) of an associativity instance that is no view form.
                auto* a = e->m_nType == 402 ? static_cast<CIgesAssociativityInstanceImpl*>(e) : nullptr;
                if (!a || a->m_nForm == 3 || a->m_nForm == 4 || a->m_nForm == 19) {
                    f.stage = 2;
                    break;
                }
                CArray<CIgesEntityImpl*>& list = f.stage == 0 ? a->m_views : a->m_members;
                if (f.index >= list.GetSize()) {
                    ++f.stage;
                    f.index = 0;
                    break;
                }
                ref = list[f.index];
                if (!ref) {
                    // An empty slot leaves the instance.
                    if (f.stage == 0)
                        a->RemoveView(nullptr);
                    else
                        a->RemoveEntity(nullptr);
                    break;
                }
                ++f.index;
                return true;
            }
            case 2:
                if (e->GetChild(static_cast<int>(f.index), ref)) {
                    ++f.index;
                    return true;
                }
                f.stage = 3;
                f.index = 0;
                break;
            case 3:
                if (f.index < e->m_properties.GetSize()) {
                    ref = e->m_properties[f.index++];
                    // A property belongs to the entity that lists it, as a child does.
                    if (ref && ref->m_nSubordinate == 0) ref->MarkPhysicallyDependent();
                    return true;
                }
                f.stage = 4;
                f.index = 0;
                break;
            case 4:
                // The associativities and notes of the back-pointer list are written too; one that
                // is being placed (a group placing its members) gets its number in its own turn. One
                // of another database stays there: an entity written on its own (with what it
                // references) takes along no group or note of the file it came from, and its list
                // leaves them out.
                if (f.index < e->m_backPointers.GetSize()) {
                    ref = e->m_backPointers[f.index++];
                    if (ref && (ref->m_bPlacing || ref->GetPool() != m_db->GetPool())) ref = nullptr;
                    return true;
                }
                f.stage = 5;
                break;
            // The directory fields that follow matter only where the entity writes them: no colour
            // definition, matrix, line font or view is placed for a field its mask leaves blank.
            case 5:
                if (e->WritesDEField(13)) PlaceColor(e);
                f.stage = 6;
                break;
            case 6:
                if (e->WritesDEField(7)) PlaceMatrix(e);
                f.stage = 7;
                break;
            case 7: {
                f.stage = 8;
                const bool fontKey = (e->m_nLineFont < 0 || e->m_nLineFont > 5) && e->WritesDEField(4);
                // The write replaces keys by file pointers, and the table's restoring after it drops
                // keys its database does not know (as those of an entity of another database): every
                // entity leaves the write with the keys it had.
                if (e->m_nLineFont < 0 || e->m_nLineFont > 5 || e->m_nView != 0)
                    m_db->m_writtenKeys.push_back({e, e->m_nLineFont, e->m_nView});
                if (fontKey) {
                    CIgesEntityImpl* font = m_db->FindLineFont(e->m_nLineFont);
                    if (!font || font == e) {
                        e->m_nLineFont = 0;
                        break;
                    }
                    m_fixups.push_back({&e->m_nLineFont, -1, font});
                    if (font->m_bPlacing) break; // numbered when its own placing ends
                    ref = font;
                    return true;
                }
                break;
            }
            case 8:
                f.stage = 9;
                if (e->m_nView != 0 && e->WritesDEField(6)) {
                    CIgesEntityImpl* view = m_db->FindView(e->m_nView);
                    if (!view || view == e) {
                        e->m_nView = 0;
                        break;
                    }
                    m_fixups.push_back({&e->m_nView, 1, view});
                    if (view->m_bPlacing) break;
                    ref = view;
                    return true;
                }
                break;
            default:
                return false;
            }
        }
    }

    void PlaceColor(CIgesEntityImpl* e) {
        int number;
        if (m_db->m_colorMap.Lookup(e->m_nColor, number)) {
            e->m_nColorNumber = number;
            return;
        }
        auto* def = static_cast<CIgesColorDefinitionImpl*>(CreateEntityImpl(314));
        if (!def) AfxThrowMemoryException();
        def->JoinPool(m_db->GetPool());
        m_made.push_back(def);
        def->m_color = ColorToPercent(e->m_nColor);
        def->SetNameFromColor();
        Append(def);
        e->m_nColorNumber = -def->m_nDENumber;
        m_db->m_colorMap.SetAt(e->m_nColor, e->m_nColorNumber);
    }

    void PlaceMatrix(CIgesEntityImpl* e) {
        e->m_nMatrixPointer = 0;
        if (e->m_matrix.IsIdentity()) return;
        MatrixKey key(e->m_matrix);
        auto it = m_matrices.find(key);
        if (it != m_matrices.end()) {
            e->m_nMatrixPointer = it->second;
            return;
        }
        auto* matrix = static_cast<CIgesTransformationMatrixImpl*>(CreateEntityImpl(124));
        if (!matrix) AfxThrowMemoryException();
        matrix->JoinPool(m_db->GetPool());
        m_made.push_back(matrix);
        matrix->m_matrix = e->m_matrix;
        Append(matrix);
        m_db->m_matrices.Add(matrix);
        m_matrices.emplace(key, matrix->m_nDENumber);
        e->m_nMatrixPointer = matrix->m_nDENumber;
    }

    // A failed placement (or a trial) leaves the table as it was: numbers, pointers and marks cleared,
    // the colour definitions and matrices made for it destroyed.
    void Undo() {
        m_db->RestoreKeys();
        for (CIgesEntityImpl* e : m_out) {
            e->m_nDENumber = 0;
            e->m_nColorNumber = 0;
            e->m_nMatrixPointer = 0;
        }
        for (const Frame& f : m_stack) {
            f.e->m_bPlacing = false;
            f.e->m_nColorNumber = 0;
            f.e->m_nMatrixPointer = 0;
        }
        m_db->m_colorMap.RemoveAll();
        m_db->m_matrices.RemoveAll();
        for (CIgesEntityImpl* e : m_made)
            CIgesEntityImpl::DeleteIfOrphan(e);
    }

    CIgesDBImpl* m_db;
    std::vector<CIgesEntityImpl*> m_out;
    std::vector<Frame> m_stack;
    std::vector<Fixup> m_fixups;
    std::vector<CIgesEntityImpl*> m_made;
    std::unordered_map<MatrixKey, int, MatrixKeyHash> m_matrices;
};

} // namespace

void CIgesDBImpl::PrepareForWrite() {
    m_writtenKeys.clear();
    CPlacer(this).Run();
}

bool CIgesDBImpl::HasReferenceCycle() {
    m_writtenKeys.clear();
    try {
        CPlacer(this).Run(true);
    } catch (int) {
        return true;
    }
    return false;
}

void CIgesDBImpl::RestoreKeys() {
    for (const SKeys& k : m_writtenKeys) {
        k.entity->m_nLineFont = k.lineFont;
        k.entity->m_nView = k.view;
    }
    m_writtenKeys.clear();
}

void CIgesDBImpl::ResolveAfterRead() {
    for (int n = 1; n <= 8; ++n)
        m_colorMap.SetAt(n, StandardColor(n));

    // Maps sized for the file, so that lookups stay short whatever its number of definitions.
    const UINT buckets = static_cast<UINT>(std::min<INT_PTR>(GetSize(), 1 << 20)) | 17;
    m_colorMap.InitHashTable(buckets, FALSE);
    m_views.InitHashTable(buckets, FALSE);
    m_lineFonts.InitHashTable(buckets, FALSE);
    std::vector<CIgesTransformationMatrixImpl*> matrices;
    std::unordered_map<int, size_t> matrixByDE;
    for (INT_PTR j = 0; j < GetSize(); ++j) {
        CIgesEntityImpl* e = GetAt(j);
        if (!e) continue;
        e->Prepare();
        switch (e->m_nType) {
        case 314:
            m_colorMap.SetAt(-static_cast<int>(2 * j + 1),
                             PercentToColor(static_cast<CIgesColorDefinitionImpl*>(e)->m_color));
            break;
        case 124:
            m_matrices.Add(static_cast<CIgesTransformationMatrixImpl*>(e));
            if (matrixByDE.emplace(e->m_nDENumber, matrices.size()).second)
                matrices.push_back(static_cast<CIgesTransformationMatrixImpl*>(e));
            break;
        case 304: {
            auto* font = static_cast<CIgesLineFontDefinitionImpl*>(e);
            if (RegisterLineFont(-e->m_nDENumber, font)) font->m_nKey = -e->m_nDENumber;
            break;
        }
        case 410:
            m_views.SetAt(e->m_nDENumber, e);
            e->m_bInMaps = true;
            break;
        case 402:
            if (e->m_nForm == 3 || e->m_nForm == 4 || e->m_nForm == 19) {
                m_views.SetAt(e->m_nDENumber, e);
                e->m_bInMaps = true;
            }
            break;
        default:
            break;
        }
    }

    const std::vector<CIgesMatrix> effective = ComposeMatrixChains(matrices, matrixByDE);
    auto resolve = [&](int de) -> const CIgesMatrix* {
        auto it = matrixByDE.find(de);
        return it == matrixByDE.end() ? nullptr : &effective[it->second];
    };

    for (INT_PTR j = 0; j < GetSize(); ++j) {
        CIgesEntityImpl* e = GetAt(j);
        if (!e) continue;
        if (e->m_nType != 314 && e->m_nColorNumber != 0) {
            int color;
            if (m_colorMap.Lookup(e->m_nColorNumber, color)) e->m_nColor = color;
            e->m_nColorNumber = 0;
        }
        if (e->m_nType != 124 && e->m_nMatrixPointer != 0) {
            if (const CIgesMatrix* m = resolve(e->m_nMatrixPointer)) e->m_matrix = *m;
            e->m_nMatrixPointer = 0;
        }
    }
}

void CIgesDBImpl::Consolidate() {
    CArray<CIgesEntityImpl*> keep;
    keep.SetSize(0, GetSize() > 0 ? GetSize() : 1);
    std::vector<CIgesEntityImpl*> drop;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CIgesEntityImpl* e = GetAt(i);
        if (!e) continue;
        e->m_nColorNumber = 0;
        e->m_nMatrixPointer = 0;
        e->m_nDENumber = 0;
        CIgesEntityImpl* found;
        if ((e->m_nLineFont < 0 || e->m_nLineFont > 5) && !m_lineFonts.IsEmpty() &&
            !m_lineFonts.Lookup(e->m_nLineFont, found))
            e->m_nLineFont = 0;
        if (e->m_nView != 0 && !m_views.Lookup(e->m_nView, found)) e->m_nView = 0;
        const bool referenced = e->IsReferenced(), member = !e->m_memberOf.IsEmpty();
        if (!referenced && !member)
            e->m_nSubordinate = 0;
        else if (e->m_nSubordinate == 0)
            e->m_nSubordinate = referenced && member ? 3 : referenced ? 1 : 2;
        if (!e->GetPublic())
            drop.push_back(e);
        else if (e->m_nSubordinate == 0)
            keep.Add(e);
    }
    m_colorMap.RemoveAll();
    m_matrices.RemoveAll();
    // The line fonts stay registered (as the views do), so that the entities' line-font values keep
    // naming them when the database is written again.
    TableReplace(keep);
    for (CIgesEntityImpl* e : drop)
        CIgesEntityImpl::DeleteIfOrphan(e);
}

} // namespace IgesLib
