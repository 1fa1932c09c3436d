// The brush editor tool: it shows the brush-style editor as a pane docked in the host's frame for the
// drawing it is attached to, passes the drawing's brush-table changes on to it, and removes it when the
// tool ends. The editor stops the tool by sending code 22 with "#CMD_BRUSHEDITOR".
#pragma once

#include "draggers/edbasedragger.h"

#include <coredb/notify.h>
#include <oaidl.h>
#include <windows.h>

class CBrushEditorListener;
class CEditBrushstyleDlg;
class CNotifyManager;

class BrushEditorDragger : public EDBaseDragger {
public:
    // Answers and codes (their meaning is the host's).
    enum : int {
        kResetSame = 3,     // Reset with the attached drawing again
        kResetAdded = 2,    // added to the base's answer unless it has a bit of kResetKept
        kResetKept = 0xC000,
        kInquiryCommit = 36, // the host asks for the working copy to be written back
        kInquiryPane = 53,   // answered 1: the tool keeps a pane
        kTableChanged = 5,   // the brush table's code that the tool listens to
        kFinishRequest = 0x4000,
    };
    // The record of ExtInquiryData code 36: the commit runs when `one` is 1 and `zero` is 0.
    struct CommitInquiry {
        BYTE one;
        BYTE pad[3];
        DWORD zero;
    };

    BrushEditorDragger();
    ~BrushEditorDragger() override;

    // ---- overridden operations, in slot order ---------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int CanCancel() override;
    int Level() override;
    int GetPromptID() override;
    int GetHelpID() override;
    int AllowsUndo() override;
    int ExtInquiryData(int code, void* data, INT_PTR* out) override;
    int ExtInquiry(int code) override;

    // The brush table's listener (the dragger as its sink record): code 5 with the table's handle and
    // a style id reaches the editor's change handler; a call with fewer than 4 arguments (but codes 79
    // and 80), with flag bit 0x1, or whose first argument is not a non-zero VT_UI4 is ignored, and so is
    // everything while the editor commits. Answers 0.
    static int TableCallback(int code, void* sink, int phase, DbNotifyRecord* record, int flags);
    // Code 22 named this tool: the frame is asked to finish it (false when no request could be posted).
    bool RequestFinish();

    CEditBrushstyleDlg* Editor() const { return m_editor; }

    // Members, in order.
    int m_tableCookie = 0;
    CBrushEditorListener* m_listener = nullptr;
    DWORD m_listenerCookie = 0;
    CEditBrushstyleDlg* m_editor = nullptr;

private:
    void Unadvise();
    void OpenEditor(DrawingStruct* drawing);
    void CloseEditor();
};

// The tool table's maker of tool 1.
EDBaseDragger* NewBrushEditorDragger();

// True for code 22 (a stop request) whose first value is a text naming `command`, compared without
// regard to case after conversion to single-byte text; a value that is no text names no tool.
bool NamesStoppedTool(DWORD code, WORD count, const VARIANT* args, const char* command);
