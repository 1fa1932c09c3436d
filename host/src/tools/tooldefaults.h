// The host's answer for an export a tool library lacks (the dragger base's own default; null for a
// dragger or pointer, nothing for no answer), shared by the loader and the built-in tools.
#pragma once

#include <hosttools.h>

#include <type_traits>

namespace toollibrary {

template <typename Proc, INT_PTR Answer>
struct HostDefault;
template <typename R, typename... A, INT_PTR Answer>
struct HostDefault<R (*)(A...), Answer> {
    static R Call(A...) {
        if constexpr (std::is_void_v<R>) return;
        else if constexpr (std::is_pointer_v<R>) return nullptr;
        else return static_cast<R>(Answer);
    }
};

} // namespace toollibrary
