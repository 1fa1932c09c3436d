// The Format Painter: the first pick takes a source graphic, every later pick replaces the picked
// graphic by a copy that carries the source's marked properties, in one undo step. Which properties
// are copied is decided per id by the host's property-mark service and the tool's marks map, shown in
// a docked pane or in a dialog.
#pragma once

#include "resource.h"

#include "draggers/edbase3ddragger.h"

#include <afxtempl.h>

class CFont;
class CPropertyPainterListener;
class CPropertyTree;
struct IPropertyMarks;

// The marks map: property id -> 1 (copy) or 0 (do not copy).
using PropertyMarksMap = CMap<LONG, LONG, LONG, LONG>;

class PropertyPainterDragger : public EDBase3DDragger {
public:
    // Answers (their meaning is the host's).
    enum : int {
        kPickAnswer = 4162,
        kCancelSource = 0x43,
        kCancelNothing = 1,
        kNoGraphics = 0x4000,
        kResetKeep = 3,
        kResetLeft = 2,
        kToggleAnswer = 65,
    };
    enum : int {
        kCursorSource = 1136,
        kCursorArrow = 32512,
        kSelectionCode = 9, // the drawing's notify code of a new source
        kPaintedCode = 47,  // the notify code after a paint, and the value of the added notice
        kCopyFlags = 7,     // GraphicCopyEx
        kPickFlags = 2303,
        kDrawNormal = 0,
        kDrawInvalidate = 3,
        kPaneId = 10001,
    };
    // Property ids with rules of their own.
    enum : LONG {
        kPropertyFirst = 1,
        kPropertyLast = 141,
        kSkippedFirst = 25,
        kSkippedLast = 30,
        kPropertyRelayout = 13,
        kPropertyTextHeight = 15,
        kPropertyAnyA = 41,
        kPropertyAnyB = 57,
        kPropertyStyle = 58,
    };

    PropertyPainterDragger();
    ~PropertyPainterDragger() override;

    // ---- overridden operations, in slot order ---------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int CanCancel() override;
    int Cancel() override;
    int WantsNextPointFiltered() override;
    int OnLocalMenu(int code, int moduleId, int value, int value2) override;
    int CurrentCursor() override;
    int GetPromptID() override;
    int GetHelpID() override;
    int GetFirstLMIDS() override;
    int GetNextLMIDS() override;
    int AllowsUndo() override;
    int GetLMHelpID(int hostId) override;
    int NextPoint3D(double x, double y, double z, WORD flags) override;

    // ---- the painter's own steps ------------------------------------------------------------------
    int OnPick(double x, double y, double z);
    // The paintable graphic under the work-plane point, or null.
    GraphicStruct* PickGraphic(double x, double y, double z);
    int IsPaintable(GraphicStruct* graphic, ViewportStruct* viewport);
    // Adds an entry for every property the graphic offers, with the service's mark.
    void CollectMarks(GraphicStruct* graphic, PropertyMarksMap& map);
    // The target (copy 0) or a copy of it (copy 1) with the source's marked properties; null when the
    // copy fails.
    GraphicStruct* PaintGraphic(GraphicStruct* target, GraphicStruct* source, int copy);
    // Sets the source's marked properties on the graphic; 1 when a property was set.
    int TransferProperties(GraphicStruct* graphic, GraphicStruct* source);
    // Replaces the target by a painted copy of it in one undo step (nothing without a copy).
    void PaintTarget(GraphicStruct* target);
    void ShowMarksPane(GraphicStruct* graphic);
    void RemoveMarksPane();
    void SetAllMarks(LONG mark);
    void AnnounceSource(GraphicStruct* graphic);
    // Code 9 from another sender: the drawing's one selected graphic becomes the source.
    void OnSelectionNotify(DrawingStruct* drawing);

    GraphicStruct* Source() const { return m_source; }
    PropertyMarksMap& Marks() { return m_marks; }
    CPropertyTree* Pane() const { return m_pane; }
    int UsePalette() const { return m_usePalette; }

    // Members, in order.
    CPropertyPainterListener* m_listener = nullptr;
    DWORD m_cookie = 0;
    GraphicStruct* m_source = nullptr;
    CPropertyTree* m_pane = nullptr;
    PropertyMarksMap m_marks{10};
    CFont* m_paneFont = nullptr;
    int m_menuCursor = 0;
    int m_usePalette = 1;

private:
    // The service's interface (a reference the caller releases), null without it.
    static IPropertyMarks* GetMarkService();
    void CollectMark(IPropertyMarks* service, GraphicStruct* graphic, LONG id, PropertyMarksMap& map);
    // The value of the source's property 15 for the graphic's font.
    void RescaleTextHeight(GraphicStruct* graphic, GraphicStruct* source, VARIANT* value);
    void CopyProperty(GraphicStruct* graphic, GraphicStruct* source, LONG id);
    void DropSource();
    int CancelAnswer(int answer);
    // The local menu's items in the current state.
    int MenuItem(int index);
    void CreatePaneFont();
    bool HasNoGraphics();
};
