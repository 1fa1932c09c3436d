/*
 * Issues the fixed sequences of snap-mode writes for the start and end of a tool run. Nothing is
 * kept between the two calls, so the caller must hold the word read at the start and pass it to
 * both.
 */
#include "snapmodes.h"

namespace regionbool {

HRESULT ForceSnapModes(IApplication* app, int32_t saved) {
    if (!app) return E_POINTER;
    LONG s = saved;
    HRESULT hr = S_OK;
    if (s == 0) {
        if (FAILED(hr = app->put_SnapModes(1))) return hr;
        if (FAILED(hr = app->get_SnapModes(&s))) return hr;
    }
    // Also ends the run when the value read back after writing 1 is 256 or not positive.
    if (s == 256 || s <= 0) return S_OK;
    if ((s & 1) && s != 1 && FAILED(hr = app->put_SnapModes(1))) return hr;
    LONG cur = 0;
    if (FAILED(hr = app->get_SnapModes(&cur))) return hr;
    if (cur == 256) return S_OK;
    if ((s & 256) && cur > 256) return app->put_SnapModes(cur - 256);
    if (FAILED(hr = app->put_SnapModes(256))) return hr;
    return app->put_SnapModes(cur);
}

HRESULT RestoreSnapModes(IApplication* app, int32_t saved) {
    if (!app) return E_POINTER;
    LONG cur = 0;
    HRESULT hr = app->get_SnapModes(&cur);
    if (FAILED(hr)) return hr;
    const LONG s = saved;
    if (s == 0) return app->put_SnapModes(cur);
    if (s == 256) return S_OK;
    // For example, saved 260 writes 4, and 257 writes 1, then 0.
    if ((s & 256) && s > 256) {
        if (!(s & 1)) return app->put_SnapModes(s - 256);
        if (FAILED(hr = app->put_SnapModes(1))) return hr;
        return app->put_SnapModes(s - 257);
    }
    // For example, saved 5 writes 256, then 4; saved 4 writes 256, 4, 1.
    if (FAILED(hr = app->put_SnapModes(256))) return hr;
    if (s & 1) return app->put_SnapModes(s - 1);
    if (FAILED(hr = app->put_SnapModes(s))) return hr;
    return app->put_SnapModes(1);
}

} // namespace regionbool
