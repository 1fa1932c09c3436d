// The host's registered part-script operations: names compared without case.
#include "exprlib_operations.h"

#include "hostapp.h"

#include <strings.h>

#include <string>
#include <vector>

namespace {
// Holds one process-wide list of operation names, created at first use. Registration leaves out
// empty names and those already present in whatever case, and the script reader's lookup scans the
// list for a match of equal length.
std::vector<std::string>& Operations() {
    static std::vector<std::string> operations;
    return operations;
}
} // namespace

void HostRegisterScriptOperation(const std::string& name) {
    if (!name.empty() && !ExprIsHostOperation(name))
        Operations().push_back(name);
}

void HostClearScriptOperations() { Operations().clear(); }

bool ExprIsHostOperation(std::string_view name) {
    for (const std::string& operation : Operations())
        if (operation.size() == name.size() && strncasecmp(operation.data(), name.data(), name.size()) == 0)
            return true;
    return false;
}
