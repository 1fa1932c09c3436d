// Implementations of the SDK's interfaces that record what they are asked, for tests. They count
// references but never delete themselves: their owner does.
#pragma once

#include "sketchup/sketchup.h"

#include <utility>
#include <vector>

namespace atlast {
namespace sketchup {

// A reference count that starts at 1 (the owner's) and counts its changes.
struct SKP_API RecordedReferences {
    long count = 1;
    int addRefs = 0;
    int releases = 0;
    long Add();
    long Release();
};

// An implementation of an interface that counts its references.
template <class Interface>
class RecordingObject : public Interface {
public:
    long AddRef() override { return references.Add(); }
    long Release() override { return references.Release(); }

    RecordedReferences references;
};

class SKP_API RecordingOptionsProvider : public RecordingObject<ISketchUpOptionsProvider> {
public:
    long SetOptionValue(OptionKey key, const Variant& value) override;

    std::vector<std::pair<OptionKey, Variant>> options; // in the order they were set
};

// A model or page that keeps the camera it was last given.
template <class Interface>
class RecordingCameraHolder : public RecordingObject<Interface> {
public:
    long SetCamera(const CCameraDefinition& camera) override {
        ++cameraCalls;
        lastCamera = camera;
        return 0;
    }

    int cameraCalls = 0;
    CCameraDefinition lastCamera;
};

class SKP_API RecordingModel : public RecordingCameraHolder<ISketchUpModel> {};
class SKP_API RecordingPage : public RecordingCameraHolder<ISketchUpPage> {};

} // namespace sketchup
} // namespace atlast
