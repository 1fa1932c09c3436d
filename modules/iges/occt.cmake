# Open CASCADE, the IGES peer: an interface target `iges_occt` (headers and the libraries its IGES
# reader needs) for the checker the tests run and for the benchmark that sets our reader beside its
# own. The libraries are found by name: the packaged CMake targets also ask for development files
# that neither needs. Without Open CASCADE the target does not exist.
find_path(GX_OCCT_INCLUDE_DIR Standard.hxx PATH_SUFFIXES opencascade)
set(occt_libs)
foreach(lib TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKTopAlgo TKShHealing TKXSBase TKIGES
            TKLCAF TKCAF TKXCAF TKXDEIGES TKPrim)
    find_library(GX_OCCT_${lib} ${lib})
    if(NOT GX_OCCT_${lib})
        set(GX_OCCT_INCLUDE_DIR GX_OCCT_INCLUDE_DIR-NOTFOUND)
    endif()
    list(APPEND occt_libs ${GX_OCCT_${lib}})
endforeach()
if(GX_OCCT_INCLUDE_DIR)
    add_library(iges_occt INTERFACE)
    target_include_directories(iges_occt SYSTEM INTERFACE ${GX_OCCT_INCLUDE_DIR})
    target_link_libraries(iges_occt INTERFACE ${occt_libs})
else()
    message(STATUS "Open CASCADE not found: the IGES peer checks will skip")
endif()
