// Run-time objects, class descriptors, protocol extensions and the class dictionary.
#include "dwgobj/rxobject.h"

#include "framework.h"

#include <string>
#include <unordered_map>
#include <vector>

// ---- OdRxObject ---------------------------------------------------------------------------------

OdRxClass* OdRxObject::g_pDesc = nullptr;

OdRxObject::~OdRxObject() = default;

// Null before rxInit and after rxUninit.
OdRxClass* OdRxObject::desc() {
    return g_pDesc;
}

OdRxClass* OdRxObject::isA() const {
    return g_pDesc;
}

// Answers for this class and the extensions attached directly to it. The caller owns a reference
// to the result, hence the addRef on each path. The const_cast is needed because counting changes
// the object.
OdRxObject* OdRxObject::queryX(const OdRxClass* protocolClass) const {
    if (!protocolClass) return nullptr;
    if (protocolClass == g_pDesc) {
        const_cast<OdRxObject*>(this)->addRef();
        return const_cast<OdRxObject*>(this);
    }
    if (g_pDesc)
        if (OdRxObject* extension = g_pDesc->ownX(protocolClass)) {
            extension->addRef();
            return extension;
        }
    return nullptr;
}

// After queryX, walks from the object's real class up to the root, so an extension on the nearest
// class wins. Either way the result carries a reference that the caller must release.
OdRxObject* OdRxObject::x(const OdRxClass* protocolClass) const {
    if (OdRxObject* asked = queryX(protocolClass)) return asked;
    for (const OdRxClass* c = isA(); c; c = c->myParent())
        if (OdRxObject* extension = c->ownX(protocolClass)) {
            extension->addRef();
            return extension;
        }
    return nullptr;
}

void OdRxObject::addRef() {
    ++m_nRefCounter;
}

// The object deletes itself at zero, so it must come from new and must not be touched after the
// last release.
void OdRxObject::release() {
    if (--m_nRefCounter == 0) delete this;
}

long OdRxObject::numRefs() const {
    return m_nRefCounter;
}

// Works only for a class that has a constructor and overrides copyFrom; otherwise eNotApplicable
// is thrown, and the smart pointer drops a copy already made.
OdRxObjectPtr OdRxObject::clone() const {
    const OdRxClass* c = isA();
    if (!c) throw OdError(eNotApplicable);
    OdRxObjectPtr copy = c->create();
    copy->copyFrom(this);
    return copy;
}

void OdRxObject::copyFrom(const OdRxObject*) {
    throw OdError(eNotApplicable);
}

// The base knows only identity: two different objects have no order, whatever they hold.
OdRx::Ordering OdRxObject::comparedTo(const OdRxObject* other) const {
    return other == this ? OdRx::kEqual : OdRx::kNotOrderable;
}

bool OdRxObject::isEqualTo(const OdRxObject* other) const {
    return other == this;
}

// No type test is needed, since everything passed in already is an OdRxObject.
OdRxObjectPtr OdRxObject::cast(const OdRxObject* object) {
    return OdRxObjectPtr(object);
}

// Registers the root of the class tree, with no parent and no constructor, so it cannot be created
// by name. A second call throws unless rxUninit came in between.
void OdRxObject::rxInit() {
    if (g_pDesc) throw OdError(eAlreadyRegistered);
    g_pDesc = newOdRxClass(OdString(u"OdRxObject"), nullptr, nullptr, 0, 0, 0, OdString(), OdString());
}

void OdRxObject::rxUninit() {
    if (!g_pDesc) throw OdError(eNotRegistered);
    deleteOdRxClass(g_pDesc);
    g_pDesc = nullptr;
}

// An object's own class counts as a match. A null class gives false, because the walk stops before
// null is compared.
bool OdRxObject::isKindOf(const OdRxClass* aClass) const {
    for (const OdRxClass* c = isA(); c; c = c->myParent())
        if (c == aClass) return true;
    return false;
}

// ---- the registry ---------------------------------------------------------------------------------

class OdRxClassRegistry {
public:
    // The registry is never deleted, so it can still be used while static objects are being
    // destroyed at exit.
    static OdRxClassRegistry& get() {
        static OdRxClassRegistry* registry = new OdRxClassRegistry;
        return *registry;
    }

    // Raises a to z only, which makes DXF lookups ignore ASCII case: "Line" and "LINE" share a
    // key.
    static std::string DxfKey(const OdString& dxfName) {
        std::string key = dxfName.toAnsi();
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return key;
    }

    // All checks come before the allocation, so a refused class leaves no trace. The framework
    // must be running or starting, and the name must be non-empty and new. The registry keeps the
    // descriptor until remove.
    OdRxClass* make(const OdString& name, OdRxClass* parent, OdPseudoConstructorType constructor, int dwgVersion,
                    int maintVersion, OdUInt32 proxyFlags, const OdString& dxfName, const OdString& appName) {
        if (!dwgobj::FrameworkRunning()) throw OdError(eNotInitialized);
        const std::u16string key{std::u16string_view(name)};
        if (key.empty()) throw OdError(eInvalidInput);
        if (byName.count(key)) throw OdError(eAlreadyRegistered);
        auto* c = new OdRxClass();
        c->m_name = name;
        c->m_parent = parent;
        c->m_constructor = constructor;
        c->m_dwgVersion = dwgVersion;
        c->m_maintVersion = maintVersion;
        c->m_proxyFlags = proxyFlags;
        c->m_dxfName = dxfName;
        c->m_appName = appName;
        // True only for classes registered while odInitialize works through its own table.
        c->m_builtIn = dwgobj::FrameworkStarting();
        byName.emplace(key, c);
        order.push_back(c);
        // emplace does not overwrite, so when two classes share a DXF name, lookups keep finding
        // the first.
        if (!dxfName.isEmpty()) byDxfName.emplace(DxfKey(dxfName), c);
        return c;
    }

    // A null class is ignored. One that is not the class registered under its name throws, before
    // anything has been changed.
    void remove(OdRxClass* c) {
        if (!c) return;
        auto it = byName.find(std::u16string(std::u16string_view(c->name())));
        if (it == byName.end() || it->second != c) throw OdError(eNotRegistered);
        byName.erase(it);
        if (!c->dxfName().isEmpty()) {
            auto d = byDxfName.find(DxfKey(c->dxfName()));
            // The entry may belong to another class that took the same DXF name first, and must
            // then stay.
            if (d != byDxfName.end() && d->second == c) byDxfName.erase(d);
        }
        // Later classes move down one place, so an index into the dictionary does not hold across
        // a removal.
        std::erase(order, c);
        c->release();
    }

    static void makeDictionary() {
        OdRxClassRegistry& r = get();
        if (!r.dictionary) r.dictionary = new OdRxDictionary();
    }

    // Keyed by the exact class name, so case matters here.
    std::unordered_map<std::u16string, OdRxClass*> byName;
    std::unordered_map<std::string, OdRxClass*> byDxfName;
    // Registration order, which gives the dictionary its indexes.
    std::vector<OdRxClass*> order;
    OdRxDictionary* dictionary = nullptr;
};

OdRxClass* newOdRxClass(const OdString& name, OdRxClass* parent, OdPseudoConstructorType constructor, int dwgVersion,
                        int maintVersion, OdUInt32 proxyFlags, const OdString& dxfName, const OdString& appName) {
    return OdRxClassRegistry::get().make(name, parent, constructor, dwgVersion, maintVersion, proxyFlags, dxfName,
                                         appName);
}

void deleteOdRxClass(OdRxClass* aClass) {
    OdRxClassRegistry::get().remove(aClass);
}

// ---- descriptors ------------------------------------------------------------------------------------

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdRxClass, OdRxObject)

OdRxClass::~OdRxClass() {
    // Gives back the references that addX took. The array is raw memory, so freeing it would not
    // do this.
    for (OdUInt32 i = 0; i < m_extensionCount; ++i) m_extensions[i].object->release();
    odrxFree(m_extensions);
}

// A class without a constructor throws here; odrxCreateObject tests for that first and returns
// null instead.
OdRxObjectPtr OdRxClass::create() const {
    if (!m_constructor) throw OdError(eNotApplicable);
    return m_constructor();
}

// A class counts as derived from itself.
bool OdRxClass::isDerivedFrom(const OdRxClass* other) const {
    for (const OdRxClass* c = this; c; c = c->m_parent)
        if (c == other) return true;
    return false;
}

// Looks at this class only, not its parents, and adds no reference: callers that hand the result
// on must add one.
OdRxObject* OdRxClass::ownX(const OdRxClass* protocolClass) const {
    for (OdUInt32 i = 0; i < m_extensionCount; ++i)
        if (m_extensions[i].protocolClass == protocolClass) return m_extensions[i].object;
    return nullptr;
}

// Attaches an extension, or removes the current one when given null. The class holds one reference
// to each extension. If the protocol already had one, it is replaced in place and the old one
// returned; otherwise the result is null.
OdRxObjectPtr OdRxClass::addX(const OdRxClass* protocolClass, OdRxObject* extension) {
    if (!protocolClass) throw OdError(eInvalidInput);
    if (!extension) return delX(protocolClass);
    extension->addRef();
    for (OdUInt32 i = 0; i < m_extensionCount; ++i)
        if (m_extensions[i].protocolClass == protocolClass) {
            OdRxObject* previous = m_extensions[i].object;
            m_extensions[i].object = extension;
            // Attaching hands the class's own reference to the caller, so the count is not raised
            // again.
            return OdRxObjectPtr(previous, kOdRxObjAttach);
        }
    void* grown = odrxRealloc(m_extensions, sizeof(Extension) * (m_extensionCount + 1), sizeof(Extension) * m_extensionCount);
    // m_extensions is still unchanged here, so only the reference taken above has to be undone.
    if (!grown) {
        extension->release();
        throw OdError(eOutOfMemory);
    }
    m_extensions = static_cast<Extension*>(grown);
    m_extensions[m_extensionCount++] = Extension{protocolClass, extension};
    return OdRxObjectPtr();
}

OdRxObjectPtr OdRxClass::delX(const OdRxClass* protocolClass) {
    for (OdUInt32 i = 0; i < m_extensionCount; ++i)
        if (m_extensions[i].protocolClass == protocolClass) {
            OdRxObject* removed = m_extensions[i].object;
            // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves
            // C, B. If the last entry itself is removed, it is copied onto itself and the count
            // drops.
            m_extensions[i] = m_extensions[--m_extensionCount];
            return OdRxObjectPtr(removed, kOdRxObjAttach);
        }
    return OdRxObjectPtr();
}

// The class itself comes first, then its parents, so an extension on a derived class hides the one
// it would inherit.
OdRxObjectPtr OdRxClass::getX(const OdRxClass* protocolClass) const {
    for (const OdRxClass* c = this; c; c = c->m_parent)
        if (OdRxObject* extension = c->ownX(protocolClass)) return OdRxObjectPtr(extension);
    return OdRxObjectPtr();
}

// ---- the class dictionary ----------------------------------------------------------------------------

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdRxDictionary, OdRxObject)

OdRxDictionary::~OdRxDictionary() = default;

// The dictionary stores nothing itself and reads the registry. An unknown name gives a null
// pointer, not an error.
OdRxObjectPtr OdRxDictionary::getAt(const OdString& key) const {
    const auto& byName = OdRxClassRegistry::get().byName;
    auto it = byName.find(std::u16string(std::u16string_view(key)));
    return it == byName.end() ? OdRxObjectPtr() : OdRxObjectPtr(it->second);
}

bool OdRxDictionary::has(const OdString& key) const {
    return OdRxClassRegistry::get().byName.count(std::u16string(std::u16string_view(key))) != 0;
}

OdUInt32 OdRxDictionary::numEntries() const {
    return static_cast<OdUInt32>(OdRxClassRegistry::get().order.size());
}

// Indexes follow registration order, and one past the end gives a null pointer.
OdRxObjectPtr OdRxDictionary::getAt(OdUInt32 index) const {
    const auto& order = OdRxClassRegistry::get().order;
    return index < order.size() ? OdRxObjectPtr(order[index]) : OdRxObjectPtr();
}

OdRxDictionaryPtr odrxClassDictionary() {
    return OdRxDictionaryPtr(OdRxClassRegistry::get().dictionary);
}

// The result is a plain pointer with no reference added; it is null when no class has the name.
OdRxClass* odrxClassByDxfName(const OdString& dxfName) {
    const auto& byDxfName = OdRxClassRegistry::get().byDxfName;
    auto it = byDxfName.find(OdRxClassRegistry::DxfKey(dxfName));
    return it == byDxfName.end() ? nullptr : it->second;
}

// Returns null, without throwing, for an unknown name, for a class without a constructor, and when
// there is no dictionary. The cast holds because the registry stores nothing but OdRxClass
// descriptors.
OdRxObjectPtr odrxCreateObject(const OdString& className) {
    OdRxObjectPtr entry = OdRxClassRegistry::get().dictionary ? odrxClassDictionary()->getAt(className) : OdRxObjectPtr();
    if (entry.isNull()) return OdRxObjectPtr();
    auto* c = static_cast<OdRxClass*>(entry.get());
    return c->constructor() ? c->create() : OdRxObjectPtr();
}

namespace dwgobj {

void MakeClassDictionary() {
    OdRxClassRegistry::makeDictionary();
}

// Releases the dictionary object only; the registry and its maps remain. The null lets the next
// MakeClassDictionary create a new one.
void DropClassDictionary() {
    OdRxClassRegistry& r = OdRxClassRegistry::get();
    if (r.dictionary) r.dictionary->release();
    r.dictionary = nullptr;
}

} // namespace dwgobj
