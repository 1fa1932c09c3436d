// The passes around reading and writing: numbering and ordering before a write, resolving colours,
// matrices, line fonts and views after a read, and restoring the table of top-level entities after
// both.
#include "dbimpl.h"
#include "placer.h"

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

} // namespace

void CIgesDBImpl::PrepareForWrite() {
    m_writtenKeys.clear();
    CIgesPlacer(this).Run();
}

bool CIgesDBImpl::HasReferenceCycle() {
    m_writtenKeys.clear();
    try {
        CIgesPlacer(this).Run(true);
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
