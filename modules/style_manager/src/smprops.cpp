// The properties of the shown style in the panel's property list, delayed modification through a
// hidden working copy of the style, the preview graphic, and editing a style's profile geometry.
#include "sminfodlg.h"
#include "smresources.h"
#include "smstyleapi.h"

#include <appapi.h>
#include <notifymanager.h>
#include <uictrls/tlframe.h>

#include <cstring>
#include <string>

namespace smprops {

// The factory's property that names the drawing.
constexpr LONG kFactoryDrawing = 4;
// The answer kind of request 212 that names an editable block.
constexpr LONG kEditableBlock = 3;
// Property info types and flags of the controls library.
constexpr int kInfoTypeHidden = 5;
constexpr DWORD kCompositeFlag = 0x100;
constexpr DWORD kControlFlags = 0x8001;

// A pointer as a VARIANT marked by reference, as the factory takes the drawing and its engine.
VARIANT ByRef(void* pointer) {
    VARIANT v;
    VariantInit(&v);
    // The variant only borrows the pointer. VariantClear does not free what a by-reference variant
    // points to, so callers can let it go out of scope.
    v.vt = VT_BYREF;
    v.byref = pointer;
    return v;
}

// A working copy's name: the prefix, then the proposed name cut to fit 260 bytes.
void PrefixedName(const char* proposed, char (&out)[260]) {
    const size_t prefix = sizeof kSmWorkingCopyPrefix - 1;
    std::memcpy(out, kSmWorkingCopyPrefix, prefix);
    // One byte is kept for the terminator. With a prefix of 10 characters, for example, 249 bytes
    // of the name fit and the terminator lands at index 259 at the latest.
    const size_t room = sizeof out - 1 - prefix;
    const size_t length = strnlen(proposed, room);
    std::memcpy(out + prefix, proposed, length);
    out[prefix + length] = '\0';
}

} // namespace smprops

// ---- the change map ---------------------------------------------------------------------------------

void CSmInfoDialog::EmptyChangeMap() {
    // The map owns its variants on the heap, and RemoveAll frees only the entries. Each value is
    // therefore cleared, which releases a string or interface inside it, and then deleted.
    POSITION at = m_changeMap.GetStartPosition();
    while (at) {
        DWORD id = 0;
        VARIANT* value = nullptr;
        m_changeMap.GetNextAssoc(at, id, value);
        if (value) {
            VariantClear(value);
            delete value;
        }
    }
    m_changeMap.RemoveAll();
}

// Ends a delayed edit without asking: the pending flag, the saved original values and the hidden
// copy all go, and the original style is not written to.
void CSmInfoDialog::DropWorkingCopy() {
    m_bPendingChanges = FALSE;
    m_bDiscardSilently = FALSE;
    EmptyChangeMap();
    DeleteWorkingCopy();
}

void CSmInfoDialog::DeleteWorkingCopy() {
    if (m_dwWorkingCopyKey && m_pDrawing)
        DrawingDeleteCategoryStyle(m_pDrawing, SmKeyCategory(m_dwWorkingCopyKey), SmKeyStyle(m_dwWorkingCopyKey), 1);
    // The key is cleared even when there is no drawing to delete from, so a later
    // PrepareEditedStyle cannot take an old key for a live copy.
    m_dwWorkingCopyKey = 0;
}

void CSmInfoDialog::ReleasePropertyObject() {
    if (!m_pPropertyObject) return;
    if (IStylePropertyFactory* factory = SmPropertyFactory()) {
        factory->ReleaseObject(m_pPropertyObject);
        factory->Release();
    }
    m_pPropertyObject = nullptr;
}

// ---- showing a style --------------------------------------------------------------------------------

void CSmInfoDialog::PrepareEditedStyle(LONG category, LONG& style) {
    // Asked to show the working copy itself, as OnStylePropertyChange does after each delayed
    // change, it keeps the copy; making a new one here would lose the edits collected so far.
    if (style != 0 && m_dwWorkingCopyKey && style == SmKeyStyle(m_dwWorkingCopyKey)) return;
    if (m_dwWorkingCopyKey) {
        // The preview gives up the graphic made from the copy before the copy itself is deleted.
        if (m_wndPreview.m_hWnd) m_wndPreview.SetGraphic(nullptr, 0, kSmDefaultRenderMode, FALSE);
        DeleteWorkingCopy();
    }
    m_dwStyleKey = 0;
    if (!m_bDelayedUpdate) return;
    // Remembers the real style before `style` is redirected to the copy. Comparing, applying and
    // clearing changes all go back to this key; in immediate mode it stays 0.
    m_dwStyleKey = SmStyleKey(category, style);
    if (category == 0 || !m_pDrawing) return;
    char internal[260] = "", proposed[260] = "";
    DrawingGetUniqueStyleName(m_pDrawing, category, internal, sizeof internal, proposed, sizeof proposed);
    internal[sizeof internal - 1] = proposed[sizeof proposed - 1] = '\0';
    char hiddenInternal[260], hiddenName[260];
    smprops::PrefixedName(internal, hiddenInternal);
    smprops::PrefixedName(proposed, hiddenName);
    const LONG id = DrawingAddCategoryStyle(m_pDrawing, category, hiddenInternal, hiddenName, 0, 0, 0, style, 0, 0, 1, 255);
    if (id == 0) return; // no copy: the style itself is shown
    // `style` is a reference, so from here on ShowStyle builds its property rows and preview from
    // the copy instead of the original.
    style = id;
    m_dwWorkingCopyKey = SmStyleKey(category, id);
}

// Gives the factory the drawing and its notify manager before asking for the object. The caller
// must release the returned interface; m_pPropertyObject keeps the same pointer, both for the
// factory's ReleaseObject and for recognising the source of a change in OnStylePropertyChange.
IUnknown* CSmInfoDialog::CreateStyleProperties(LONG category, LONG style) {
    IStylePropertyFactory* factory = SmPropertyFactory();
    if (!factory) return nullptr;
    VARIANT drawing = smprops::ByRef(m_pDrawing);
    factory->SetProperty(smprops::kFactoryDrawing, &drawing, 0);
    VARIANT engine = smprops::ByRef(m_pDrawing ? DrawingGetNotifyManager(m_pDrawing) : nullptr);
    factory->SetNotifyManager(&engine);
    IUnknown* created = nullptr;
    IUnknown* result = nullptr;
    if (SUCCEEDED(factory->CreateObject(category, style, &created)) && created) {
        if (FAILED(created->QueryInterface(IID_IPropertyComposite, reinterpret_cast<void**>(&result)))) result = nullptr;
        created->Release();
        // The previous object is handed back only once a new one exists, so a failed CreateObject
        // leaves m_pPropertyObject as it was.
        if (m_pPropertyObject) factory->ReleaseObject(m_pPropertyObject);
        m_pPropertyObject = result;
    }
    factory->Release();
    return result;
}

BOOL CSmInfoDialog::AddPropertyRow(IDispatch* item, SPropertyInfo& info, HTREEITEM parent) {
    CPropList& list = m_pPropListFrame->m_tree;
    HTREEITEM row = list.InsertItem(info.strName, parent, TVI_LAST);
    if (!row) return FALSE;
    list.SetItemData(row, 0);
    // Sub-properties come first because the composite flag must be in info.dwFlags before
    // controls.Add reads it. This call and AddCompositeProperties recurse into each other, so
    // composites may nest to any depth.
    if (AddCompositeProperties(item, row)) {
        info.dwFlags |= smprops::kCompositeFlag;
        list.AddCompProp(item);
    }
    CControlsInfo& controls = list.GetControlsInfo();
    const int index = controls.Add(info.nId, info.nType, info.strName, info.strDescription, info.nCategory,
                                   info.dwFlags | smprops::kControlFlags, nullptr, 1);
    if (info.pValue) {
        list.Connect(item, nullptr, 3);
        list.MapPropDisp(info.nId, item, 1);
    }
    // Replaces the 0 set above: the row carries its control record only once that record has been
    // added.
    list.SetItemData(row, reinterpret_cast<DWORD_PTR>(controls.GetAt(index)));
    list.RegisterProperty(item);
    return TRUE;
}

BOOL CSmInfoDialog::AddCompositeProperties(IDispatch* composite, HTREEITEM parent) {
    int count = 0, start = -1, limit = 0, reserved = -1;
    if (!GetCompPropContext(composite, &count, &start, &limit, &reserved) || count <= 0) return FALSE;
    // The number of sub-properties is capped both by the limit and by what is left after the
    // start. With count 8 and limit 5, start -1 gives 5, while start 6 leaves only 2.
    const int n = start == -1 ? (count < limit ? count : limit) : (limit < count - start ? limit : count - start);
    BOOL added = FALSE;
    for (int i = 0; i < n; ++i) {
        IDispatch* sub = nullptr;
        if (!GetCompPropItem(composite, i, &sub) || !sub) continue;
        SPropertyInfo info;
        if (GetPropertyInfo(sub, &info, TRUE) && AddPropertyRow(sub, info, parent)) added = TRUE;
        // The value reference is released whether or not a row was made, since GetPropertyInfo may
        // have filled it before a later step failed.
        if (info.pValue) info.pValue->Release();
        sub->Release();
    }
    return added;
}

// Rebuilds the panel for one style: the list is emptied, PrepareEditedStyle may swap in the
// working copy, then rows and preview are made from whichever style results. Without a property
// list window the rows are skipped but the preview is still updated; category 0 shows nothing and
// releases the property object.
void CSmInfoDialog::ShowStyle(LONG category, LONG style, int renderMode, BOOL reapply) {
    CPropList* list = m_pPropListFrame && m_pPropListFrame->m_tree.m_hWnd ? &m_pPropListFrame->m_tree : nullptr;
    if (list) {
        // Must come before ClearAll, as the settings are put back by RestoreControlsSettings once
        // the new rows are in place.
        list->SaveControlsSettings();
        list->SelectItem(nullptr);
        list->ClearAll();
        list->DelayUpdate(m_bDelayedUpdate, m_bPendingChanges ? &m_changeMap : nullptr);
    }
    int viewKind = 1;
    GraphicStruct* graphic = nullptr;
    PrepareEditedStyle(category, style);
    if (category != 0) {
        if (IUnknown* object = list ? CreateStyleProperties(category, style) : nullptr) {
            IDispatch* collection = nullptr;
            if (SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&collection))) && collection) {
                CMapStringToPtr rows;
                const int count = CollGetCount(collection, nullptr);
                for (int i = 0; i < count; ++i) {
                    IDispatch* item = nullptr;
                    if (!CollGetItem(collection, i, &item, nullptr) || !item) continue;
                    SPropertyInfo info;
                    SPropCategoryInfo cat;
                    if (GetPropertyInfo(item, &info, TRUE) && info.nType != smprops::kInfoTypeHidden &&
                        GetCategoryInfo(item, &cat, 0)) {
                        char hostName[260] = "";
                        // A property without a category of its own (-1) may get a heading from the
                        // drawing; if the drawing has none, the name from GetCategoryInfo stays.
                        if (info.nCategory == -1 && m_pDrawing &&
                            DrawingGetStylePropertyCategoryName(m_pDrawing, category, static_cast<LONG>(info.nId),
                                                                hostName, sizeof hostName)) {
                            hostName[sizeof hostName - 1] = '\0';
                            cat.strName = hostName;
                        }
                        HTREEITEM parent = TVI_ROOT;
                        if (!cat.strName.IsEmpty()) {
                            void* found = nullptr;
                            // Headings are looked up by name, so properties of the same category
                            // share one bold row even when they are not adjacent. A property with
                            // an empty category name goes straight under the root.
                            if (rows.Lookup(cat.strName, found)) {
                                parent = static_cast<HTREEITEM>(found);
                            } else {
                                parent = list->InsertItem(cat.strName, TVI_ROOT, TVI_LAST);
                                list->SetItemBold(parent, TRUE, TRUE);
                                // A tree item's state image index sits in bits 12 to 15, so image
                                // 3 becomes 0x3000; the mask 0xF000 leaves the other state bits
                                // alone.
                                list->SetItemState(parent, static_cast<UINT>(cat.nImage) << 12, 0xF000);
                                list->SetItemData(parent, 0);
                                rows.SetAt(cat.strName, parent);
                            }
                        }
                        if (parent) AddPropertyRow(item, info, parent);
                    }
                    if (info.pValue) info.pValue->Release();
                    item->Release();
                }
                collection->Release();
            }
            object->Release();
        }
        if (m_pDrawing) graphic = DrawingGetStylePreview(m_pDrawing, category, style, 0, 0, &viewKind);
    } else {
        ReleasePropertyObject();
    }
    // SetGraphic takes the graphic over; with no preview window it still belongs to this method
    // and has to be disposed here.
    if (m_wndPreview.m_hWnd)
        m_wndPreview.SetGraphic(graphic, viewKind, renderMode, reapply);
    else if (graphic)
        GraphicDispose(&graphic);
    if (list) {
        list->Invalidate();
        list->RestoreControlsSettings();
        list->UpdateWindow();
    }
    SmRedrawNow(m_wndPreview.m_hWnd);
    UpdateCommands();
}

// ---- delayed modification ---------------------------------------------------------------------------

BOOL CSmInfoDialog::OnStylePropertyChange(IUnknown* source, DrawingStruct* drawing, DWORD key, LONG propertyId,
                                          VARIANT* value) {
    // A change from an object other than the shown one is refused, and the flag makes the next
    // AskApplyChanges drop pending changes without a question.
    if (!source || source != m_pPropertyObject) {
        m_bDiscardSilently = TRUE;
        return FALSE;
    }
    const BOOL immediate = !m_bDelayedUpdate;
    BOOL result = FALSE;
    if (DrawingSetStyleProperty(drawing, key, propertyId, value, 1, immediate ? 1 : 0, 0, 0)) {
        BOOL differ = FALSE;
        if (m_bDelayedUpdate) {
            // Compares the edited copy with the original style as a whole, after the new value has
            // been set.
            const BOOL equal = DrawingCompareStyles(drawing, key, 0, m_dwStyleKey) != 0;
            differ = !equal;
            VARIANT* held = nullptr;
            const DWORD id = static_cast<DWORD>(propertyId);
            // The map keeps the original value of a changed property, not the new one. If property
            // 7 goes from 2 to 5, 2 is stored; going on to 6 leaves the 2 in place; going back to
            // 2, with nothing else changed, makes the styles equal and removes the entry.
            if (m_changeMap.Lookup(id, held)) {
                if (equal) {
                    VariantClear(held);
                    delete held;
                    m_changeMap.RemoveKey(id);
                }
            } else if (!equal) {
                auto* original = new VARIANT;
                VariantInit(original);
                DrawingGetStyleProperty(drawing, m_dwStyleKey, propertyId, original, 1, 1, 0);
                m_changeMap.SetAt(id, original);
            }
        }
        m_bPendingChanges = m_bDelayedUpdate && differ;
        // TRUE is returned only for a change made directly to the style; a delayed change returns
        // FALSE even when the copy took it.
        result = immediate;
    }
    // Runs after a failed set too, so the list shows the value the style really holds. In delayed
    // mode `key` is the copy's, which PrepareEditedStyle then keeps.
    ShowStyle(SmKeyCategory(key), SmKeyStyle(key), m_wndPreview.m_hWnd ? m_wndPreview.GetRenderMode() : kSmDefaultRenderMode,
              TRUE);
    return result;
}

// The result tells whether there were pending changes to settle, not what the user chose: it is
// TRUE for both yes and no.
BOOL CSmInfoDialog::AskApplyChanges() {
    if (!m_bPendingChanges) {
        m_bDiscardSilently = FALSE;
        return FALSE;
    }
    BOOL apply = FALSE;
    if (!m_bDiscardSilently) apply = SmMessageBox(IDS_SM_APPLY_CHANGES_QUESTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
    m_bPendingChanges = FALSE;
    m_bDiscardSilently = FALSE;
    if (apply)
        ApplyStyleChanges();
    else
        EmptyChangeMap();
    return TRUE;
}

void CSmInfoDialog::ApplyStyleChanges() {
    // The busy flag is put back to its earlier value rather than to 0, so a caller that had
    // already set it stays busy.
    const BYTE busy = m_bBusy;
    m_bBusy = 1;
    if (m_pDrawing && m_dwWorkingCopyKey)
        DrawingResetStyleFrom(m_pDrawing, SmKeyCategory(m_dwStyleKey), SmKeyStyle(m_dwStyleKey),
                              SmKeyStyle(m_dwWorkingCopyKey), 1, 1);
    m_bBusy = busy;
    m_bPendingChanges = FALSE;
    EmptyChangeMap();
    Refresh(m_pDrawing, m_dwStyleKey, TRUE);
}

void CSmInfoDialog::ClearStyleChanges() {
    m_bPendingChanges = FALSE;
    EmptyChangeMap();
    // Showing the original's key rather than the copy's makes PrepareEditedStyle delete the edited
    // copy and, in delayed mode, start a fresh one.
    ShowStyle(SmKeyCategory(m_dwStyleKey), SmKeyStyle(m_dwStyleKey),
              m_wndPreview.m_hWnd ? m_wndPreview.GetRenderMode() : kSmDefaultRenderMode, TRUE);
}

void CSmInfoDialog::ShowSelectedStyle() {
    const DWORD key = SelectedStyleKey();
    if (key)
        ShowStyle(SmKeyCategory(key), SmKeyStyle(key), kSmDefaultRenderMode, FALSE);
    else
        UpdateCommands();
}

void CSmInfoDialog::ToggleDelayedModification() {
    if (m_bDelayedUpdate) {
        // PrepareEditedStyle reads this flag: once it is off, the ShowSelectedStyle below deletes
        // the copy and shows the style itself.
        m_bDelayedUpdate = FALSE;
        if (AskApplyChanges()) return;
        ShowSelectedStyle();
    } else {
        m_bDelayedUpdate = TRUE;
        ShowSelectedStyle();
    }
}

void CSmInfoDialog::ReloadPendingChanges() {
    if (!m_bDelayedUpdate || !m_bPendingChanges) {
        ShowSelectedStyle();
        return;
    }
    POSITION at = m_changeMap.GetStartPosition();
    while (at) {
        DWORD id = 0;
        VARIANT* value = nullptr;
        m_changeMap.GetNextAssoc(at, id, value);
        if (!value) continue;
        // The variants are refilled in place with the original style's current values, so the map
        // keeps its entries; clearing first frees what the old value held.
        VariantClear(value);
        if (m_pDrawing) DrawingGetStyleProperty(m_pDrawing, m_dwStyleKey, static_cast<LONG>(id), value, 1, 1, 0);
    }
    // Shows the copy by its own key, which keeps the pending edits; ShowSelectedStyle would
    // replace the copy with a new one.
    ShowStyle(SmKeyCategory(m_dwWorkingCopyKey), SmKeyStyle(m_dwWorkingCopyKey), kSmDefaultRenderMode, TRUE);
}

void CSmInfoDialog::OnStyleChanged(DWORD key, LONG) {
    if (key != 0 && SelectedStyleKey() == key)
        Refresh(m_pDrawing, key, TRUE);
    else
        m_bDiscardSilently = FALSE;
}

void CSmInfoDialog::UpdatePreviewFromRequest(LONG value1, LONG value2, LONG show) {
    const DWORD key = SelectedStyleKey();
    if (!key || !m_wndPreview.m_hWnd) return;
    const LONG category = SmKeyCategory(key);
    // The copy is made in the category of its original, so only the style id differs between the
    // two modes.
    const LONG style = m_bDelayedUpdate ? SmKeyStyle(m_dwWorkingCopyKey) : SmKeyStyle(key);
    if (show) {
        int viewKind = 1;
        GraphicStruct* graphic = m_pDrawing ? DrawingGetStylePreview(m_pDrawing, category, style, value1, value2, &viewKind) : nullptr;
        m_wndPreview.SetGraphic(graphic, viewKind, m_wndPreview.GetRenderMode(), FALSE);
    } else {
        m_wndPreview.SetGraphic(nullptr, 1, kSmDefaultRenderMode, FALSE);
    }
    SmRedrawNow(m_wndPreview.m_hWnd);
}

// ---- profile geometry -------------------------------------------------------------------------------

void CSmInfoDialog::EditProfileGeometry() {
    if (m_bDelayedUpdate) {
        SmMessageBox(IDS_SM_NO_GEOMETRY_IN_DELAYED_MODE, MB_OK);
        return;
    }
    // The request takes the drawing and key in and brings the answer kind and block id back. It
    // stays in m_geometry because FinishProfileGeometry checks the answer kind again.
    m_geometry.drawing = m_pDrawing;
    m_geometry.key = SelectedStyleKey();
    if (SmProfileRequest(m_pDrawing, m_geometry.key, &m_geometry) == 1 && m_geometry.answerKind == smprops::kEditableBlock) {
        kvDrawingECAddBlock(m_pDrawing, m_geometry.blockId, nullptr);
        m_bEditingGeometry = TRUE;
        UpdateCommands();
    }
}

void CSmInfoDialog::FinishProfileGeometry() {
    if (m_geometry.answerKind != smprops::kEditableBlock || !m_pDrawing || !kvDrawingECCanFinish(m_pDrawing)) return;
    kvDrawingECFinish(m_pDrawing, 0);
    // Dropping the finished request keeps its answer from counting in a later call.
    m_geometry = SmGeometryRequest{};
    m_bEditingGeometry = FALSE;
    UpdateCommands();
}
