// The palette module's application object: it connects the palette to the running host (kinds,
// properties and templates registered, the manager listening) and answers the palette protocol.
#pragma once

#include "nobjmanager.h"

#include <afxdisp.h>
#include <uictrls.h>

#include <memory>

class CModelDeskApp : public CWinApp {
public:
    CModelDeskApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The manager, made on first need when `create` is set.
    CNamedObjectsManager* GetManager(BOOL create);
    // Notification 7, an exit with no open drawing, or the last close after an exit request.
    void DisconnectFromHost();

private:
    void ConnectToHost();

    CPropertiesInfo m_properties;
    CNamedObjectsArray m_templates{1};
    std::unique_ptr<CNamedObjectsManager> m_manager;
    CNamedObjectsArray m_appCollection{1};
    BOOL m_connected = FALSE;
};
