// CEESectionLine: the node-edit entity of a section line. Besides the vertex handles of the line's
// ends it has a side arrow (drags the depth), a line arrow (moves the line parallel, the far side
// staying) and, for a height other than 0, a height handle.
#pragma once

#include <entityext.h>

class CEESectionLine : public CEEGraphicPolyline {
public:
    CEESectionLine();
    ~CEESectionLine() override;

    int DoBuildInternalEEs() override;
    BOOL CanEntityOrthoOrigin() override;
    VertexStruct* GetEntityOrthoOrigin() override;
    BOOL supportsEntityOrthoOrigin() override { return TRUE; }
    int GetLockFlag(WORD* lock) override;
    BOOL WantsChangeZ() override { return TRUE; }
    int DoDragEEVertex_Direct(CEEVertex* handle, const VertexStruct* offset) override;

private:
    CEEArrow* m_sideArrow = nullptr; // the handles belong to the collection of internal edit entities
    VertexStruct* m_sideArrowPosition = nullptr;
    CEEArrow* m_lineArrow = nullptr;
    VertexStruct* m_lineArrowPosition = nullptr;
    CEEVertex* m_heightHandle = nullptr;
    VertexStruct* m_heightHandlePosition = nullptr;
    GraphicStruct* m_heightHandleShape = nullptr;
    double m_height = 0.0;
    double m_sideDepth = 0.0;
};
