// The module's listeners of the host's notify managers: each is made by its owner, advised by it and
// deleted by it when the owner leaves. Copies copy the members; none does anything with a
// notification sequence.
#pragma once

#include <notifymanager.h>

class PropertyPainterDragger;
class BrushEditorDragger;
class PickDragger;
class PickSelDragger;
class GradBrushEditDragger;
class CEditBrushstyleDlg;

// The property painter's listener on its drawing's notify manager: code 9 (a selection) reaches the
// painter while the listener is not busy (the painter's own announcement sets it busy). Its OnNotify
// is the painter's (with the painter's source); the class is complete where that is linked in.
class CPropertyPainterListener : public CNotifyCallback {
public:
    explicit CPropertyPainterListener(PropertyPainterDragger* owner) : m_busy(0), m_owner(owner) {}
    CPropertyPainterListener(const CPropertyPainterListener& other) = default;
    CPropertyPainterListener& operator=(const CPropertyPainterListener& other) = default;

    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override;
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}

    LONG m_busy;
    PropertyPainterDragger* m_owner;
};

// The brush editor's listener on the application's notify manager.
class CBrushEditorListener : public CNotifyCallback {
public:
    explicit CBrushEditorListener(BrushEditorDragger* owner);
    CBrushEditorListener(const CBrushEditorListener& other);
    CBrushEditorListener& operator=(const CBrushEditorListener& other);

    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override;
    void OnSendNotificationSequence(CNotifyManager* manager, WORD value, DWORD* number, WORD* word,
                                    VARIANT* variant) override;

    BrushEditorDragger* m_owner;
};

// A pick tool's listener on the application's notify manager: one of the two draggers, the other null.
class CPickListener : public CNotifyCallback {
public:
    explicit CPickListener(PickDragger* owner);
    explicit CPickListener(PickSelDragger* owner);
    CPickListener(const CPickListener& other);
    CPickListener& operator=(const CPickListener& other);

    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override;
    void OnSendNotificationSequence(CNotifyManager* manager, WORD value, DWORD* number, WORD* word,
                                    VARIANT* variant) override;

    PickDragger* m_pick;
    PickSelDragger* m_pickSel;
};

// The gradient path tool's listener on the application's notify manager.
class CGBEListener : public CNotifyCallback {
public:
    explicit CGBEListener(GradBrushEditDragger* owner);
    CGBEListener(const CGBEListener& other);
    CGBEListener& operator=(const CGBEListener& other);

    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override;
    void OnSendNotificationSequence(CNotifyManager* manager, WORD value, DWORD* number, WORD* word,
                                    VARIANT* variant) override;

    GradBrushEditDragger* m_owner;
};

// The brush-style editor pane's listener on the application's notify manager.
class CEditBrushstyleListener : public CNotifyCallback {
public:
    explicit CEditBrushstyleListener(CEditBrushstyleDlg* owner);
    CEditBrushstyleListener(const CEditBrushstyleListener& other);
    CEditBrushstyleListener& operator=(const CEditBrushstyleListener& other);

    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override;
    void OnSendNotificationSequence(CNotifyManager* manager, WORD value, DWORD* number, WORD* word,
                                    VARIANT* variant) override;

    CEditBrushstyleDlg* m_owner;
};
