// The placement of entities for a write: numbers in file order, every entity after those it points
// at, colour definitions and matrices made where the entities need them. The whole-database write
// places the table at once; the export's streamed write places it a batch at a time.
#pragma once

#include "dbimpl.h"

#include "curvesimpl.h"
#include "factory.h"
#include "structureimpl.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace IgesLib {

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

// Places entities for a write: every entity an entity points at goes before it. The walk keeps an
// explicit stack, so deep graphs do not exhaust the call stack; an entity met again while its own
// references are being placed closes a cycle, which fails the write.
class CIgesPlacer {
public:
    explicit CIgesPlacer(CIgesDBImpl* db) : m_db(db) {}
    CIgesPlacer(const CIgesPlacer&) = delete;
    CIgesPlacer& operator=(const CIgesPlacer&) = delete;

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
        ApplyFixups();
        CArray<CIgesEntityImpl*> table;
        table.SetSize(static_cast<INT_PTR>(m_out.size()));
        for (size_t i = 0; i < m_out.size(); ++i)
            table[static_cast<INT_PTR>(i)] = m_out[i];
        m_db->TableReplace(table);
    }

    // Places the table's entries from `first` on, after every entity placed by earlier calls (their
    // numbers go on from there; an entity placed before keeps its place), and answers what this call
    // placed, in file order. The table is left as it is, and no entity keeps a record for restoring
    // its keys: what was placed is written once and let go. A cycle fails as in Run, and leaves the
    // placer of no further use.
    const std::vector<CIgesEntityImpl*>& PlaceFrom(INT_PTR first) {
        m_streaming = true;
        if (m_count == 0 && m_out.empty())
            for (int n = 1; n <= 8; ++n)
                m_db->m_colorMap.SetAt(StandardColor(n), n);
        m_out.clear();
        m_made.clear();
        try {
            for (INT_PTR i = first; i < m_db->GetSize(); ++i) {
                CIgesEntityImpl* e = m_db->GetAt(i);
                if (!e || e->m_nDENumber != 0) continue;
                e->Prepare();
                Place(e);
            }
        } catch (...) {
            Undo();
            throw;
        }
        ApplyFixups();
        m_db->m_writtenKeys.clear();
        return m_out;
    }

    // The colour definitions and matrices the last PlaceFrom made, destroyed once they are written.
    void DropMade() {
        for (CIgesEntityImpl* e : m_made)
            CIgesEntityImpl::DeleteIfOrphan(e);
        m_made.clear();
    }

    // How many entities are placed so far.
    int Count() const { return m_count; }

private:
    void ApplyFixups() {
        for (const Fixup& f : m_fixups)
            *f.field = f.sign * f.target->m_nDENumber;
        m_fixups.clear();
    }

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

    int NextNumber() const { return 2 * m_count + 1; }

    void Append(CIgesEntityImpl* e) {
        e->m_nDENumber = NextNumber();
        m_out.push_back(e);
        ++m_count;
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
        // A placement that writes as it goes lets the matrix go once it is written.
        if (!m_streaming) m_db->m_matrices.Add(matrix);
        m_matrices.emplace(key, matrix->m_nDENumber);
        e->m_nMatrixPointer = matrix->m_nDENumber;
    }

    // A failed placement (or a trial) leaves the table as it was: numbers, pointers and marks cleared,
    // the colour definitions and matrices made for it destroyed.
    void Undo() {
        m_db->RestoreKeys();
        m_count -= static_cast<int>(m_out.size());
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
        m_made.clear();
        m_stack.clear();
        m_fixups.clear();
    }

    CIgesDBImpl* m_db;
    bool m_streaming = false;
    // Entities placed by every call so far.
    int m_count = 0;
    std::vector<CIgesEntityImpl*> m_out;
    std::vector<Frame> m_stack;
    std::vector<Fixup> m_fixups;
    std::vector<CIgesEntityImpl*> m_made;
    std::unordered_map<MatrixKey, int, MatrixKeyHash> m_matrices;
};

} // namespace IgesLib
