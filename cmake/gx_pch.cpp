// The library that compiles the standard headers once for every library of the build (gx_library,
// gx_module); it holds no code.
