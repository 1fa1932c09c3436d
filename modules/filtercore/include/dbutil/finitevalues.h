// Graphics holding a number that is no finite value (an infinity or a NaN that a file or an overflow
// brought in): the export skips them, and measures what it writes without them.
#pragma once

#include <coredb.h>

#include <initializer_list>
#include <memory>

// What of the graphic's own values (its children's are their own) is not finite, in words ("a
// vertex", "its matrix" ...), or null when every number a writer takes from the graphic is finite.
const char* NonFiniteValueOf(GraphicStruct* graphic);

// The extents of a graphic as the host measures them (GraphicGetExactExtents through `matrix`),
// without the graphics that hold a value that is not finite and what lies below them. Non-zero when
// the extents are valid.
int GetFiniteExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix = nullptr);

// While one lives on a thread, NonFiniteValueOf remembers the large graphics (those with many vertices,
// whose values cost most to look at) below the given roots that it found finite, and answers for them
// at once. An export measures and walks a drawing that it does not change several times: it looks at
// each large graphic of the drawing's trees once (the graphics it makes for itself, which come and go,
// are looked at each time). Scopes nest: the outermost one serves.
class CFiniteValuesScope {
public:
    CFiniteValuesScope(std::initializer_list<GraphicStruct*> roots);
    ~CFiniteValuesScope();
    CFiniteValuesScope(const CFiniteValuesScope&) = delete;
    CFiniteValuesScope& operator=(const CFiniteValuesScope&) = delete;

    struct Memo;

private:
    std::unique_ptr<Memo> m_memo; // null in a nested scope
};
