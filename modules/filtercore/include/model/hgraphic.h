// CHGraphic: the holder of one host graphic handle.
//
// Holders share: copying or assigning a holder, or attaching a graphic another holder already holds,
// makes both refer to the same host graphic, and only the last holder to let go applies the release
// rule. The rule disposes a graphic only when it has no parent (never added to a drawing, layer, block
// or group, or its parent link is marked not valid) and is not marked GRAPHIC_FLAG_KEEP, and only
// while the host still has it, so a graphic disposed together with its parent is never touched again.
#pragma once

#include <afx.h>
#include <coredb.h>

class CHMatrix;

class CHGraphic {
public:
    // Nothing held.
    CHGraphic() = default;
    // Holds an existing graphic (null: nothing).
    explicit CHGraphic(GraphicStruct* graphic);
    // Holds a new free graphic: Create(kind, flag).
    CHGraphic(int kind, int flag);
    // Shares the other holder's graphic.
    CHGraphic(const CHGraphic& other);
    CHGraphic(CHGraphic&& other) noexcept;
    CHGraphic& operator=(const CHGraphic& other);
    CHGraphic& operator=(CHGraphic&& other) noexcept;
    virtual ~CHGraphic();

    // Releases the held graphic, then holds GraphicNewEx(no drawing, second, kind as 8 bits, 0, 1).
    // Throws CMemoryException when the host makes none. Callers pass -1 as the second value.
    void Create(int kind, int second);
    // Releases the held graphic, then holds `graphic` (null: nothing).
    void Attach(GraphicStruct* graphic);
    // Lets go of the held graphic (disposing it under the release rule when this was its last holder)
    // and clears the handle.
    void Release();

    // Moves the held graphic by the matrix (GraphicTransform); nothing when no graphic is held or the
    // matrix is the identity.
    void Transform(const CHMatrix& matrix);

    GraphicStruct* GetGraphic() const { return m_graphic; }
    BOOL IsEmpty() const { return m_graphic == nullptr; }

    // Number of holders of `graphic` in this process (0 when none holds it).
    static int HolderCount(const GraphicStruct* graphic);

private:
    void Hold(GraphicStruct* graphic);

    GraphicStruct* m_graphic = nullptr;
    // The graphic's number in the host's handle table: holders are counted by it, not by address,
    // since a disposed graphic's address may be reused by a new one while its number never is.
    INT32 m_handle = 0;
};
