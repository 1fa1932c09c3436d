/*
 * Turns one SKP import into a single ImportFilter call, whose answer goes back unchanged.
 */
#include "skpimp.h"

#include <dwgprovider.h>

CSkpImp::CSkpImp(const char* path, AppStruct* app, int, DrawingStruct* drawing)
    : CComFilter(app, drawing, path), m_path(path) {}

CSkpImp::~CSkpImp() = default;

int CSkpImp::Import() {
    GSmartMeter meter(GetApp(), 100, nullptr, SMARTMETER_CANCEL | SMARTMETER_PERCENT);
    // Compared before narrowing to a byte: a key of 256 would otherwise be cut to 0.
    const BYTE byLayerColor =
        dbGetPrivateProfileInt("SKP_Import", "ByLayerColor", 0, GetIniFileName()) != 0 ? 1 : 0;
    return ImportFilter(m_path, GetApp(), GetDrawing(), &byLayerColor, &meter, nullptr);
}
