/*
 * Gives a model object without overrides a kind of 0, no properties and no graphic; Clone fills an
 * object from CreateDefault through Assign.
 */
#include "model/commongr.h"

#include <memory>

IMPLEMENT_DYNAMIC(CCommonGr, CObject)

CCommonGr::~CCommonGr() = default;

BYTE CCommonGr::GetKind() const {
    return 0;
}

CPropertyGr* CCommonGr::GetProperties() {
    return nullptr;
}

GraphicStruct* CCommonGr::CreateGraphic(AppStruct*, GraphicStruct*, DrawingStruct*) {
    return nullptr;
}

void CCommonGr::AppendToPolyline(CPolyLine3D&, int) {}

CCommonGr* CCommonGr::Clone() const {
    std::unique_ptr<CCommonGr> copy(CreateDefault());
    copy->Assign(*this);
    return copy.release();
}
