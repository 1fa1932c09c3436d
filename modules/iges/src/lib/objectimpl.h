// The implementation side of the public-over-implementation pattern: an implementation owns its
// public object and deletes it; the public object only forwards.
#pragma once

#include "igeslib/igesobject.h"

namespace IgesLib {

class CIgesObjectImpl {
public:
    CIgesObjectImpl() = default;
    CIgesObjectImpl(const CIgesObjectImpl&) = delete;
    CIgesObjectImpl& operator=(const CIgesObjectImpl&) = delete;
    virtual ~CIgesObjectImpl();

    CIgesObject* GetPublic() const { return m_pPublic; }

protected:
    // Takes ownership of a public object made for this implementation.
    void SetPublic(CIgesObject* pub) { m_pPublic = pub; }

private:
    friend class CIgesObject;
    CIgesObject* m_pPublic = nullptr;
};

// How the public classes reach their implementation.
struct ImplAccess {
    template <class Impl>
    static Impl* Of(const CIgesObject* pub) {
        return pub ? static_cast<Impl*>(pub->m_pImpl) : nullptr;
    }
};

} // namespace IgesLib
