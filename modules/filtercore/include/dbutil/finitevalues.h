// Graphics holding a number that is no finite value (an infinity or a NaN that a file or an overflow
// brought in): the export skips them, and measures what it writes without them.
#pragma once

#include <coredb.h>

#include <initializer_list>
#include <memory>

// What of the graphic's own values (its children's are their own) is not finite, in words ("a
// vertex", "its matrix" ...), or null when every number a writer takes from the graphic is finite.
const char* NonFiniteValueOf(GraphicStruct* graphic);

// Whether every vertex of the graphic is finite (each one looked at).
bool AllVerticesFinite(GraphicStruct* graphic);

// Whether the graphic's vertices were taken as finite without a look (a scope that trusts large
// surfaces) and no writer has confirmed them yet. The writer that reads them looks at each value as
// it goes and confirms them with FiniteVerticesConfirmed.
bool FiniteVerticesTrusted(GraphicStruct* graphic);
void FiniteVerticesConfirmed(GraphicStruct* graphic);

// The extents of a graphic as the host measures them (GraphicGetExactExtents through `matrix`),
// without the graphics that hold a value that is not finite and what lies below them. Non-zero when
// the extents are valid.
int GetFiniteExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix = nullptr);

// While one lives on a thread, NonFiniteValueOf remembers the large graphics (those with many vertices,
// whose values cost most to look at) below the given roots that it found finite, and answers for them
// at once. An export measures and walks a drawing that it does not change several times: it looks at
// each large graphic of the drawing's trees once (the graphics it makes for itself, which come and go,
// are looked at each time). Scopes nest: the outermost one serves.
//
// A scope that trusts large surfaces takes their vertices as finite unseen, so that a writer which reads
// each vertex anyway (STL) reads it once: that writer looks at the values it reads, and the export
// stands only when every surface so trusted proved finite (TrustedVerticesFinite); else it is made
// again under a scope that looks first.
class CFiniteValuesScope {
public:
    explicit CFiniteValuesScope(std::initializer_list<GraphicStruct*> roots, bool trustLargeSurfaces = false);
    ~CFiniteValuesScope();
    // Whether the vertices of every surface taken on trust and not confirmed by a writer are finite
    // (each such surface looked at now). True for a nested scope.
    bool TrustedVerticesFinite();
    CFiniteValuesScope(const CFiniteValuesScope&) = delete;
    CFiniteValuesScope& operator=(const CFiniteValuesScope&) = delete;

    struct Memo;

private:
    std::unique_ptr<Memo> m_memo; // null in a nested scope
};
