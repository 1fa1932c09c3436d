// The preview window: a bordered child that hands painting and the mouse to its viewer.
#include "smpreview.h"

namespace smpreview {

const char kPreviewClass[] = "SmPreviewWindow";

// A class that GetClassInfoA finds is left as it is, so repeated Create calls do not register it
// twice.
void RegisterPreviewClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, kPreviewClass, &wc)) return;
    // MFC's CreateEx subclasses the window while it is being created, so messages reach
    // CSmPreview::WindowProc first and this procedure serves as the default behind it.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kPreviewClass;
    RegisterClassA(&wc);
}

} // namespace smpreview

CSmPreview::CSmPreview() = default;

CSmPreview::~CSmPreview() {
    delete m_viewer;
    m_viewer = nullptr;
}

BOOL CSmPreview::Create(const RECT& rect, CWnd* parent, UINT id) {
    smpreview::RegisterPreviewClass();
    return CreateEx(0, smpreview::kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id);
}

void CSmPreview::SetGraphic(GraphicStruct* graphic, int viewKind, int mode, BOOL reapply) {
    if (m_viewer) {
        m_viewer->SetGraphic(graphic, viewKind, mode, reapply);
    } else if (graphic) {
        GraphicDispose(&graphic);
    }
}

int CSmPreview::GetRenderMode() const {
    return m_viewer ? m_viewer->GetRenderMode() : SM_RENDER_WIREFRAME;
}

LRESULT CSmPreview::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (result != 0) return result;
        // The viewer lives until the destructor, not until the window goes, so a second WM_CREATE
        // on the same object keeps the existing viewer.
        if (!m_viewer) m_viewer = new CSmPreviewViewer(this);
        return 0;
    }
    case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (::GetDlgCtrlID(child) != 0) ::MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
        if (m_viewer) m_viewer->OnResized();
        return result;
    }
    case WM_PAINT:
        if (m_viewer) {
            m_viewer->Paint(0);
        } else {
            // BeginPaint and EndPaint validate the update region even though nothing is drawn;
            // without them Windows would keep sending WM_PAINT.
            PAINTSTRUCT ps;
            ::BeginPaint(m_hWnd, &ps);
            ::EndPaint(m_hWnd, &ps);
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // The coordinates are signed: with the mouse captured, a point left of or above the client
        // area is negative, and a low word of 0xFFFB must arrive as -5, not 65531.
        if (m_viewer)
            m_viewer->OnMouse(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), message,
                              static_cast<UINT>(wParam), ::GetTickCount());
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
