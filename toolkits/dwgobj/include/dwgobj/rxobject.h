// Run-time objects and classes: OdRxObject (counted references, class queries, protocol
// extensions), the smart pointers, the class descriptors and the class dictionary.
#pragma once

#include "dwgobj/alloc.h"
#include "dwgobj/odstring.h"

#include <cstddef>
#include <type_traits>

class OdRxClass;
class OdRxObject;
template <class T>
class OdSmartPtr;
using OdRxObjectPtr = OdSmartPtr<OdRxObject>;
using OdRxClassPtr = OdSmartPtr<OdRxClass>;

// Whether a smart pointer given an object takes over a reference the caller holds (attach) or adds
// one.
enum OdRxObjMod { kOdRxObjAttach };

namespace OdRx {
enum Ordering { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };
}

// Declares the class members of a registered class (the same for the framework's classes and the
// modules'): its descriptor g_pDesc, desc(), isA(), queryX(), cast(), pseudoConstructor(),
// createObject(), rxInit() and rxUninit().
#define DWGOBJ_DECLARE_MEMBERS(ClassName)                                          \
public:                                                                            \
    static OdRxClass* g_pDesc;                                                     \
    static OdRxClass* desc();                                                      \
    OdRxClass* isA() const override;                                               \
    OdRxObject* queryX(const OdRxClass* protocolClass) const override;             \
    static OdSmartPtr<ClassName> cast(const OdRxObject* object);                   \
    static OdRxObjectPtr pseudoConstructor();                                      \
    static OdSmartPtr<ClassName> createObject();                                   \
    static void rxInit();                                                          \
    static void rxUninit();

// The creator function a descriptor calls.
typedef OdRxObjectPtr (*OdPseudoConstructorType)();

class DWGOBJ_API OdRxObject {
public:
    OdRxObject() = default;
    OdRxObject(const OdRxObject&) : m_nRefCounter(1) {}
    OdRxObject& operator=(const OdRxObject&) { return *this; }

    // Slots in this order: deleting destructor, queryX, x, isA, addRef, release, numRefs, clone,
    // copyFrom, comparedTo, isEqualTo.
    virtual ~OdRxObject();
    // This object (with a reference added) when it is of the class, else null. A null class: null.
    virtual OdRxObject* queryX(const OdRxClass* protocolClass) const;
    // queryX, else the protocol extension for the class found on this object's class or its parents
    // (a reference added); null when neither has one.
    virtual OdRxObject* x(const OdRxClass* protocolClass) const;
    virtual OdRxClass* isA() const;
    virtual void addRef();
    // Deletes the object with its last reference.
    virtual void release();
    virtual long numRefs() const;
    // A new object of this object's class with this object's data (copyFrom).
    virtual OdRxObjectPtr clone() const;
    // This object's data from another: OdError(eNotApplicable) unless a class offers it.
    virtual void copyFrom(const OdRxObject* other);
    virtual OdRx::Ordering comparedTo(const OdRxObject* other) const;
    virtual bool isEqualTo(const OdRxObject* other) const;

    static OdRxClass* g_pDesc;
    static OdRxClass* desc();
    static OdRxObjectPtr cast(const OdRxObject* object);
    static void rxInit();
    static void rxUninit();

    // Whether the object's class is the class or derives from it.
    bool isKindOf(const OdRxClass* aClass) const;

    DWGOBJ_HEAP_OPERATORS()

protected:
    long m_nRefCounter = 1;  // a new object starts with the reference of whoever made it
};

// A counted reference to a T. Given an object of another type it asks the object for T (queryX of
// T's descriptor) and throws OdError_NotThatKindOfClass when the object is no T; given null it is
// empty.
template <class T>
class OdSmartPtr {
public:
    OdSmartPtr() = default;
    OdSmartPtr(std::nullptr_t) {}
    OdSmartPtr(const T* object) : m_p(const_cast<T*>(object)) {
        if (m_p) m_p->addRef();
    }
    OdSmartPtr(const T* object, OdRxObjMod) : m_p(const_cast<T*>(object)) {}
    OdSmartPtr(const OdSmartPtr& other) : OdSmartPtr(other.m_p) {}
    OdSmartPtr(OdSmartPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    OdSmartPtr(const OdSmartPtr<U>& other) {
        assignChecked(other.get());
    }
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_base_of_v<OdRxObject, U>>>
    OdSmartPtr(const U* object) {
        assignChecked(object);
    }
    ~OdSmartPtr() { release(); }

    OdSmartPtr& operator=(const OdSmartPtr& other) {
        if (other.m_p) other.m_p->addRef();
        release();
        m_p = other.m_p;
        return *this;
    }
    OdSmartPtr& operator=(OdSmartPtr&& other) noexcept {
        if (this != &other) {
            release();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    OdSmartPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    OdSmartPtr& operator=(const OdSmartPtr<U>& other) {
        OdSmartPtr checked(other);
        return *this = std::move(checked);
    }
    // Takes over the caller's reference (no reference added).
    void attach(T* object) {
        release();
        m_p = object;
    }
    // Gives up the reference without releasing it.
    T* detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void release() {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->release();
        }
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    bool isNull() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const OdSmartPtr& other) const { return m_p == other.m_p; }
    bool operator!=(const OdSmartPtr& other) const { return m_p != other.m_p; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_p != nullptr; }

private:
    void assignChecked(const OdRxObject* object);
    T* m_p = nullptr;
};

// ---- descriptors ------------------------------------------------------------------------------

class DWGOBJ_API OdRxClass : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdRxClass)
public:
    ~OdRxClass() override;
    const OdString& name() const { return m_name; }
    const OdString& dxfName() const { return m_dxfName; }
    const OdString& appName() const { return m_appName; }
    OdRxClass* myParent() const { return m_parent; }
    OdPseudoConstructorType constructor() const { return m_constructor; }
    int dwgVersion() const { return m_dwgVersion; }
    int maintenanceVersion() const { return m_maintVersion; }
    OdUInt32 proxyFlags() const { return m_proxyFlags; }
    // Whether the framework made the class at its start (else a module registered it).
    bool isBuiltIn() const { return m_builtIn; }

    // A new object through the creator; OdError(eNotApplicable) for a class without one.
    OdRxObjectPtr create() const;
    bool isDerivedFrom(const OdRxClass* other) const;

    // Protocol extensions: objects attached to this class for a protocol class. addX answers the
    // extension it replaces (or null); delX removes the extension and answers it; getX looks on this
    // class, then on its parents.
    OdRxObjectPtr addX(const OdRxClass* protocolClass, OdRxObject* extension);
    OdRxObjectPtr delX(const OdRxClass* protocolClass);
    OdRxObjectPtr getX(const OdRxClass* protocolClass) const;
    // This class's own extension for the protocol class (no reference added), or null.
    OdRxObject* ownX(const OdRxClass* protocolClass) const;

private:
    friend class OdRxClassRegistry;
    OdRxClass() = default;
    struct Extension {
        const OdRxClass* protocolClass;
        OdRxObject* object;  // a reference held
    };
    OdString m_name, m_dxfName, m_appName;
    OdRxClass* m_parent = nullptr;
    OdPseudoConstructorType m_constructor = nullptr;
    int m_dwgVersion = 0;
    int m_maintVersion = 0;
    OdUInt32 m_proxyFlags = 0;
    bool m_builtIn = false;
    Extension* m_extensions = nullptr;  // from the allocator
    OdUInt32 m_extensionCount = 0;
};

// Makes a descriptor and registers it in the class dictionary under its name (and its DXF name,
// when it has one). OdError(eAlreadyRegistered) when a class of the name is registered;
// OdError(eNotInitialized) before odInitialize.
DWGOBJ_API OdRxClass* newOdRxClass(const OdString& name, OdRxClass* parent, OdPseudoConstructorType constructor,
                                   int dwgVersion, int maintVersion, OdUInt32 proxyFlags, const OdString& dxfName,
                                   const OdString& appName);
// Unregisters the descriptor, drops its protocol extensions and frees it.
DWGOBJ_API void deleteOdRxClass(OdRxClass* aClass);

// The class dictionary: the registered classes by name, and in the order they were registered.
class DWGOBJ_API OdRxDictionary : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdRxDictionary)
public:
    ~OdRxDictionary() override;
    OdRxObjectPtr getAt(const OdString& key) const;
    bool has(const OdString& key) const;
    OdUInt32 numEntries() const;
    // The entry at the position (registration order), or null.
    OdRxObjectPtr getAt(OdUInt32 index) const;

private:
    friend class OdRxClassRegistry;
    OdRxDictionary() = default;
};
using OdRxDictionaryPtr = OdSmartPtr<OdRxDictionary>;

// The class dictionary (null before odInitialize).
DWGOBJ_API OdRxDictionaryPtr odrxClassDictionary();
// The registered class of the DXF name (case-insensitive), or null.
DWGOBJ_API OdRxClass* odrxClassByDxfName(const OdString& dxfName);
// A new object of the registered class of that name; null when none is registered.
DWGOBJ_API OdRxObjectPtr odrxCreateObject(const OdString& className);

template <class T>
void OdSmartPtr<T>::assignChecked(const OdRxObject* object) {
    release();
    if (!object) return;
    OdRxObject* asked = object->queryX(T::desc());
    if (!asked) throw OdError_NotThatKindOfClass(object->isA(), T::desc());
    m_p = static_cast<T*>(asked);
}

// The class members of a registered class T with parent P (see DWGOBJ_DECLARE_MEMBERS), with the
// values its descriptor is made with. rxInit throws OdError(eAlreadyRegistered) when T is registered
// already; rxUninit OdError(eNotRegistered) when it is not; createObject OdError(eNotRegistered)
// before rxInit. desc() and isA() answer the descriptor as it stands (null while unregistered).
// queryX answers the object itself for T's descriptor, else the protocol extension registered on
// T's descriptor for the class, else P's queryX.
#define DWGOBJ_DEFINE_MEMBERS(ClassName, ParentName, DwgVersion, MaintVersion, ProxyFlags, DxfName, AppName)  \
    DWGOBJ_DEFINE_RX_MEMBERS(ClassName, ParentName)                                                          \
    OdRxObjectPtr ClassName::pseudoConstructor() { return OdRxObjectPtr(new ClassName(), kOdRxObjAttach); } \
    DWGOBJ_DEFINE_RX_INIT(ClassName, ParentName, &ClassName::pseudoConstructor, DwgVersion, MaintVersion,     \
                          ProxyFlags, DxfName, AppName)

// The same for a class that makes no objects of its own (an abstract class): its descriptor has no
// creator, and its pseudoConstructor answers null.
#define DWGOBJ_DEFINE_ABSTRACT_MEMBERS(ClassName, ParentName)                                                \
    DWGOBJ_DEFINE_RX_MEMBERS(ClassName, ParentName)                                                          \
    OdRxObjectPtr ClassName::pseudoConstructor() { return OdRxObjectPtr(); }                                 \
    DWGOBJ_DEFINE_RX_INIT(ClassName, ParentName, nullptr, 0, 0, 0, u"", u"")

#define DWGOBJ_DEFINE_RX_MEMBERS(ClassName, ParentName)                                                      \
    OdRxClass* ClassName::g_pDesc = nullptr;                                                                \
    OdRxClass* ClassName::desc() { return g_pDesc; }                                                         \
    OdRxClass* ClassName::isA() const { return g_pDesc; }                                                    \
    OdRxObject* ClassName::queryX(const OdRxClass* protocolClass) const {                                   \
        if (protocolClass == g_pDesc) {                                                                      \
            const_cast<ClassName*>(this)->addRef();                                                          \
            return const_cast<ClassName*>(this);                                                             \
        }                                                                                                    \
        if (g_pDesc)                                                                                         \
            if (OdRxObject* extension = g_pDesc->ownX(protocolClass)) {                                      \
                extension->addRef();                                                                         \
                return extension;                                                                            \
            }                                                                                                \
        return ParentName::queryX(protocolClass);                                                            \
    }                                                                                                        \
    OdSmartPtr<ClassName> ClassName::cast(const OdRxObject* object) {                                        \
        if (!object) return OdSmartPtr<ClassName>();                                                         \
        return OdSmartPtr<ClassName>(static_cast<ClassName*>(object->queryX(g_pDesc)), kOdRxObjAttach);      \
    }                                                                                                        \
    OdSmartPtr<ClassName> ClassName::createObject() {                                                        \
        if (!desc()) throw OdError(eNotRegistered);                                                          \
        OdRxObjectPtr made = desc()->create();                                                               \
        OdRxObject* asked = made->queryX(desc());                                                            \
        if (!asked) throw OdError_NotThatKindOfClass(made->isA(), desc());                                   \
        return OdSmartPtr<ClassName>(static_cast<ClassName*>(asked), kOdRxObjAttach);                        \
    }                                                                                                        \
    void ClassName::rxUninit() {                                                                             \
        if (!g_pDesc) throw OdError(eNotRegistered);                                                         \
        ::deleteOdRxClass(g_pDesc);                                                                          \
        g_pDesc = nullptr;                                                                                   \
    }

#define DWGOBJ_DEFINE_RX_INIT(ClassName, ParentName, Creator, DwgVersion, MaintVersion, ProxyFlags, DxfName,    \
                              AppName)                                                                       \
    void ClassName::rxInit() {                                                                               \
        if (g_pDesc) throw OdError(eAlreadyRegistered);                                                      \
        g_pDesc = ::newOdRxClass(OdString(u"" #ClassName), ParentName::desc(), Creator, DwgVersion,            \
                                 MaintVersion, ProxyFlags, OdString(DxfName), OdString(AppName));            \
    }
