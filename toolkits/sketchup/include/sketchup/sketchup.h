// The SketchUp SDK as the host's SKP converter hands its objects to SkpCamera: reference-counted
// interfaces held by smart pointers, an option variant and a camera definition.
//
// The virtual operations keep the SDK's order: IRefCountObject's destructor, AddRef and Release come
// first in every interface; an options provider's option setter is its tenth operation, a model's
// camera setter its fifteenth and a page's its thirteenth. The operations in between are not used
// here and stand as reserved slots.
#pragma once

#include <cstdint>

#define SKP_API __attribute__((visibility("default")))

namespace atlast {
namespace utils {

class SKP_API IRefCountObject {
public:
    virtual ~IRefCountObject();
    // Answer the reference count after the change.
    virtual long AddRef() = 0;
    virtual long Release() = 0;
};

// Holds one reference to an object: its table pointer, then the interface pointer.
template <class T>
class SmartPtr {
public:
    SmartPtr() = default;
    explicit SmartPtr(T* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_object) {}
    SmartPtr& operator=(const SmartPtr& other) {
        if (this != &other) Reset(other.m_object);
        return *this;
    }
    virtual ~SmartPtr() { Reset(); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Holds another object (null: none), releasing the one held.
    void Reset(T* object = nullptr) {
        if (object) object->AddRef();
        if (m_object) m_object->Release();
        m_object = object;
    }

private:
    T* m_object = nullptr;
};

} // namespace utils

namespace sketchup {

// An option value; kind 4 holds a long.
class SKP_API Variant {
public:
    enum Kind { kEmpty = 0, kLong = 4 };
    Variant() = default;
    explicit Variant(long value) : m_kind(kLong), m_long(value) {}
    int GetKind() const { return m_kind; }
    long GetLong() const { return m_long; }

private:
    int m_kind = kEmpty;
    long m_long = 0;
};

// An option's key, handed on as the caller gives it.
typedef int32_t OptionKey;

// A camera: eye point, view direction, up direction, perspective or parallel projection, with the
// field of view of a perspective camera and the height of a parallel one.
class SKP_API CCameraDefinition {
public:
    CCameraDefinition();

    void SetEye(const double point[3]);
    void SetDirection(const double vector[3]);
    void SetUp(const double vector[3]);
    void SetPerspective(bool perspective) { m_perspective = perspective; }
    void SetFieldOfView(double degrees) { m_fieldOfView = degrees; }
    void SetHeight(double height) { m_height = height; }

    const double* GetEye() const { return m_eye; }
    const double* GetDirection() const { return m_direction; }
    const double* GetUp() const { return m_up; }
    bool GetPerspective() const { return m_perspective; }
    double GetFieldOfView() const { return m_fieldOfView; }
    double GetHeight() const { return m_height; }

private:
    double m_eye[3];
    double m_direction[3];
    double m_up[3];
    bool m_perspective;
    double m_fieldOfView;
    double m_height;
};

class SKP_API ISketchUpOptionsProvider : public utils::IRefCountObject {
public:
    ~ISketchUpOptionsProvider() override;
    virtual long Reserved4();
    virtual long Reserved5();
    virtual long Reserved6();
    virtual long Reserved7();
    virtual long Reserved8();
    virtual long Reserved9();
    // Sets one option; answers 0 on success.
    virtual long SetOptionValue(OptionKey key, const Variant& value) = 0;
};

class SKP_API ISketchUpModel : public utils::IRefCountObject {
public:
    ~ISketchUpModel() override;
    virtual long Reserved4();
    virtual long Reserved5();
    virtual long Reserved6();
    virtual long Reserved7();
    virtual long Reserved8();
    virtual long Reserved9();
    virtual long Reserved10();
    virtual long Reserved11();
    virtual long Reserved12();
    virtual long Reserved13();
    virtual long Reserved14();
    // The model's camera; answers 0 on success.
    virtual long SetCamera(const CCameraDefinition& camera) = 0;
};

class SKP_API ISketchUpPage : public utils::IRefCountObject {
public:
    ~ISketchUpPage() override;
    virtual long Reserved4();
    virtual long Reserved5();
    virtual long Reserved6();
    virtual long Reserved7();
    virtual long Reserved8();
    virtual long Reserved9();
    virtual long Reserved10();
    virtual long Reserved11();
    virtual long Reserved12();
    // The page's (scene's) camera; answers 0 on success.
    virtual long SetCamera(const CCameraDefinition& camera) = 0;
};

} // namespace sketchup
} // namespace atlast
