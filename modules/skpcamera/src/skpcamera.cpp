// SkpCamera: sets one option of an options provider, or the camera of a model or of a page, on the
// SketchUp objects the host's SKP converter holds. Each function takes the caller's smart pointer,
// holds its own reference while it works and answers 1 when the call was made, 0 when the holder
// holds nothing or holds an object of another kind.
#include <sketchup/sketchup.h>

#include <wintypes.h>

using atlast::sketchup::CCameraDefinition;
using atlast::sketchup::ISketchUpModel;
using atlast::sketchup::ISketchUpOptionsProvider;
using atlast::sketchup::ISketchUpPage;
using atlast::utils::IRefCountObject;

typedef atlast::utils::SmartPtr<IRefCountObject> Holder;

namespace {

// How far a parallel camera's eye moves back along its direction.
constexpr double kParallelDistance = 10000.0;

// Calls `call` with the held object as a `Target`, holding a reference meanwhile; 0 when there is no
// object or it is no `Target`.
template <class Target, class Call>
unsigned char WithObject(const Holder* holder, Call call) {
    IRefCountObject* object = holder ? holder->Get() : nullptr;
    if (!object) return 0;
    object->AddRef();
    auto* target = dynamic_cast<Target*>(object);
    if (target) call(*target);
    object->Release();
    return target ? 1 : 0;
}

CCameraDefinition Camera(const double* eye, const double* direction, const double* up,
                         unsigned char perspective, double fieldOfView, double height) {
    CCameraDefinition camera;
    if (perspective) {
        camera.SetEye(eye);
        camera.SetPerspective(true);
        camera.SetFieldOfView(fieldOfView);
    } else {
        const double back[3] = {eye[0] - kParallelDistance * direction[0],
                                eye[1] - kParallelDistance * direction[1],
                                eye[2] - kParallelDistance * direction[2]};
        camera.SetEye(back);
        camera.SetPerspective(false);
        camera.SetHeight(height);
    }
    camera.SetDirection(direction);
    camera.SetUp(up);
    return camera;
}

} // namespace

GX_EXPORT unsigned char ProviderSetOptionLong(const Holder* holder, atlast::sketchup::OptionKey key,
                                              int32_t value) {
    return WithObject<ISketchUpOptionsProvider>(holder, [&](ISketchUpOptionsProvider& provider) {
        const atlast::sketchup::Variant option(static_cast<long>(value));
        provider.SetOptionValue(key, option);
    });
}

GX_EXPORT unsigned char ModelSetupCamera(const Holder* holder, const double* eye, const double* direction,
                                         const double* up, unsigned char perspective, double fieldOfView,
                                         double height) {
    return WithObject<ISketchUpModel>(holder, [&](ISketchUpModel& model) {
        model.SetCamera(Camera(eye, direction, up, perspective, fieldOfView, height));
    });
}

GX_EXPORT unsigned char PageSetupCamera(const Holder* holder, const double* eye, const double* direction,
                                        const double* up, unsigned char perspective, double fieldOfView,
                                        double height) {
    return WithObject<ISketchUpPage>(holder, [&](ISketchUpPage& page) {
        page.SetCamera(Camera(eye, direction, up, perspective, fieldOfView, height));
    });
}
