// The palette's commands on named objects: their states, the target they work on, new objects and
// sets with their names, deletion, activation, the host's property dialogs, template files, the
// graphics of objects as the selection, refresh, rename, the list's views and the kind buttons.
#include "namedobjectdlg.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "nobjdwg.h"
#include "objectoperation.h"
#include "optionsdlg.h"
#include "resource.h"
#include "templatefiles.h"

#include <commdlg.h>
#include <coredb.h>
#include <dbnfapi.h>

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nobjcmds {

// Kinds whose commands are all disabled while the drawing shows paper space.
bool IsModelSpaceKind(int kind) {
    return kind == 3 || kind == 4 || kind == 7 || kind == 8 || kind == 9 || kind == 10;
}

// Relies on the collection keeping objects of one kind side by side. EndIndex is one past the
// last, so a kind at indexes 4 to 6 has 4 and 7 and counts 3.
int KindCount(CNamedObjectsArray* collection, int kind) {
    return collection ? collection->EndIndex(kind) - collection->StartIndex(kind) : 0;
}

// The host's own dialog of a kind, opened by its main window (0: none).
UINT KindDialogCommand(int kind) {
    switch (kind) {
    case 1:
    case 2: return HOST_CMD_LAYERS_DIALOG;
    case 3: return HOST_CMD_VIEWS_DIALOG;
    case 5: return HOST_CMD_CAMERAS_DIALOG;
    case 7:
    case 8: return HOST_CMD_LIGHTS_DIALOG;
    case 9:
    case 10: return HOST_CMD_CATEGORIES_DIALOG;
    default: return 0;
    }
}

CString CommandText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Fills each %s in turn without printf. A missing argument leaves nothing in its place, a null one
// counts as empty, and any other % is copied as it stands. A text from the resources with too many
// %s therefore cannot read past the arguments.
CString Formatted(UINT id, std::initializer_list<LPCSTR> args) {
    CString format = CommandText(id);
    std::string out;
    auto arg = args.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // The inserted text is not scanned again. LoadFromFile depends on this when it passes
            // a finished filter as the argument of the next one.
            if (arg != args.end()) out += *arg ? *arg : "", ++arg;
            ++p;
        } else {
            out += *p;
        }
    }
    return CString(out.c_str());
}

// A filter text with "^" as separators, as the file dialogs take it (pairs ended by NULs).
std::string FilterList(const CString& text) {
    std::string list(static_cast<LPCSTR>(text));
    for (char& c : list)
        if (c == '^') c = '\0';
    // The dialogs expect the list to end with two NULs. This adds one and the string's own
    // terminator is the other: "A^*.a" becomes A, NUL, *.a, NUL, NUL.
    list.push_back('\0');
    return list;
}

// The layer template's name made from the application's layer-name pattern: " @" becomes "_#" (without
// one, every "@" does), then every blank "_".
CString LayerTemplateNameFromPattern(const char* pattern) {
    // For example "My Layer @" first becomes "My Layer_#" and then "My_Layer_#", while "L@"
    // becomes "L_#". A null pattern gives an empty name.
    std::string text(pattern ? pattern : "");
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a replacement that contained the
        // searched text could not loop forever.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    if (text.find(" @") != std::string::npos)
        replaceAll(" @", "_#");
    else
        replaceAll("@", "_#");
    replaceAll(" ", "_");
    return CString(text.c_str());
}

// The kind's template named anew. A kind that takes no name while it has no host object gets a
// renamed copy of its template in the template's place.
CNamedObject* RenameTemplate(CNamedObject* tmpl, const CString& name) {
    // When SetName succeeds, or the name is already right, the same object comes back. Otherwise
    // the result may be a different object, so callers must go on with the returned pointer.
    if (!tmpl || tmpl->GetName() == name || tmpl->SetName(name)) return tmpl;
    CNamedObjectsArray* templates = g_pNamedObjectsTemplates;
    const int index = templates ? templates->Find(tmpl) : -1;
    if (index < 0) return tmpl;
    CNamedObject* renamed = CreateNewNamedObject(tmpl, name, 0x105, nullptr);
    if (!renamed) return tmpl;
    // The renamed copy exists before the old template is taken out, so a failed copy leaves the
    // kind with its template.
    templates->RemoveAt(index);
    templates->Add(renamed);
    return renamed;
}

// The current folder, kept and restored around a file dialog.
class CurrentFolder {
public:
    CurrentFolder() {
        char buffer[1024] = "";
        // The call returns the needed size when the buffer is too small, so only a smaller result
        // means a complete path. After a failure the buffer is empty and the destructor restores
        // nothing.
        if (GetCurrentDirectoryA(sizeof buffer, buffer) < sizeof buffer) m_folder = buffer;
    }
    ~CurrentFolder() {
        if (!m_folder.empty()) SetCurrentDirectoryA(m_folder.c_str());
    }
    // Not copyable: a second instance would set the folder back a second time, at another moment.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string m_folder;
};

struct FileChoice {
    std::string path;
    std::string title; // the file name without folder and extension
};

// An open or save dialog in the gallery folder; after OK the gallery path becomes the chosen file.
bool AskFile(bool save, const std::string& filter, const CString& title, const CString& initialName,
             const CString& fileTitle, FileChoice& choice) {
    // The dialog writes the chosen path back into this buffer. A path that does not fit makes the
    // dialog call fail, which counts as a cancel here.
    char file[256] = "";
    char shownTitle[256] = "";
    lstrcpynA(file, initialName, sizeof file);
    lstrcpynA(shownTitle, fileTitle, sizeof shownTitle);
    NObjModuleOptions& shared = GetNObjModuleOptions();
    // A copy of its own, because the dialog structure keeps a pointer to the text while the dialog
    // is open.
    const std::string folder = shared.galleryPath;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetHostMainWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = shownTitle;
    ofn.nMaxFileTitle = sizeof shownTitle;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title;
    ofn.Flags = save ? 0x8042E : 0x81C2E;
    // A cancel leaves both the caller's choice and the remembered gallery path unchanged.
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
    choice.path = file;
    // nFileOffset is where the file name starts in the path. Only the last dot is cut, so a path
    // ending in "Sun.v2.abc" gives the title "Sun.v2".
    std::string name = choice.path.substr(ofn.nFileOffset <= choice.path.size() ? ofn.nFileOffset : 0);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    choice.title = name;
    shared.galleryPath = choice.path;
    return true;
}

// The name a new object proposes before the dialog (the collection's count of its kind as number).
CString ProposedName(CNamedObjectsArray* collection, CNamedObject* tmpl, LPCSTR given) {
    // A given name wins. Otherwise the template's name is numbered from the count of that kind;
    // the result may be taken, and AskNewName deals with that.
    if (given && *given) return CString(given);
    return GetNextNamdObjectTemplateName(tmpl->GetName(), KindCount(collection, tmpl->GetKind()));
}

} // namespace nobjcmds

using namespace nobjcmds;

// ---- states -------------------------------------------------------------------------------------

BOOL CNamedObjectDlg::GetObjectCommandState(CNamedObject* pObject, UINT nID, int* pChecked, int* pEnabled) {
    // Works out the state for one object, or for a whole kind when the object is null. A kind is
    // then represented by its template, which answers what can be created or loaded, while
    // commands that need a real object stay disabled.
    int enabled = 0;
    if (pChecked) *pChecked = 0;
    const bool kindNode = pObject == nullptr;
    int kind = 0;
    CNamedObject* subject = pObject;
    if (kindNode) {
        kind = SelectedKind();
        subject = GetNamedObjectTypeTemplate(kind);
    } else {
        kind = pObject->GetKind();
    }
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    // With a model-space kind in a drawing that shows paper space the switch is skipped, so
    // enabled keeps its 0 for each command.
    if (!(drawing && DrawingGetSpaceMode(drawing) == 0 && IsModelSpaceKind(kind))) {
        switch (nID) {
        case ID_NOBJ_CREATE_NEW: enabled = subject && subject->CanCreateNew(); break;
        case ID_NOBJ_DELETE: enabled = !kindNode && pObject->CanDelete(); break;
        case ID_NOBJ_ACTIVATE: enabled = !kindNode && pObject->CanActivate(); break;
        case ID_NOBJ_PROPERTIES:
            enabled = kindNode ? kind != 11 && kind != 12 && kind > 0 : pObject->CanEditProperties() != FALSE;
            break;
        case ID_NOBJ_LOAD_FROM_FILE: enabled = subject && subject->CanLoad(); break;
        case ID_NOBJ_SAVE_TO_FILE: enabled = !kindNode && pObject->CanSave(); break;
        case ID_NOBJ_CREATE_TEMPLATE:
            // A set can be made from listed objects when the kind has a set template. The list
            // selection is required too, because CreateSetObject takes its members from there.
            enabled = !kindNode && GetNamedObjectTypeSetTemplate(kind) && m_pList && m_pList->GetSelectedCount() > 0;
            break;
        case ID_NOBJ_SELECT_BY:
            enabled = !kindNode && m_pList && m_pList->GetSelectedCount() > 0 && pObject->CanSelectBy();
            break;
        default: break;
        }
    }
    // The out value is brought to exactly 0 or 1, since GetCommandState reads it as a flag.
    if (pEnabled) *pEnabled = enabled ? 1 : 0;
    return enabled ? TRUE : FALSE;
}

// A ladder of cases where the order matters: commands that work without a drawing are settled
// before the test for a drawing, a collection and a list, and the later branches may then use
// those without asking again.
BOOL CNamedObjectDlg::GetCommandState(UINT nID, int* pChecked, int* pEnabled) {
    int checked = 0;
    int enabled = 0;
    BOOL answer = TRUE;
    const HTREEITEM selected = m_pTree && m_pTree->GetSafeHwnd() ? m_pTree->GetSelectedItem() : nullptr;
    const int buttonKind = KindOfKindButton(nID);
    // Without a selected tree item or with no kinds shown there is nothing to work on, and just
    // the options command stays available.
    if (!selected || m_dwNObjType_Mask == 0) {
        enabled = nID == ID_NOBJ_OPTIONS;
    } else if (nID == ID_NOBJ_REFRESH || nID == ID_NOBJ_RENAME || nID == ID_NOBJ_OPTIONS ||
               nID == ID_NOBJ_SHOW_TOOLBAR) {
        enabled = 1;
    } else if (nID == ID_NOBJ_OPEN_SEPARATE) {
        enabled = CanOpenSeparatePalette(m_bSeparate, SelectedKind(), GetPaletteTable().GetCount());
    } else if (!AppRecActiveDrawing(AppGetCurrentApp()) || !m_pCollection || !m_pList) {
        answer = FALSE;
    } else if (nID >= ID_NOBJ_VIEW_THUMBNAILS && nID <= ID_NOBJ_VIEW_DETAILS) {
        // Indexed by the distance from the first view command, so it must keep the order of those
        // IDs. OnNamedObjectCommand has the same table and both have to change together.
        static const DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
        enabled = 1;
        checked = (m_pList->GetStyle() & LVS_TYPEMASK) == kViews[nID - ID_NOBJ_VIEW_THUMBNAILS];
    } else if (buttonKind) {
        // A kind's tree node carries its kind in the upper 16 bits of the item data, so kind 9 is
        // searched for as 9 << 16. The button is enabled only while the tree shows that kind.
        enabled = m_pTree->FindTreeItem(DWORD_PTR(buttonKind) << 16) != nullptr;
        checked = m_pTree->GetItemKind(selected) == buttonKind;
    } else if (nID >= ID_NOBJ_CREATE_NEW && nID <= ID_NOBJ_SELECT_BY) {
        if (m_pList->GetSelectedCount() > 0) {
            enabled = 1;
            // The command has to be possible for each selected row; the loop stops at the first
            // one that refuses. Selecting a deletable object and one that is not therefore
            // disables deletion.
            for (int row = m_pList->GetNextItem(-1, LVNI_SELECTED); row >= 0 && enabled;
                 row = m_pList->GetNextItem(row, LVNI_SELECTED)) {
                CNamedObject* object = m_pList->GetItemNObject(row);
                if (!object) {
                    enabled = 0;
                    // A row without an object makes the whole query fail and does not merely
                    // disable the command.
                    answer = FALSE;
                } else if (!GetObjectCommandState(object, nID, nullptr, &enabled)) {
                    enabled = 0;
                }
            }
        } else {
            // Nothing is selected in the list, so the tree item decides. For a kind node
            // GetItemNObject is null, which GetObjectCommandState takes as a question about the
            // kind.
            GetObjectCommandState(m_pTree->GetItemNObject(selected), nID, nullptr, &enabled);
        }
    }
    if (pChecked) *pChecked = checked ? 1 : 0;
    if (pEnabled) *pEnabled = enabled ? 1 : 0;
    return answer && enabled ? TRUE : FALSE;
}

void CNamedObjectDlg::OnUpdateNamedObjectCommand(CCmdUI* pCmdUI) {
    int checked = 0;
    int enabled = 0;
    // The same answer that OnNamedObjectCommand asks for before it runs a command, so what the
    // interface shows and what runs follow one rule.
    GetCommandState(pCmdUI->m_nID, &checked, &enabled);
    pCmdUI->Enable(enabled);
    pCmdUI->SetCheck(checked);
}

// ---- targets and the selection ------------------------------------------------------------------

CNamedObject* CNamedObjectDlg::GetCurrentObject(CNamedObject** ppTreeObject, CNamedObject** ppListObject) {
    // Both results stay null when the windows do not exist or nothing is selected. A listed object
    // takes precedence over the tree item, and of several selected rows this returns the first.
    // Null as a whole means that a kind node is meant.
    CNamedObject* tree = nullptr;
    CNamedObject* list = nullptr;
    if (m_pTree && m_pTree->GetSafeHwnd())
        if (HTREEITEM item = m_pTree->GetSelectedItem()) tree = m_pTree->GetItemNObject(item);
    if (m_pList && m_pList->GetSafeHwnd()) {
        const int row = m_pList->GetNextItem(-1, LVNI_SELECTED);
        if (row >= 0) list = m_pList->GetItemNObject(row);
    }
    if (ppTreeObject) *ppTreeObject = tree;
    if (ppListObject) *ppListObject = list;
    return list ? list : tree;
}

int CNamedObjectDlg::CollectSelectedObjects(int* pCommonKind) {
    // The result lives in m_arrObjects and is rebuilt on each call, so code that needs the list
    // for longer has to copy it, as DeleteObjects does.
    m_arrObjects.clear();
    if (m_pList && m_pList->GetSafeHwnd())
        for (int row = m_pList->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_pList->GetNextItem(row, LVNI_SELECTED))
            if (CNamedObject* object = m_pList->GetItemNObject(row)) m_arrObjects.push_back(object);
    // The tree item is a fallback for an empty list selection. A kind node has no object, so the
    // count can still be 0.
    if (m_arrObjects.empty() && m_pTree && m_pTree->GetSafeHwnd())
        if (HTREEITEM item = m_pTree->GetSelectedItem())
            if (CNamedObject* object = m_pTree->GetItemNObject(item)) m_arrObjects.push_back(object);
    // None collected: 0xFFFF; a second kind makes it 0 for good.
    int common = 0xFFFF;
    for (CNamedObject* object : m_arrObjects) {
        // Kinds 9, 9 give 9. Kinds 9, 10, 9 give 0, and the last 9 does not bring it back, because
        // it differs from 0.
        if (common == 0xFFFF)
            common = object->GetKind();
        else if (object->GetKind() != common)
            common = 0;
    }
    if (pCommonKind) *pCommonKind = common;
    return static_cast<int>(m_arrObjects.size());
}

// ---- names and new objects ----------------------------------------------------------------------

BOOL CNamedObjectDlg::AskNewName(CNamedObjectsArray* pCollection, CNamedObject* pTemplate, LPSTR lpszName, int nLength) {
    // The name buffer works both ways: its text on entry is the preferred proposal, and an empty
    // text asks for a numbered template name. On FALSE the buffer is left as it was.
    if (!pCollection || !pTemplate || !lpszName || nLength <= 0) return FALSE;
    const int kind = pTemplate->GetKind();
    CString proposal = ProposedName(pCollection, pTemplate, lpszName);
    // A template name without a number gives the same name again: then the proposal stays as it is and
    // the user (or nobody, without confirmation) has to give another one.
    while (!IsNameUnique(pCollection, kind, proposal)) {
        const CString next = GetNextNamdObjectTemplateName(pTemplate->GetName(), -1);
        if (next == proposal) break;
        proposal = next;
    }
    // With confirmation the user may change the proposal. Without it the proposal is final, and a
    // taken or empty one makes the call fail because nobody can be asked.
    if (GetNObjModuleOptions().nameConfirmation) {
        const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(kind);
        const CString prompt = (info ? info->strName : CString()) + " :";
        HWND main = GetHostMainWindow();
        for (;;) {
            CStringDialog dialog(IDD_MODELEXPLORER_NAME, prompt, IDC_NAME_EDIT, proposal,
                                 main ? CWnd::FromHandle(main) : nullptr);
            // The dialog is shown again, with the user's last text in it, until the name is free
            // and not empty or the user cancels.
            if (dialog.DoModal() != IDOK) return FALSE;
            proposal = dialog.GetText();
            if (!proposal.IsEmpty() && IsNameUnique(pCollection, kind, proposal)) break;
            MessageBeep(UINT(-1));
        }
    } else if (proposal.IsEmpty() || !IsNameUnique(pCollection, kind, proposal)) {
        return FALSE;
    }
    lstrcpynA(lpszName, proposal, nLength);
    return TRUE;
}

CNamedObject* CNamedObjectDlg::CreateNewObject(CNamedObject* pSource, BOOL bFromKindNode, BOOL bAskName) {
    if (!pSource) return nullptr;
    // A kind node uses the palette's collection, since its source is a template or an object just
    // read from a file. A real object gets its sibling in the collection that holds it.
    CNamedObjectsArray* collection = bFromKindNode ? m_pCollection : pSource->GetOwner();
    if (!collection) return nullptr;
    char name[256] = "";
    // A name that is taken (an object read from a file) is asked for as well, proposed first.
    const int kind = pSource->GetKind();
    if (bAskName || pSource->GetName().IsEmpty() || !IsNameUnique(collection, kind, pSource->GetName())) {
        // When no question was wanted but the name is taken, the source's own name is the starting
        // proposal. When the user asked for a new object the buffer stays empty and a numbered
        // name is proposed.
        if (!bAskName) lstrcpynA(name, pSource->GetName(), sizeof name);
        if (!AskNewName(collection, GetNamedObjectTypeTemplate(kind), name, sizeof name)) return nullptr;
    } else {
        lstrcpynA(name, pSource->GetName(), sizeof name);
    }
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    // The new object is made from the source and not taken over from it, so the source stays with
    // its owner.
    CNamedObject* object = CreateNewNamedObject(pSource, name, 0x105, drawing);
    if (!object) return nullptr;
    // The bracket spans joining the collection and making the host object, so both belong to one
    // property change. The two calls must stay paired; that is why the failures above return
    // before it opens.
    BeginPropertyChange(object);
    collection->Add(object);
    // After the object is in its collection. The result is not used: the object stays listed even
    // when the host made nothing for it.
    object->CreateAttachment(drawing, 0);
    EndPropertyChange(object);
    return object;
}

CNamedObject* CNamedObjectDlg::CreateSetObject(CNamedObject* pObject, BOOL bFromAllMembers) {
    if (!pObject || !m_pCollection) return nullptr;
    // From a set's kind node the object passed in is already the set template. From listed objects
    // the set template of their kind has to be looked up, and a kind without one makes no set.
    CNamedObject* source = bFromAllMembers ? pObject : GetNamedObjectTypeSetTemplate(pObject->GetKind());
    if (!source) return nullptr;
    // Gathered before the name dialog opens, so the members are the objects selected when the
    // command was given.
    CollectSelectedObjects(nullptr);
    char name[256] = "";
    if (!AskNewName(m_pCollection, source, name, sizeof name)) return nullptr;
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    CNamedObject* set = CreateNewNamedObject(source, name, 0x101, drawing);
    if (!set) return nullptr;
    BeginPropertyChange(set);
    // A result without a member collection skips the filling and is still added below.
    if (CNamedObjectsArray* members = set->GetMembers()) {
        std::vector<CNamedObject*> from;
        if (bFromAllMembers) {
            const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(set->GetKind());
            const int memberKind = info ? info->nMemberKind : 0;
            // Runs over the block of the member kind in the collection; a member kind of 0 ends
            // the loop at once.
            for (int i = m_pCollection->StartIndex(memberKind); memberKind && i < m_pCollection->EndIndex(memberKind); ++i)
                from.push_back(m_pCollection->GetAt(i));
        } else {
            from = m_arrObjects;
        }
        for (CNamedObject* object : from)
            if (CNamedObject* copy = object ? object->CreateCopy(0x105) : nullptr) members->Add(copy);
    }
    m_pCollection->Add(set);
    set->CreateAttachment(drawing, 0);
    EndPropertyChange(set);
    return set;
}

// ---- delete, activate, properties, rename ---------------------------------------------------------

void CNamedObjectDlg::DeleteObjects(CNamedObject* pTarget, BOOL bKindNode) {
    if (bKindNode || !pTarget) return;
    // An open edit field may belong to one of the objects about to go, so editing ends before the
    // selection is gathered.
    EndPropertyEditing();
    int common = 0;
    if (CollectSelectedObjects(&common) == 0) return;
    // A copy, because handlers running during the deletions may call CollectSelectedObjects and
    // rebuild the member.
    const std::vector<CNamedObject*> objects = m_arrObjects;
    m_arrObjects.clear();
    CWaitCursor wait;
    // From here to the matching SuspendPalettes(1) the palettes have no collection and so do not
    // refer to objects while they go. A return placed in between would leave them empty.
    SuspendPalettes(0);
    // One bracket for one kind (the selected tree item's), else one per object.
    const bool oneBracket = common != 0;
    if (oneBracket) BeginPropertyChange(nullptr);
    for (CNamedObject* object : objects) {
        CNamedObjectsArray* owner = object->GetOwner();
        // An object that an earlier deletion already took out of its collection has no owner any
        // more and is skipped.
        if (!owner) continue;
        if (!oneBracket) BeginPropertyChange(object);
        // Decided inside the block but acted on after it, so that the object is still alive when
        // the operation marker and the property bracket end.
        bool letGo = false;
        {
            // The object's own deletion may make the host tell the palette to take the object out of
            // its collection: the removal waits until the deletion has returned.
            const CObjectOperation operation(object);
            object->OnDelete();
            // A kind that only leaves its collection hands the object over: it is deleted here unless
            // the collection still remembers it.
            if (!object->GetOwner()) {
                void* handle = nullptr;
                DWORD id = 0;
                object->GetAttachment(&handle, &id);
                // Without a host handle the history cannot find the object, so it is let go. With
                // one it is let go unless the history of the former owner still answers this very
                // object, as deleting it then would leave the history with a dead pointer.
                letGo = !handle || owner->FromAttachmentInHistory(handle, id, object->GetKind()) != object;
            }
            if (!oneBracket) EndPropertyChange(object);
        }
        if (letGo) object->DeleteThis();
    }
    if (oneBracket) EndPropertyChange(nullptr);
    SuspendPalettes(1);
}

void CNamedObjectDlg::ActivateObject(CNamedObject* pTarget, BOOL) {
    // The rest is up to the kind: a light, for instance, switches its graphic on before its base
    // class marks it active.
    if (pTarget) pTarget->OnActivate();
}

void CNamedObjectDlg::EditProperties(CNamedObject* pTarget, BOOL bKindNode) {
    if (!pTarget) return;
    HWND main = GetHostMainWindow();
    // For a kind node the host's own dialog of that kind is opened. A kind without a dialog has
    // command 0 and nothing is sent.
    if (bKindNode) {
        if (const UINT command = KindDialogCommand(pTarget->GetKind()); command && main)
            ::SendMessageA(main, WM_COMMAND, command, 0);
        return;
    }
    // The flag is raised around both changes of the selection made here and lowered during the
    // dialog, so selection changes from the palette can be told from those made by the user.
    m_bUpdating = 1;
    // The host's dialog works on the current selection, so the graphics of the listed objects are
    // selected first.
    SelectGraphicsByObjects(1, 0);
    m_bUpdating = 0;
    if (!main) return;
    // Lives on the stack, which works because SendMessage returns after the main window has
    // handled the message. A posted message would read it too late.
    INT32 request[4] = {0, 0, HOST_REQUEST_EDIT_PROPERTIES, 0};
    ::SendMessageA(main, WM_COMMAND, HOST_CMD_REQUEST, reinterpret_cast<LPARAM>(request));
    ViewportStruct* viewport = GetActiveViewport();
    // When the viewport is set to keep its selection, the graphics are still unselected but the
    // host's selection display is not refreshed.
    const int refresh = viewport && (ViewportRecStateWord(viewport) & VIEWPORT_STATE_KEEP_SELECTION) ? 0 : 1;
    m_bUpdating = 1;
    ClearGraphicSelection(refresh, 0);
    m_bUpdating = 0;
    RefreshAllViews();
}

void CNamedObjectDlg::RenameObject(CNamedObject* pTarget, BOOL bKindNode) {
    if (bKindNode || !pTarget || !pTarget->CanRename() || !m_pList) return;
    // Renaming happens in the list's first column, so an object that is not listed at the moment
    // cannot be renamed here.
    const int row = m_pList->FindListItem(pTarget);
    if (row < 0) return;
    // A click may have started the timer for in-place editing. It is stopped, and the pending row
    // reset below, so that it does not open a second edit over this one.
    m_pList->KillTimer(CPropCollList::kClickEditTimer);
    m_pList->EditSubItem(row, 0, POINT{-1, -1});
    m_pList->m_nPendingEditRow = -1;
}

// ---- suspend, refresh -----------------------------------------------------------------------------

void CNamedObjectDlg::SuspendPalettes(int bResume) {
    // With 0 the collection is taken away from each open palette and kept aside; with non-zero it
    // is given back. The calls must come in pairs and not be nested: a second suspension would
    // store the null collection over the one kept.
    CPaletteTable& palettes = GetPaletteTable();
    if (!bResume) {
        if (m_pTree) {
            // Text and data of the selected node are noted while the tree is still filled, since
            // emptying the collection may remove the node.
            m_pTree->SaveControlsSettings();
            if (HTREEITEM item = m_pTree->GetSelectedItem()) {
                m_strTreeActiveItemName = m_pTree->GetItemText(item);
                m_strTreeActiveItemID = DWORD(m_pTree->GetItemData(item));
                // A second copy of the ID, because the first one can be changed by the time the
                // palettes resume.
                m_dwSavedTreeItemID = m_strTreeActiveItemID;
            }
        }
        for (int i = 0; i < palettes.GetCount(); ++i)
            if (auto* palette = dynamic_cast<CNamedObjectDlg*>(palettes.GetAt(i))) {
                palette->m_pSavedCollection = palette->m_pCollection;
                palette->SetCollection(nullptr);
            }
        return;
    }
    for (int i = 0; i < palettes.GetCount(); ++i)
        if (auto* palette = dynamic_cast<CNamedObjectDlg*>(palettes.GetAt(i)); palette && palette->m_pSavedCollection) {
            CNObjDwg* saved = palette->m_pSavedCollection;
            // Cleared before the collection is set again, so that a resume called meanwhile does
            // not hand it out twice.
            palette->m_pSavedCollection = nullptr;
            palette->SetCollection(saved);
        }
    if (!m_pTree) return;
    m_pTree->RestoreControlsSettings();
    // Puts the ID noted at suspension back over whatever the restored settings brought.
    if (m_dwSavedTreeItemID) m_strTreeActiveItemID = m_dwSavedTreeItemID;
    HTREEITEM item = nullptr;
    if (m_strTreeActiveItemID) item = m_pTree->FindTreeItem(m_strTreeActiveItemID);
    if (!item && !m_strTreeActiveItemName.IsEmpty()) {
        // An object node's data is 0: find it by its text under the tree.
        for (HTREEITEM kind = m_pTree->GetRootItem(); kind && !item; kind = m_pTree->GetNextSiblingItem(kind)) {
            if (m_pTree->GetItemText(kind) == m_strTreeActiveItemName) item = kind;
            for (HTREEITEM child = m_pTree->GetChildItem(kind); child && !item; child = m_pTree->GetNextSiblingItem(child))
                if (m_pTree->GetItemText(child) == m_strTreeActiveItemName) item = child;
        }
    }
    // When the former node is gone, for instance because its object was deleted, the present
    // selection is kept.
    if (!item) item = m_pTree->GetSelectedItem();
    if (item) m_pTree->SelectItem(item);
    m_dwSavedTreeItemID = 0;
}

void CNamedObjectDlg::RefreshCollection() {
    if (!m_pCollection) return;
    CWaitCursor wait;
    if (m_pTree) m_pTree->SaveControlsSettings();
    if (m_pList) {
        // The rows refer to objects that the reload replaces, so the edit control and the
        // connections go first.
        m_pList->DeleteItemControl();
        m_pList->DisconnectAll();
    }
    // Kept in a local because the suspension sets the collection of the palettes to null, and
    // m_pCollection would be lost for the reload.
    CNObjDwg* collection = m_pCollection;
    SuspendPalettes(0);
    // Every kind rebuilt: the full flag alone only empties them.
    collection->ReloadAll(NOBJ_DIRTY_ALL);
    SuspendPalettes(1);
}

// ---- graphics of objects ----------------------------------------------------------------------------

namespace nobjcmds {

// The gathered objects as what their kinds compare: layers by layer id, objects with a graphic of
// their own by its id, categories by name (each graphic's category list read once); views match no
// graphic. Work planes compare matrices within a tolerance, which no hash keeps: their matrices are
// read once and every graphic's matrix is compared with each.
struct GraphicMatcher {
    // Must be set before Add is called, as Add compares the objects' drawings with it.
    DrawingStruct* drawing = nullptr;
    std::unordered_set<TableEntry> layers;
    std::unordered_set<LONG> graphicIds;
    // A deque does not move its elements when it grows at the end. A vector would move short
    // strings and leave the views in categories dangling.
    std::deque<std::string> categoryNames; // stable storage for the views in categories
    std::unordered_set<std::string_view> categories;
    std::vector<MatrixStruct*> planes;
    bool identityPlane = false; // a graphic without a matrix lies on an identity plane
    std::vector<CNamedObject*> others;

    GraphicMatcher() = default;
    // Not copyable: a copy would dispose of the same matrices twice, and its string views would
    // point into the other object's names.
    GraphicMatcher(const GraphicMatcher&) = delete;
    GraphicMatcher& operator=(const GraphicMatcher&) = delete;
    ~GraphicMatcher() {
        for (MatrixStruct*& plane : planes) MatrixDispose(&plane);
    }

    void Add(CNamedObject* object) {
        if (auto* layer = dynamic_cast<CNamedLayer*>(object)) {
            // Layer ids mean something in their own drawing only, so a layer of another drawing is
            // dropped and matches nothing.
            if (layer->GetDrawing() == drawing) layers.insert(layer->GetLayerId());
            return;
        }
        if (dynamic_cast<CNamedLight*>(object) || dynamic_cast<CNamedCamera*>(object) ||
            dynamic_cast<CNamedGraphic*>(object)) {
            void* handle = nullptr;
            DWORD id = 0;
            // The same holds for graphic IDs. An object without a host graphic, or with ID 0, adds
            // nothing.
            if (object->GetAttachment(&handle, &id) && handle == drawing && id) graphicIds.insert(LONG(id));
            return;
        }
        // A view adds nothing to compare. If just views are gathered, no graphic matches and the
        // walk clears the selection.
        if (dynamic_cast<CNamedView*>(object)) return;
        if (auto* category = dynamic_cast<CNamedCategory*>(object)) {
            const std::string_view name = static_cast<LPCSTR>(category->GetName());
            // An empty name or one holding the separator is never a graphic's category.
            if (drawing && category->GetDrawing() == drawing && !name.empty() &&
                name.find('|') == std::string_view::npos && !categories.count(name))
                categories.insert(categoryNames.emplace_back(name));
            return;
        }
        if (auto* plane = dynamic_cast<CNamedWPlane*>(object)) {
            // The matrix belongs to the matcher from here on and is disposed of in the destructor.
            MatrixStruct* matrix = MatrixNewEx();
            plane->GetMatrix(matrix);
            identityPlane = identityPlane || MatrixIsIdentity(matrix);
            planes.push_back(matrix);
            return;
        }
        // Kinds without a fast comparison are asked one by one for each graphic in Matches.
        others.push_back(object);
    }
    bool HasCategoryOf(GraphicStruct* graphic) const {
        // The host allocates this text and it must be released with DBAPIDisposeEx. The views in
        // the loop point into it, so the release comes after the loop, on the found path too.
        char* text = GraphicGetStringProperty(graphic, AUX_CATEGORIES_PROPERTY);
        if (!text) return false;
        bool found = false;
        std::string_view rest = text;
        for (;;) {
            const size_t bar = rest.find('|');
            // Whole entries are compared. With "Sun|Lamp" and the wanted name "Lamp" the first
            // round tests "Sun", drops four characters and then tests "Lamp". The wanted name
            // "Lam" would not match.
            if (categories.count(rest.substr(0, bar))) {
                found = true;
                break;
            }
            // The last entry has no bar behind it. substr has already tested the whole rest by
            // then.
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
        DBAPIDisposeEx(text);
        return found;
    }
    bool OnAPlane(GraphicStruct* graphic) const {
        const MatrixStruct* own = GraphicGetMatrix(graphic);
        if (!own) return identityPlane;
        for (const MatrixStruct* plane : planes)
            if (MatrixEqual(own, plane)) return true;
        return false;
    }
    // One matching object is enough. The hash lookups come first, then the category text and
    // matrices, and last the question to each remaining object. The empty tests spare a host call
    // per graphic for kinds that were not gathered.
    bool Matches(GraphicStruct* graphic) const {
        if (!layers.empty() && layers.count(GraphicGetLayer(graphic))) return true;
        if (!graphicIds.empty() && graphicIds.count(GraphicGetID(graphic))) return true;
        if (!categories.empty() && HasCategoryOf(graphic)) return true;
        if (!planes.empty() && OnAPlane(graphic)) return true;
        for (CNamedObject* object : others)
            if (ObjectIsKind(object, drawing, graphic)) return true;
        return false;
    }
};

void ReportSelection(DrawingStruct* drawing, GraphicStruct* graphic) {
    CDbnfGraphicVariant owner(drawing);
    CDbnfGraphicVariant counted(graphic);
    NotifyEngineNotify(nullptr, "NObjDlg", __LINE__, NOTIFY_CODE_SELECTION_CHANGED, 1, 2, &owner, &counted);
}

struct SelectWalk {
    DrawingStruct* drawing;
    const GraphicMatcher* matcher; // null: unselect every selected graphic
};

// Called for each graphic of the walk. With a matcher it replaces the selection: matching graphics
// are selected and the others unselected. Without one it only unselects.
int SelectVisit(GraphicStruct* graphic, void* data) {
    const auto* walk = static_cast<const SelectWalk*>(data);
    // Graphics without a parent are roots and are never selected themselves; the walk still goes
    // on to what lies below them.
    if (!graphic || (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT)) return GRAPHIC_WALK_CONTINUE;
    const int wanted = walk->matcher ? (walk->matcher->Matches(graphic) ? 1 : 0) : 0;
    // When clearing, graphics that are not selected have nothing to change and are passed over
    // early.
    if (!walk->matcher && !GraphicGetSelected(graphic)) return GRAPHIC_WALK_CONTINUE;
    // Only a real change is written and reported, so running the same selection twice sends no
    // notices the second time.
    if ((GraphicGetSelected(graphic) != 0) != (wanted != 0)) {
        GraphicSetSelected(graphic, wanted);
        ReportSelection(walk->drawing, graphic);
    }
    return GRAPHIC_WALK_CONTINUE;
}

} // namespace nobjcmds

BOOL CNamedObjectDlg::SelectGraphicsByObjects(int bRefreshHostSelection, int bRefreshViews) {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    // Without a list window, a drawing or a graphics root nothing is touched and the answer is
    // FALSE.
    if (!m_pList || !m_pList->GetSafeHwnd() || !drawing || !GetGraphicsRoot(drawing)) return FALSE;
    GraphicMatcher matcher;
    matcher.drawing = drawing;
    int gathered = 0;
    for (int row = m_pList->GetNextItem(-1, LVNI_ALL); row >= 0; row = m_pList->GetNextItem(row, LVNI_ALL))
        if (m_pList->GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED))
            if (CNamedObject* object = m_pList->GetItemNObject(row)) {
                matcher.Add(object);
                ++gathered;
            }
    // With no object gathered the existing selection stays. Walking with an empty matcher would
    // clear it.
    if (gathered == 0) return TRUE;
    SelectWalk walk{drawing, &matcher};
    // The matcher lives on this stack frame and the walk gets a pointer to it, so the walk has to
    // finish before this method returns, as it does here.
    DrawingGraphicWalk(drawing, &SelectVisit, 1, 1, 1, &walk);
    ViewportStruct* viewport = GetActiveViewport();
    if (bRefreshHostSelection && !(viewport && (ViewportRecStateWord(viewport) & VIEWPORT_STATE_KEEP_SELECTION))) {
        // Marks the refresh as the palette's own work while the host reacts to it, and is lowered
        // again right after.
        m_bSelecting = 1;
        RefreshHostSelection(1);
        m_bSelecting = 0;
    }
    if (bRefreshViews) RefreshAllViews();
    return TRUE;
}

// Takes no notice of a viewport that keeps its selection. The caller decides that through the
// first argument, as EditProperties does.
BOOL CNamedObjectDlg::ClearGraphicSelection(int bRefreshHostSelection, int bRefreshViews) {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    if (!drawing || !GetGraphicsRoot(drawing)) return FALSE;
    SelectWalk walk{drawing, nullptr};
    DrawingGraphicWalk(drawing, &SelectVisit, 1, 1, 1, &walk);
    if (bRefreshHostSelection) {
        m_bSelecting = 1;
        RefreshHostSelection(1);
        m_bSelecting = 0;
    }
    if (bRefreshViews) RefreshAllViews();
    return TRUE;
}

// ---- template files -----------------------------------------------------------------------------------

void CNamedObjectDlg::LoadFromFile(CNamedObject* pTarget, BOOL bKindNode) {
    // Declared first, so the folder is restored on each way out, and only after the chosen file
    // has been read.
    const CurrentFolder folder;
    if (!pTarget) return;
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(pTarget->GetKind());
    if (!info) return;
    CString filter = Formatted(IDS_NOBJ_FILTER, {info->strName, info->strExtension, info->strExtension});
    // A set kind is offered just for a kind node, since a single object cannot take in a file that
    // holds several.
    const SNamedObjectTypeInfo* setInfo = bKindNode ? GetNamedObjectTypeSetInfo(info->nKind) : nullptr;
    if (setInfo)
        filter = Formatted(IDS_NOBJ_FILTER_MORE, {filter, setInfo->strName, setInfo->strExtension, setInfo->strExtension});
    filter = Formatted(IDS_NOBJ_FILTER_ALL, {filter});
    // Used as initial name and as title, so the dialog starts out with the files of the kind's own
    // extension.
    const CString pattern = CString("*.") + info->strExtension;
    FileChoice choice;
    if (!AskFile(false, FilterList(filter), CommandText(bKindNode ? IDS_NOBJ_CREATE_FROM_FILE : IDS_NOBJ_LOAD_FROM_FILE),
                 pattern, pattern, choice))
        return;
    const char* path = choice.path.c_str();
    if (!bKindNode) {
        if (m_pList) {
            // The object is about to change under the list, so the edit control and the
            // connections go before the file is read.
            m_pList->DeleteItemControl();
            m_pList->DisconnectAll();
        }
        // While the values are being read the object sends no notices. The list catches up in one
        // go when the collection is set again below.
        pTarget->DisableNotify();
        LoadNamedObjectTemplate(pTarget, info->strStorageName, path);
        pTarget->EnableNotify();
        SetCollection(m_pCollection);
        return;
    }
    if (!m_pCollection) return;
    // Only a file of the node's kind or of its set kind: another kind's file is refused.
    const int fileKind = GetNamedObjectTypeFromTemplateExtension(PathExtension(path));
    if (!fileKind || (fileKind != info->nKind && !(setInfo && fileKind == setInfo->nKind))) return;
    if (setInfo && fileKind == setInfo->nKind) {
        CNamedObjectsArray loaded(1);
        LoadNamedObjectTemplates(&loaded, setInfo->strStorageName, path);
        // Each loaded object serves as the source of a new one. FALSE keeps the name from the file
        // when it is free; a taken name, or an empty one, goes through AskNewName. Cancelling one
        // of them skips that object and the loop goes on.
        for (int i = 0; i < loaded.GetSize(); ++i)
            CreateNewObject(loaded.GetAt(i), TRUE, FALSE);
        return;
    }
    // A new object starts from the kind's template and then takes the values of the file, so what
    // the file does not hold keeps the template's values.
    CNamedObject* tmpl = GetNamedObjectTypeTemplate(fileKind);
    const SNamedObjectTypeInfo* fileInfo = GetNamedObjectTypeInfo(fileKind);
    if (!tmpl || !fileInfo) return;
    char name[256] = "";
    // The file's title is the first proposal. If it is taken, numbered template names are tried
    // until one is free or the template gives the same name twice. An empty title leaves the
    // buffer empty for AskNewName to fill.
    if (!choice.title.empty()) {
        CString proposal = choice.title.c_str();
        while (!IsNameUnique(m_pCollection, fileKind, proposal)) {
            const CString next = GetNextNamdObjectTemplateName(tmpl->GetName(), -1);
            if (next == proposal) break;
            proposal = next;
        }
        lstrcpynA(name, proposal, sizeof name);
    }
    if (!AskNewName(m_pCollection, tmpl, name, sizeof name)) return;
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    CNamedObject* object = CreateNewNamedObject(tmpl, name, 0x105, drawing);
    if (!object) return;
    BeginPropertyChange(object);
    // Silent while half read: the object is not in a collection yet, and the values change one
    // after the other.
    object->DisableNotify();
    const BOOL read = LoadNamedObjectTemplate(object, fileInfo->strStorageName, path);
    // The name confirmed for it, not the one written in the file (which may be taken).
    object->GiveName(name);
    object->EnableNotify();
    if (!read) {
        // A file whose section makes no object adds nothing.
        EndPropertyChange(object);
        // Nobody else holds the object at this point, so it is deleted here, after the property
        // bracket opened above has been closed.
        object->DeleteThis();
        return;
    }
    // Joins the collection after reading, and the host object comes last, so that it is made from
    // the values of the file and not from those of the template.
    m_pCollection->Add(object);
    object->CreateAttachment(drawing, 0);
    EndPropertyChange(object);
}

void CNamedObjectDlg::SaveToFile(CNamedObject* pTarget, BOOL bKindNode) {
    if (bKindNode || !pTarget) return;
    const CurrentFolder folder;
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(pTarget->GetKind());
    if (!info) return;
    const SNamedObjectTypeInfo* setInfo = GetNamedObjectTypeSetInfo(info->nKind);
    // The temporary collection only refers to the objects.
    CNamedObjectsArray objects(2);
    // A set file needs a set kind and at least two selected objects. Otherwise the temporary
    // collection stays empty and only the target is written, into a file of its own kind.
    if (setInfo && CollectSelectedObjects(nullptr) >= 2)
        for (CNamedObject* object : m_arrObjects)
            objects.Add(object);
    const bool setFile = objects.GetSize() >= 2;
    // Cannot be null: setFile is true only if objects were added, which requires setInfo.
    const SNamedObjectTypeInfo* fileInfo = setFile ? setInfo : info;
    const CString filter = Formatted(IDS_NOBJ_FILTER_SAVE, {fileInfo->strName, fileInfo->strExtension, fileInfo->strExtension});
    CString fileName;
    CString fileTitle;
    if (setFile) {
        // Three objects of a set kind named "Lights" with the extension "abc" propose
        // "Lights-3.abc".
        fileName.Format("%s-%d.%s", static_cast<LPCSTR>(setInfo->strName), objects.GetSize(),
                        static_cast<LPCSTR>(setInfo->strExtension));
        fileTitle = CString("*.") + setInfo->strExtension;
    } else {
        fileName.Format("%s.%s", static_cast<LPCSTR>(pTarget->GetName()), static_cast<LPCSTR>(info->strExtension));
        fileTitle = fileName;
    }
    FileChoice choice;
    if (!AskFile(true, FilterList(filter), CommandText(IDS_NOBJ_SAVE_TO_FILE), fileName, fileTitle, choice)) return;
    // Both ways write under the storage name of the kind whose extension was offered, which is the
    // name LoadFromFile looks for.
    if (setFile)
        SaveNamedObjectCollection(&objects, setInfo->strStorageName, choice.path.c_str());
    else
        pTarget->OnSave(info->strStorageName, choice.path.c_str());
}

// ---- running a command ----------------------------------------------------------------------------------

void CNamedObjectDlg::OnNamedObjectCommand(UINT nID) {
    int enabled = 0;
    // The state is worked out again at the moment of running, since the selection or the drawing
    // may have changed after the command was shown as enabled.
    GetCommandState(nID, nullptr, &enabled);
    if (!enabled) return;
    CNamedObject* target = GetCurrentObject(nullptr, nullptr);
    BOOL kindNode = FALSE;
    const int selectedKind = SelectedKind();
    if (!target) {
        // No object is selected, so a kind node is meant and its template stands in as the target.
        // The methods called below get that as kindNode, and those that need a real object return
        // on it.
        target = GetNamedObjectTypeTemplate(selectedKind);
        kindNode = TRUE;
    }
    switch (nID) {
    case ID_NOBJ_CREATE_NEW: {
        // The name pattern is a setting of the application that can change at any time, so the
        // layer template is renamed just before each use. RenameTemplate may hand back another
        // object, hence the assignment.
        if (kindNode && selectedKind == NOBJ_KIND_LAYER && target) {
            char pattern[128] = "";
            TableGetStringVar(AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES), APP_VAR_LAYER_NAME_PATTERN,
                              pattern, sizeof pattern);
            target = RenameTemplate(target, LayerTemplateNameFromPattern(pattern));
        }
        const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(selectedKind);
        // A member kind other than 0 marks a set kind. From its node the new set takes copies of
        // all the objects of that member kind; otherwise one object is made from the target, which
        // is the template or the selected object.
        if (kindNode && info && info->nMemberKind)
            CreateSetObject(target, TRUE);
        else
            CreateNewObject(target, kindNode, TRUE);
        break;
    }
    case ID_NOBJ_DELETE: DeleteObjects(target, kindNode); break;
    case ID_NOBJ_ACTIVATE: ActivateObject(target, kindNode); break;
    case ID_NOBJ_PROPERTIES: EditProperties(target, kindNode); break;
    case ID_NOBJ_LOAD_FROM_FILE: LoadFromFile(target, kindNode); break;
    case ID_NOBJ_SAVE_TO_FILE: SaveToFile(target, kindNode); break;
    // FALSE makes the set from the selected objects, with the target's kind deciding which set
    // template is used.
    case ID_NOBJ_CREATE_TEMPLATE: CreateSetObject(target, FALSE); break;
    case ID_NOBJ_SELECT_BY: SelectGraphicsByObjects(1, 1); break;
    case ID_NOBJ_REFRESH: RefreshCollection(); break;
    case ID_NOBJ_RENAME: RenameObject(target, kindNode); break;
    case ID_NOBJ_VIEW_THUMBNAILS:
    case ID_NOBJ_VIEW_ICONS:
    case ID_NOBJ_VIEW_LIST:
    case ID_NOBJ_VIEW_DETAILS: {
        static const DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
        // The view type is a value within the mask and not a set of separate bits, so the whole
        // mask is removed before the new type goes in. Label editing is switched off along with
        // it.
        if (m_pList) m_pList->ModifyStyle(LVS_TYPEMASK | LVS_EDITLABELS, kViews[nID - ID_NOBJ_VIEW_THUMBNAILS]);
        break;
    }
    default:
        // What is left are the kind buttons. An ID that is none of them gives 0 and does nothing,
        // and a kind that is already selected is not selected again.
        if (const int kind = KindOfKindButton(nID); kind && m_pTree)
            if (HTREEITEM item = m_pTree->FindTreeItem(DWORD_PTR(kind) << 16); item && item != m_pTree->GetSelectedItem())
                m_pTree->SelectItem(item);
        break;
    }
    // Runs after whichever command was carried out. The window is tested again because the command
    // may have changed or closed the palette.
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->SendMessage(LVM_ARRANGE, LVA_DEFAULT);
}
