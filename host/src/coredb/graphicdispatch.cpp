// The automation object of a graphic, through its wrapper.
#include "records.h"

#include "hostcom.h"

IDispatch* GraphicGetDispatch(GraphicStruct* graphic, int) {
    IWrapperNotifySink* sink = GraphicGetWrapper(graphic);
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;
    if (sink && SUCCEEDED(sink->GetUnknown(&unknown)) && unknown)
        unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    return dispatch;
}
