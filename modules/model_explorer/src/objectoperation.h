// A named object's own operation can make the host notify the palette, which may then take that very
// object out of its collection while the operation still runs. The operation holds a scope; a removal
// asked for meanwhile waits until the object's last scope ends.
#pragma once

#include <uictrls.h>

class CObjectOperation {
public:
    explicit CObjectOperation(CNamedObject* object);
    ~CObjectOperation();
    CObjectOperation(const CObjectOperation&) = delete;
    CObjectOperation& operator=(const CObjectOperation&) = delete;

    // Whether an operation of the object is running.
    static BOOL IsRunning(const CNamedObject* object);
    // Takes the object out of its collection (deleting it as the collection does): at once when no
    // operation of it runs, else when the last one returns. FALSE when it has no collection.
    static BOOL Remove(CNamedObject* object);

private:
    CNamedObject* m_object;
};
