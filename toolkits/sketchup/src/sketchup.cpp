// The SDK stand-in's out-of-line parts: destructors (which anchor the type information here), the
// reserved slots, the camera definition and the recording implementations.
#include "sketchup/recording.h"

#include <cstring>

namespace atlast {
namespace utils {

// AddRef and Release are pure, so this destructor is the one virtual member with a body that can
// tie the class's table to this source file.
IRefCountObject::~IRefCountObject() = default;

} // namespace utils

namespace sketchup {

namespace {

// Both arguments are plain pointers, so the length is spelled out as three doubles; src must hold
// that many and not overlap dst.
void Copy(double* dst, const double* src) {
    std::memcpy(dst, src, 3 * sizeof(double));
}

} // namespace

// The member arrays have no initializers in the class, so every field is set here. A recording
// model or page shows these values as lastCamera until its first SetCamera; cameraCalls tells the
// two cases apart.
CCameraDefinition::CCameraDefinition()
    : m_eye{0, 0, 0}, m_direction{0, 0, -1}, m_up{0, 1, 0}, m_perspective(true), m_fieldOfView(35.0),
      m_height(1.0) {}

void CCameraDefinition::SetEye(const double point[3]) {
    Copy(m_eye, point);
}
// Stored as given: neither scaled to unit length nor made perpendicular to the up vector.
void CCameraDefinition::SetDirection(const double vector[3]) {
    Copy(m_direction, vector);
}
void CCameraDefinition::SetUp(const double vector[3]) {
    Copy(m_up, vector);
}

// Slots the stand-in has no use for answer E_NOTIMPL.
constexpr long kNotImplemented = static_cast<long>(0x80004001u);

ISketchUpOptionsProvider::~ISketchUpOptionsProvider() = default;
// What counts is the declaration order in the class: six reserved slots after Release put
// SetOptionValue at Release + 7.
long ISketchUpOptionsProvider::Reserved4() {
    return kNotImplemented;
}
long ISketchUpOptionsProvider::Reserved5() {
    return kNotImplemented;
}
long ISketchUpOptionsProvider::Reserved6() {
    return kNotImplemented;
}
long ISketchUpOptionsProvider::Reserved7() {
    return kNotImplemented;
}
long ISketchUpOptionsProvider::Reserved8() {
    return kNotImplemented;
}
long ISketchUpOptionsProvider::Reserved9() {
    return kNotImplemented;
}

ISketchUpModel::~ISketchUpModel() = default;
// Eleven reserved slots here put SetCamera at Release + 12.
long ISketchUpModel::Reserved4() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved5() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved6() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved7() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved8() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved9() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved10() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved11() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved12() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved13() {
    return kNotImplemented;
}
long ISketchUpModel::Reserved14() {
    return kNotImplemented;
}

ISketchUpPage::~ISketchUpPage() = default;
// Nine reserved slots here put SetCamera at Release + 10.
long ISketchUpPage::Reserved4() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved5() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved6() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved7() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved8() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved9() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved10() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved11() {
    return kNotImplemented;
}
long ISketchUpPage::Reserved12() {
    return kNotImplemented;
}

// Keeps count equal to 1 + addRefs - releases.
long RecordedReferences::Add() {
    ++addRefs;
    return ++count;
}

// Reaching 0 triggers nothing, and a surplus release shows as a negative count.
long RecordedReferences::Release() {
    ++releases;
    return --count;
}

// Appends without looking for the key, so setting one key twice leaves two entries, the later one
// last.
long RecordingOptionsProvider::SetOptionValue(OptionKey key, const Variant& value) {
    options.emplace_back(key, value);
    return 0;
}

} // namespace sketchup
} // namespace atlast
