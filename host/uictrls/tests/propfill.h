// Lists a property collection in a property list the way a style panel does: a bold row per named
// category, a row per property under it holding its controls entry as item data, the item connected
// and mapped when it has a value, then the list's own registration. Hidden items and items without a
// category are passed over.
#pragma once

#include <uictrls/tlframe.h>

#include <functional>
#include <map>
#include <string>

namespace uictrls_test {

// The category a row goes under: the category info's name unless the caller names it.
using CategoryNamer = std::function<CString(const SPropertyInfo&, const SPropCategoryInfo&)>;

inline void FillLikePanel(CPropList& list, IDispatch* collection, const CategoryNamer& namer = nullptr) {
    std::map<std::string, HTREEITEM> categories;
    for (int i = 0; i < CollGetCount(collection, nullptr); ++i) {
        IDispatch* item = nullptr;
        if (!CollGetItem(collection, i, &item, nullptr)) continue;
        SPropertyInfo info;
        SPropCategoryInfo category;
        if (!GetPropertyInfo(item, &info, TRUE) || info.nType == PROPINFO_TYPE_HIDDEN ||
            !GetCategoryInfo(item, &category, 0)) {
            if (info.pValue) info.pValue->Release();
            item->Release();
            continue;
        }
        const CString name = namer ? namer(info, category) : category.strName;
        HTREEITEM parent = TVI_ROOT;
        if (!name.IsEmpty()) {
            HTREEITEM& row = categories[std::string(name)];
            if (!row) {
                row = list.InsertItem(name, TVI_ROOT, TVI_LAST);
                list.SetItemBold(row, 1, 1);
                list.SetItemState(row, UINT(category.nImage) << 12, TVIS_STATEIMAGEMASK);
                list.SetItemData(row, 0);
            }
            parent = row;
        }
        const HTREEITEM row = list.InsertItem(info.strName, parent, TVI_LAST);
        const int at = list.GetControlsInfo().Add(info.nId, info.nType, info.strName, info.strDescription,
                                                  info.nCategory, info.dwFlags | 0x8001, nullptr, 1);
        if (info.pValue) {
            list.Connect(item, nullptr, 3);
            list.MapPropDisp(info.nId, item, 1);
            info.pValue->Release();
        }
        list.SetItemData(row, reinterpret_cast<DWORD_PTR>(list.GetControlsInfo().GetAt(at)));
        list.RegisterProperty(item);
        item->Release();
    }
}

} // namespace uictrls_test
