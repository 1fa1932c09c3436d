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

class SKP_API RecordingOptionsProvider : public ISketchUpOptionsProvider {
public:
    long AddRef() override;
    long Release() override;
    long SetOptionValue(OptionKey key, const Variant& value) override;

    RecordedReferences references;
    std::vector<std::pair<OptionKey, Variant>> options; // in the order they were set
};

class SKP_API RecordingModel : public ISketchUpModel {
public:
    long AddRef() override;
    long Release() override;
    long SetCamera(const CCameraDefinition& camera) override;

    RecordedReferences references;
    int cameraCalls = 0;
    CCameraDefinition lastCamera;
};

class SKP_API RecordingPage : public ISketchUpPage {
public:
    long AddRef() override;
    long Release() override;
    long SetCamera(const CCameraDefinition& camera) override;

    RecordedReferences references;
    int cameraCalls = 0;
    CCameraDefinition lastCamera;
};

} // namespace sketchup
} // namespace atlast
