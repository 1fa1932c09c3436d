// The engine's ties to the host: the main frame, the attached console window, the callbacks handed
// to the main frame, the database notifications, and the module's start with the frame
// (appInitialize, which PltInitialize runs).
#pragma once

#include "kvlbridge.h"

#include <afx.h>
#include <coredb.h>
#include <windows.h>

#include <string>

class CConsoleDlg;

HWND appGetMainWindow();
int appCountDrawingViews();
void appOnDrawingsChanged(HWND window);
// Defined with the console window: attaches it with its handlers, or detaches with null.
void appAttachConsole(CConsoleDlg* window);
// Attaches a console window (its object, its window and the handlers of the table's entries it
// fills: PrintLine, SetInput, DrawingsChanged, ActionAdded, QueryDragSite) or, with a null object,
// detaches the attached one. appAttachConsole of the console window passes its own handlers.
void appAttachConsoleWindow(CConsoleDlg* object, HWND window, const KVLCallbackTable* handlers);
// The attached console window's handle, null while none is attached.
HWND appGetConsoleWindow();
void appTrackInputFocus(int restore, HWND input, HWND previous);

int appOnInputPretranslate(const char* text, int phase);
// With create: makes the alias page (of the class set below, under the resource module) and stores
// it, replacing one stored before; null without a class. Without: destroys the stored page. Returns 0.
int appOnAliasPage(void** page, int create);
// The alias page's class (a dynamically creatable page), which the module sets at its start.
void appSetAliasPageClass(const CRuntimeClass* pageClass);
int appOnHistoryMenu(int reserved, UINT first, UINT last, HMENU* menu, int* kind, HWND* owner);
int appOnRepeatMenu(int reserved, UINT id, int reserved2, HMENU* menu, int* kind, HWND* owner);
int appOnDbNotify(int code, void* context, int count, DbNotifyRecord* args, int flags);
int appAdviseDbNotify(int subscribe);

// ---- the module's start with the host ----------------------------------------------------------
// The registered messages, obtained once.
UINT appMsgInputPretranslate();
UINT appMsgExternalUi();
UINT appMsgInputFocus();
// The module's own file name, whatever its length (empty when the module is unknown).
std::string appModulePath(HINSTANCE module);
// The frame stored, the callbacks registered with it (pretranslate, the alias page, the history and
// repeat menus), the module loaded again by its own path (`self`), the aliases loaded, the hooks
// installed; answers commandStartSpy.
int appInitialize(HINSTANCE self, HWND mainFrame);
// Removes the hooks and frees the self-reference: FreeLibrary's answer, 0 when there is none.
int appTerminate();
// The alias page id the host answered (-1 until then).
int appGetAliasPageId();
// The resource module of the subsystem (the module's own instance, or its language module).
HINSTANCE appGetResourceModule();
void appSetResourceModule(HINSTANCE module);
// Forgets the stored state (tests start from a fresh engine).
void appResetState();

// The resource module as the class library's resource handle while the scope lasts (the handle is
// left as it is while there is none).
class CAppResourceScope {
public:
    CAppResourceScope() : m_previous(AfxGetResourceHandle()) {
        if (HINSTANCE resources = appGetResourceModule()) AfxSetResourceHandle(resources);
    }
    ~CAppResourceScope() { AfxSetResourceHandle(m_previous); }
    CAppResourceScope(const CAppResourceScope&) = delete;
    CAppResourceScope& operator=(const CAppResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};
