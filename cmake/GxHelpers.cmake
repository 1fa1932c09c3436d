# Build helpers shared by every folder.
#
#   gx_library(NAME <target> [SHARED|STATIC] SOURCES ... [INCLUDE <dir>...] [LINKS ...] [RC <file.rc>...]
#              [OUTPUT_NAME <name>])
#       A stand-in or support library. SHARED libraries land in lib/ and are what every module and
#       program shares at run time (one handle table, one module table, one INI engine).
#
#   gx_module(NAME <Deliverable> SOURCES ... [INCLUDE <dir>...] [LINKS ...] [RC <file.rc>...]
#             [EXPORTS <symbol>...] [CXX_EXPORTS <pattern>...] [PALETTE])
#       A deliverable: its code builds as the static library <Deliverable>_lib (tests link it) and
#       as the shared module <Deliverable>.so in modules/, exporting only EXPORTS (unmangled) and the
#       C++ names that CXX_EXPORTS match (demangled: "GXError*", "FileName::*", "vtable for X").
#       A PALETTE library lands in modules/Palettes/, the folder the palette loaders scan.
#
#   gx_dwg_module_name(<Deliverable> <Name.drx|Name.krx>)
#       The file name the DWG provider finds a DWG module by: a link of that name to the module in the
#       module folder (the provider loads every .drx and .krx module of its folder).
#
#   gx_test(NAME <target> SOURCES ... [LINKS ...] [RC <file.rc>...] [SHARDS <n>])
#       One GoogleTest binary per component, registered with CTest once, or as n tests <target>_shard<i>
#       that each run every n-th test of the binary (GoogleTest's sharding: every test runs once in
#       all), so that a long binary runs on n cores at once. Each registered test has a host home of
#       its own. <target>_TESTS names the registered tests (for set_property(TEST ...)).
#
#   gx_export_only(<target> <symbol>... [CXX <pattern>...])
#       Makes the shared library <target> export only the given symbols and the C++ names the
#       patterns after CXX match (a linker version script; a pattern with a blank or a parenthesis is
#       matched exactly, others as globs) and fail to link while any symbol is unresolved.
#
#   gx_fuzzer(NAME <target> SOURCES ... [LINKS ...] [CORPUS <dir>] [MAX_LEN <bytes>])
#       A libFuzzer target, built only with GX_FUZZ=ON under clang, and registered with CTest: the
#       test fuzzes for GX_FUZZ_SECONDS from the seed corpus kept in the tree (by default
#       fuzz/corpus/<target without its fuzz_ prefix> beside the CMakeLists.txt), writing what it
#       finds into the build folder. Inputs are at most MAX_LEN bytes (by default libFuzzer's own
#       choice: the largest seed, and at least 4096). "gx_fuzz.h" has helpers for readers that take a
#       file name.
#
#   gx_resources(<target> <file.rc>... [PUBLIC|INTERFACE])
#       Compiles .rc files with gxrc into a source that registers the resources with the module the
#       code is linked into. INTERFACE puts the generated source into every consumer, so a static
#       library's strings end up in each module (and test binary) that links it.

# The sample files nobody on this project wrote, which the tests read (GX_SAMPLES_DIR in each test).
set(GX_SAMPLES_DIR ${CMAKE_SOURCE_DIR}/testsupport/samples)
# The corpus: public files other programs wrote, which the translators' tests read and check against
# the peers (GX_CORPUS_DIR in each test).
set(GX_CORPUS_DIR ${CMAKE_SOURCE_DIR}/testsupport/corpus)

# $<LINK_LIBRARY:GX_AS_NEEDED,libs...>: a binary records only those of the libraries it calls.
set(CMAKE_LINK_LIBRARY_USING_GX_AS_NEEDED "LINKER:--push-state,--as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_GX_AS_NEEDED_SUPPORTED TRUE)

function(gx_resources target)
    set(scope PRIVATE)
    set(files)
    set(outputs)
    foreach(arg IN LISTS ARGN)
        if(arg STREQUAL "INTERFACE" OR arg STREQUAL "PRIVATE")
            set(scope ${arg})
        else()
            list(APPEND files ${arg})
        endif()
    endforeach()
    foreach(rc IN LISTS files)
        get_filename_component(abs ${rc} ABSOLUTE)
        get_filename_component(stem ${rc} NAME_WE)
        get_filename_component(rcdir ${abs} DIRECTORY)
        set(out ${CMAKE_CURRENT_BINARY_DIR}/gxrc/${target}_${stem}.rc.cpp)
        # Files that the .rc pulls in (RCDATA, BITMAP, headers) are tracked through a glob of the
        # resource folder: the resources compile again when anything beside the .rc changes.
        file(GLOB_RECURSE rcdeps CONFIGURE_DEPENDS ${rcdir}/*)
        add_custom_command(
            OUTPUT ${out}
            COMMAND gxrc ${abs} ${out} ${target}_${stem}
            DEPENDS gxrc ${abs} ${rcdeps}
            WORKING_DIRECTORY ${rcdir}
            COMMENT "Compiling resources ${rc}"
            VERBATIM)
        target_sources(${target} ${scope} ${out})
        list(APPEND outputs ${out})
    endforeach()
    # Consumers in other folders compile the generated source too: a target of its own makes sure it
    # exists before anything that links ${target} is compiled.
    add_custom_target(${target}_resources DEPENDS ${outputs})
    add_dependencies(${target} ${target}_resources)
endfunction()

# gx_typelib(NAME IDL file [IMPORTS other_typelib...] [RESOURCE n] [HEADER_ONLY]): runs gxidl on the IDL
# file and makes four targets: NAME_headers (the generated header and the test recorder: what importers
# and early-binding clients link), NAME_invokers (the invokers, registered by IID while the linking binary
# is loaded: what implementers link), NAME_typelib (the library as resource TYPELIB n of the linking
# binary: what the owning module links, and only it) and NAME_proxy (DllRegisterServer and
# DllUnregisterServer of the library's proxy/stub module). NAME_GXTLB holds the path of the library file.
# HEADER_ONLY is for an IDL file without a library block (interfaces of the host): NAME_headers alone.
function(gx_typelib name)
    cmake_parse_arguments(A "HEADER_ONLY" "IDL;RESOURCE" "IMPORTS" ${ARGN})
    if(NOT A_RESOURCE)
        set(A_RESOURCE 1)
    endif()
    get_filename_component(idl ${A_IDL} ABSOLUTE)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/gxidl/${name})
    file(MAKE_DIRECTORY ${dir})
    if(A_HEADER_ONLY)
        set(outputs ${dir}/${name}.h)
    else()
        set(outputs ${dir}/${name}.h ${dir}/${name}.gxtlb ${dir}/${name}_invoke.cpp ${dir}/${name}_recorder.h
                    ${dir}/${name}_typelib.cpp ${dir}/${name}_proxy.cpp)
    endif()
    set(import_args)
    set(import_deps)
    foreach(imp IN LISTS A_IMPORTS)
        get_property(imp_tlb GLOBAL PROPERTY GX_TYPELIB_${imp}_GXTLB)
        list(APPEND import_args --import ${imp}=${imp_tlb})
        list(APPEND import_deps ${imp_tlb} ${imp}_generated)
    endforeach()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND gxidl ${idl} ${dir} ${name} --resource ${A_RESOURCE} ${import_args}
        DEPENDS gxidl ${idl} ${import_deps}
        COMMENT "Generating the type library ${name}"
        VERBATIM)
    add_custom_target(${name}_generated DEPENDS ${outputs})
    add_library(${name}_headers INTERFACE)
    target_include_directories(${name}_headers INTERFACE ${dir})
    target_link_libraries(${name}_headers INTERFACE platform_ole)
    foreach(imp IN LISTS A_IMPORTS)
        target_link_libraries(${name}_headers INTERFACE ${imp}_headers)
    endforeach()
    add_dependencies(${name}_headers ${name}_generated)
    if(A_HEADER_ONLY)
        return()
    endif()
    set_property(GLOBAL PROPERTY GX_TYPELIB_${name}_GXTLB ${dir}/${name}.gxtlb)
    set(${name}_GXTLB ${dir}/${name}.gxtlb PARENT_SCOPE)
    add_library(${name}_invokers INTERFACE)
    target_sources(${name}_invokers INTERFACE ${dir}/${name}_invoke.cpp)
    target_link_libraries(${name}_invokers INTERFACE ${name}_headers)
    add_library(${name}_typelib INTERFACE)
    target_sources(${name}_typelib INTERFACE ${dir}/${name}_typelib.cpp)
    target_link_libraries(${name}_typelib INTERFACE platform_win ${name}_headers)
    add_library(${name}_proxy INTERFACE)
    target_sources(${name}_proxy INTERFACE ${dir}/${name}_proxy.cpp)
    target_link_libraries(${name}_proxy INTERFACE platform_atl ${name}_headers)
    set_source_files_properties(${dir}/${name}_invoke.cpp ${dir}/${name}_typelib.cpp ${dir}/${name}_proxy.cpp
        PROPERTIES GENERATED TRUE SKIP_UNITY_BUILD_INCLUSION ON)
    # The libraries that take these sources lie in other folders: gx_generated_sources_alone marks them there.
    set_property(GLOBAL APPEND PROPERTY GX_GENERATED_SOURCES
        ${dir}/${name}_invoke.cpp ${dir}/${name}_typelib.cpp ${dir}/${name}_proxy.cpp)
endfunction()

# The standard headers that most sources include: in a library's source, parsing them takes more time
# than compiling its own code. Under clang they are compiled once for every library with the same
# visibility setting (clang's precompiled headers require it to match) by a small holder library, and
# every library reuses them: a third off each source. GCC gains nothing from them (it reads its far
# larger precompiled headers whole into every compilation), so it parses the headers as before.
set(GX_LIB_PCH_HEADERS <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
    <memory> <mutex> <string> <string_view> <unordered_map> <utility> <vector>)
# Library sources compiled together, a batch at a time (GX_LIB_UNITY). A source whose file-scope names
# clash with another's is marked SKIP_UNITY_BUILD_INCLUSION in its folder and compiles alone.
function(_gx_lib_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${GX_LIB_UNITY} UNITY_BUILD_BATCH_SIZE ${GX_TEST_UNITY_BATCH})
    set_property(GLOBAL APPEND PROPERTY GX_UNITY_LIBRARIES ${target})
endfunction()

# A batch source names its sources by absolute path, so one that includes a generated source differs
# from build folder to build folder and no compiler cache can share it between two builds of one tree
# (.ci/run builds `release` from the objects of `ci`). Generated sources compile alone in every library.
function(gx_generated_sources_alone)
    get_property(sources GLOBAL PROPERTY GX_GENERATED_SOURCES)
    get_property(targets GLOBAL PROPERTY GX_UNITY_LIBRARIES)
    if(sources AND targets)
        set_source_files_properties(${sources} TARGET_DIRECTORY ${targets}
            PROPERTIES GENERATED TRUE SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

function(_gx_lib_pch target)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(NOT visibility)
        set(visibility default)
    endif()
    set(holder gx_lib_pch_${visibility})
    if(NOT TARGET ${holder})
        add_library(${holder} STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/gx_pch.cpp)
        get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
        set_target_properties(${holder} PROPERTIES
            CXX_VISIBILITY_PRESET ${visibility} VISIBILITY_INLINES_HIDDEN ${inlines})
        target_precompile_headers(${holder} PRIVATE ${GX_LIB_PCH_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

function(_gx_common target)
    cmake_parse_arguments(A "" "" "INCLUDE;LINKS;RC" ${ARGN})
    if(A_INCLUDE)
        target_include_directories(${target} PUBLIC ${A_INCLUDE})
    endif()
    if(A_LINKS)
        target_link_libraries(${target} PUBLIC ${A_LINKS})
    endif()
endfunction()

function(gx_library)
    cmake_parse_arguments(A "SHARED;STATIC" "NAME;OUTPUT_NAME" "SOURCES;INCLUDE;LINKS;RC" ${ARGN})
    if(A_SHARED)
        add_library(${A_NAME} SHARED ${A_SOURCES})
        set_target_properties(${A_NAME} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${GX_LIB_DIR}
            CXX_VISIBILITY_PRESET default
            VISIBILITY_INLINES_HIDDEN OFF
            BUILD_RPATH "$ORIGIN")
    else()
        add_library(${A_NAME} STATIC ${A_SOURCES})
    endif()
    if(A_OUTPUT_NAME)
        set_target_properties(${A_NAME} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
    endif()
    _gx_common(${A_NAME} INCLUDE ${A_INCLUDE} LINKS ${A_LINKS})
    _gx_lib_pch(${A_NAME})
    _gx_lib_unity(${A_NAME})
    if(A_RC)
        gx_resources(${A_NAME} ${A_RC} INTERFACE)
    endif()
endfunction()

function(gx_export_only target)
    cmake_parse_arguments(A "" "" "CXX" ${ARGN})
    set(exports_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
    # A module that exports nothing yet has no global section.
    set(script "{\n")
    if(A_UNPARSED_ARGUMENTS OR A_CXX)
        string(APPEND script "  global:\n")
    endif()
    foreach(sym IN LISTS A_UNPARSED_ARGUMENTS)
        string(APPEND script "    ${sym};\n")
    endforeach()
    if(A_CXX)
        string(APPEND script "    extern \"C++\" {\n")
        foreach(pattern IN LISTS A_CXX)
            if(pattern MATCHES "[ ()]")
                string(APPEND script "      \"${pattern}\";\n")
            else()
                string(APPEND script "      ${pattern};\n")
            endif()
        endforeach()
        string(APPEND script "    };\n")
    endif()
    string(APPEND script "  local: *;\n};\n")
    file(WRITE ${exports_file} "${script}")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${exports_file}")
    # clang links the sanitizer runtimes into programs only: a sanitized library leaves their symbols
    # to the program that loads it, so only other builds can insist on no undefined symbol.
    if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (GX_FUZZ OR GX_SANITIZE)))
        target_link_options(${target} PRIVATE "-Wl,--no-undefined")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports_file})
endfunction()

function(gx_module)
    cmake_parse_arguments(A "PALETTE" "NAME" "SOURCES;INCLUDE;LINKS;RC;EXPORTS;CXX_EXPORTS" ${ARGN})
    set(lib ${A_NAME}_lib)
    add_library(${lib} STATIC ${A_SOURCES})
    _gx_common(${lib} INCLUDE ${A_INCLUDE} LINKS ${A_LINKS})
    _gx_lib_pch(${lib})
    _gx_lib_unity(${lib})
    if(A_RC)
        gx_resources(${lib} ${A_RC} INTERFACE)
    endif()

    # The shared module: the static library's objects, whole, with only the protocol exported.
    add_library(${A_NAME} SHARED ${CMAKE_SOURCE_DIR}/cmake/gx_module_anchor.cpp)
    target_link_libraries(${A_NAME} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    if(A_CXX_EXPORTS)
        gx_export_only(${A_NAME} ${A_EXPORTS} CXX ${A_CXX_EXPORTS})
    else()
        gx_export_only(${A_NAME} ${A_EXPORTS})
    endif()
    set_target_properties(${A_NAME} PROPERTIES
        PREFIX "" SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${GX_MODULE_DIR}
        # The build's libraries, or libraries copied beside the module into a folder of modules.
        BUILD_RPATH "$ORIGIN/../lib;$ORIGIN")
    if(A_PALETTE)
        # One folder further down: the build's libraries are two up, the modules one up.
        set_target_properties(${A_NAME} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${GX_MODULE_DIR}/Palettes
            BUILD_RPATH "$ORIGIN/../../lib;$ORIGIN/..;$ORIGIN")
    endif()
endfunction()

function(gx_dwg_module_name target name)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${target}> ${GX_MODULE_DIR}/${name}
        VERBATIM)
endfunction()

# The precompiled GoogleTest headers that every test binary reuses, made by a small program of their
# own. It is compiled as the tests are (a program, with the build's options) and without their
# definitions: a macro defined after the headers were compiled is fine, one defined differently is not.
function(_gx_test_pch)
    if(TARGET gx_test_pch)
        return()
    endif()
    add_executable(gx_test_pch EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/gx_test_pch.cpp)
    target_link_libraries(gx_test_pch PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    target_precompile_headers(gx_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    # The header is compiled, never taken from the compiler cache: a cached one may come from another
    # build folder (the cache maps folders onto one another), and the compiler then takes minutes and
    # gigabytes to relocate it.
    set_target_properties(gx_test_pch PROPERTIES CXX_COMPILER_LAUNCHER "")
endfunction()

# Programs that run the host get its modeller's library built too: the host loads it by name when
# a command first needs it, so no program links it.
function(gx_needs_modeler target)
    add_dependencies(${target} host_modeler)
endfunction()

# A library that some tests need, found quietly: missing, those tests are left out of the build,
# except under CI=true in the configure's environment, where the configure fails, as a missing peer
# fails a test there.
macro(gx_find_test_library name)
    find_package(${name} QUIET)
    if(NOT ${name}_FOUND AND "$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "The tests need the library ${name}, which is not installed: CI=true "
            "requires it (install it, or configure without CI=true to leave its tests out).")
    endif()
endmacro()

function(gx_test)
    if(NOT GX_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "" "NAME;WORKING_DIRECTORY;SHARDS" "SOURCES;LINKS;RC;DEPENDS" ${ARGN})
    add_executable(${A_NAME} ${A_SOURCES})
    gx_needs_modeler(${A_NAME})
    target_link_libraries(${A_NAME} PRIVATE ${A_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
    # GoogleTest's headers dominate a test file's compile time: compiled once for every test binary.
    _gx_test_pch()
    target_precompile_headers(${A_NAME} REUSE_FROM gx_test_pch)
    # Every test may bound the cost of its work (gx_test_cost.h of the shared test support).
    target_link_libraries(${A_NAME} PRIVATE testsupport_headers)
    set_target_properties(${A_NAME} PROPERTIES UNITY_BUILD ${GX_TEST_UNITY} UNITY_BUILD_BATCH_SIZE ${GX_TEST_UNITY_BATCH})
    target_compile_definitions(${A_NAME} PRIVATE
        GX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        GX_SAMPLES_DIR="${GX_SAMPLES_DIR}"
        GX_CORPUS_DIR="${GX_CORPUS_DIR}"
        GX_MODULE_DIR="${GX_MODULE_DIR}"
        GX_BIN_DIR="${GX_BIN_DIR}"
        GX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    set_target_properties(${A_NAME} PROPERTIES BUILD_RPATH "${GX_LIB_DIR}")
    if(A_RC)
        gx_resources(${A_NAME} ${A_RC})
    endif()
    if(A_DEPENDS)
        add_dependencies(${A_NAME} ${A_DEPENDS})
    endif()
    # A host home of the build's own, so that no test writes into the user's; shards running at once
    # each have their own.
    if(NOT A_SHARDS OR A_SHARDS LESS_EQUAL 1)
        add_test(NAME ${A_NAME} COMMAND ${A_NAME} --gtest_brief=1)
        set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "GX_HOME=${CMAKE_BINARY_DIR}/test-home/${A_NAME}")
        set(${A_NAME}_TESTS ${A_NAME} PARENT_SCOPE)
        return()
    endif()
    set(tests)
    math(EXPR last "${A_SHARDS} - 1")
    foreach(index RANGE ${last})
        set(test ${A_NAME}_shard${index})
        add_test(NAME ${test} COMMAND ${A_NAME} --gtest_brief=1)
        set_tests_properties(${test} PROPERTIES ENVIRONMENT
            "GX_HOME=${CMAKE_BINARY_DIR}/test-home/${test};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
        list(APPEND tests ${test})
    endforeach()
    set(${A_NAME}_TESTS ${tests} PARENT_SCOPE)
endfunction()

function(gx_fuzzer)
    if(NOT GX_FUZZ)
        return()
    endif()
    cmake_parse_arguments(A "" "NAME;CORPUS;MAX_LEN" "SOURCES;LINKS" ${ARGN})
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "GX_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    add_executable(${A_NAME} ${A_SOURCES})
    gx_needs_modeler(${A_NAME})
    target_link_libraries(${A_NAME} PRIVATE ${A_LINKS})
    target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/cmake) # gx_fuzz.h
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${A_NAME} PROPERTIES BUILD_RPATH "${GX_LIB_DIR}")

    if(NOT A_CORPUS)
        string(REGEX REPLACE "^fuzz_" "" short ${A_NAME})
        set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${short})
    endif()
    if(NOT IS_DIRECTORY ${A_CORPUS})
        message(FATAL_ERROR "${A_NAME}: no seed corpus at ${A_CORPUS}")
    endif()
    # New inputs go to a folder of the build (libFuzzer writes into its first corpus folder), crash
    # inputs to fuzz-artifacts/; the seeds in the tree are only read.
    set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${A_NAME})
    set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts)
    file(MAKE_DIRECTORY ${work} ${artifacts})
    set(max_len)
    if(A_MAX_LEN)
        set(max_len -max_len=${A_MAX_LEN})
    endif()
    add_test(NAME ${A_NAME}
        COMMAND ${A_NAME} -max_total_time=${GX_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 ${max_len}
                -print_final_stats=1 -artifact_prefix=${artifacts}/${A_NAME}- ${work} ${A_CORPUS})
    # A profile of its own, as the unit tests have: what a user registered never reaches the target.
    set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "GX_HOME=${CMAKE_BINARY_DIR}/test-home/${A_NAME}")
endfunction()

# An extension server of the object model: the module lies in the module folder, where `gxhost
# register` finds it, and a link of the same name in "zemogxaddins/" beside GxAutomation, where
# GxAutomation's extension registry finds it. Loaded through the link, its libraries are found one
# folder up.
function(gx_extension_link target)
    set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN/../lib;$ORIGIN;$ORIGIN/..;$ORIGIN/../../lib")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${GX_MODULE_DIR}/zemogxaddins
        COMMAND ${CMAKE_COMMAND} -E create_symlink ../$<TARGET_FILE_NAME:${target}>
                ${GX_MODULE_DIR}/zemogxaddins/$<TARGET_FILE_NAME:${target}>
        VERBATIM)
endfunction()
