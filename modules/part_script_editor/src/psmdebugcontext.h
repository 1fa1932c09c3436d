// CKVPSMDebugContext: the geometry context of the palette's runs. It builds parts as the host's context
// does and collects the lines the run reports, by the script file they are in.
#pragma once

#include "partscripteditordlg.h"

#include <exprcalc.h>

class CKVPSMDebugContext : public CKVPSMGeomContext {
public:
    // The error map and file stack belong to the palette and outlive the context.
    CKVPSMDebugContext(DrawingStruct* drawing, PsmErrorMap* errors, PsmFileStack* files);
    ~CKVPSMDebugContext() override;

    // Appends the line to the innermost file's entry; nothing while no named file was entered.
    void error_line(const RValue& message, int line) override;
    void leave_file() override;
    void enter_file(const char* name) override;

private:
    PsmErrorMap* m_errors;
    PsmFileStack* m_files;
};
