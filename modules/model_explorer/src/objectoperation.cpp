// The running operations of named objects and the removals waiting for them to return.
#include "objectoperation.h"

#include <unordered_map>

namespace {

// Holds back the removal of a named object while its own operations run. Each scope raises the
// object's depth and its end lowers it; a removal asked for meanwhile only sets a flag, which the
// last scope to end carries out through the owning array. An object has an entry here only while
// it has a scope.
struct Running {
    int depth = 0;
    bool removeAfter = false;
};

std::unordered_map<const CNamedObject*, Running>& RunningOperations() {
    static std::unordered_map<const CNamedObject*, Running> running;
    return running;
}

} // namespace

CObjectOperation::CObjectOperation(CNamedObject* object) : m_object(object) {
    if (m_object) ++RunningOperations()[m_object].depth;
}

CObjectOperation::~CObjectOperation() {
    if (!m_object) return;
    auto& running = RunningOperations();
    auto it = running.find(m_object);
    if (it == running.end() || --it->second.depth > 0) return;
    // The flag is copied out and the entry erased first, so the object no longer counts as running
    // during its removal.
    const bool remove = it->second.removeAfter;
    running.erase(it);
    if (remove)
        if (CNamedObjectsArray* owner = m_object->GetOwner()) owner->Remove(m_object);
}

BOOL CObjectOperation::IsRunning(const CNamedObject* object) {
    return RunningOperations().count(object) != 0;
}

BOOL CObjectOperation::Remove(CNamedObject* object) {
    CNamedObjectsArray* owner = object ? object->GetOwner() : nullptr;
    if (!owner) return FALSE;
    auto it = RunningOperations().find(object);
    if (it == RunningOperations().end()) return owner->Remove(object);
    it->second.removeAfter = true;
    return TRUE;
}
