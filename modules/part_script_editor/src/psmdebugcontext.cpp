// The palette's geometry context: the error lines of a run by file.
#include "psmdebugcontext.h"

// Files each reported error line under the name on top of the entered-file stack; enter_file
// pushes a null name as an empty one, so a matching leave_file still pops its own entry.
CKVPSMDebugContext::CKVPSMDebugContext(DrawingStruct* drawing, PsmErrorMap* errors, PsmFileStack* files)
    : CKVPSMGeomContext(drawing), m_errors(errors), m_files(files) {}

CKVPSMDebugContext::~CKVPSMDebugContext() = default;

void CKVPSMDebugContext::error_line(const RValue&, int line) {
    if (!m_errors || !m_files || m_files->empty() || m_files->back().empty()) return;
    (*m_errors)[m_files->back()].push_back(line);
}

void CKVPSMDebugContext::leave_file() {
    if (m_files && !m_files->empty()) m_files->pop_back();
}

void CKVPSMDebugContext::enter_file(const char* name) {
    if (m_files) m_files->push_back(name ? name : "");
}
