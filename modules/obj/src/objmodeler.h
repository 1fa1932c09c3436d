// The host's 3D modeller as the OBJ import and export use it: asked for once, when first needed, and
// what it hands out held until it is given back.
#pragma once

#include <coredb.h>
#include <modeler3d.h>

#include <vector>

class CModelerOnDemand {
public:
    explicit CModelerOnDemand(AppStruct* app) : m_app(app) {}
    // The application's modeller, or null when the host has none.
    IHost3DModeler* Get() {
        if (!m_asked) {
            m_modeler = AppGet3DModeler(m_app);
            m_asked = true;
        }
        return m_modeler;
    }

private:
    AppStruct* m_app;
    IHost3DModeler* m_modeler = nullptr;
    bool m_asked = false;
};

// Objects of the modeller, given back when the holder goes.
template <class T>
class CModelerObjects {
public:
    explicit CModelerObjects(IHost3DModeler* modeler) : m_modeler(modeler) {}
    ~CModelerObjects() {
        for (T* o : m_objects)
            m_modeler->Release(o);
    }
    CModelerObjects(const CModelerObjects&) = delete;
    CModelerObjects& operator=(const CModelerObjects&) = delete;

    // Holds `object` (null is passed through) and answers it.
    T* Add(T* object) {
        if (object) m_objects.push_back(object);
        return object;
    }

private:
    IHost3DModeler* m_modeler;
    std::vector<T*> m_objects;
};
