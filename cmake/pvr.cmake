# Helpers every directory of the project uses.

# Warnings are errors in the project's own code.
add_library(pvr_warnings INTERFACE)
target_compile_options(pvr_warnings INTERFACE -Wall -Wextra)
if(PVR_WERROR)
  target_compile_options(pvr_warnings INTERFACE -Werror)
  # GCC's maybe-uninitialized findings come and go with the optimisation
  # level: at -O2 and -Os (RelWithDebInfo, as packagers build, and
  # MinSizeRel) GCC 12 finds one in the standard library's variant moves
  # that the Debug and Release builds' levels don't. There it is shown, not
  # an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(pvr_warnings
                           INTERFACE $<$<CONFIG:RelWithDebInfo,MinSizeRel>:-Wno-error=maybe-uninitialized>)
  endif()
endif()

# pvr_test_code_options()
# The compile options of the test programs' own code (tests/ and fuzz/),
# which check the libraries of src/ and the fixture writers but hold none of
# the program. The code they check keeps its build's options: optimised as
# the program ships in the optimised builds, every sanitizer check in the
# sanitizer build. Of a clean build, the tests' own code takes more than half
# the compile time, so it gets only what finds faults in what it checks:
# - in the optimised builds it is compiled without optimisation: the
#   libraries it calls are optimised, and its assertions gain nothing from
#   -O1 or -O3, which take a third and two and a half times as long;
# - in the sanitizer build it keeps AddressSanitizer's checks of every load
#   and store but not UndefinedBehaviorSanitizer's nor the checks of uses
#   after a scope: a quarter of a batch's compile time, and they find nothing
#   in assertions and fixture writing that the libraries' own checks don't;
# - nor its line tables (-g0), a sixth of the rest: a report's frames in the
#   libraries keep their lines, the tests' own frames keep their function
#   names, and a failed assertion says its file and line in any case.
macro(pvr_test_code_options)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    add_compile_options(-O0)
  endif()
  if(PVR_SANITIZE)
    add_compile_options(-fno-sanitize=undefined -fno-sanitize-address-use-after-scope -g0)
  endif()
endmacro()

# pvr_module(NAME [DEPS targets...] [PRIVATE_DEPS targets...] [HOT])
# Makes the static library pvr_NAME from every .cpp file of the calling
# directory. Headers are included by their path below src/: "utils/bytes.h",
# or "assets/maps/land_file.h" for the library of a sub-folder (named after
# its path, pvr_assets_maps). A library declares every pvr_ library whose
# headers it includes, in DEPS or PRIVATE_DEPS; the layers test checks that
# against every #include of src/ and against the layer order in
# cmake/layers.txt. A HOT library is one that the end-to-end tests spend
# most of their time in (the simulation steps hundreds of thousands of
# frames, replays draw and hash every frame): the sanitizer build compiles it
# at -O1, with every check, which runs its tests in half the time or less for
# a few seconds more of compiling.
function(pvr_module name)
  cmake_parse_arguments(M "HOT" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A directory whose first sources are still to come.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  add_library(pvr_${name} STATIC ${sources})
  # A library's sources share most of their headers and the templates they
  # instantiate: in a unity build the whole library is one translation unit,
  # which compiles in half the time of batches of eight where it has many
  # sources (file-scope names are unique within a library).
  set_target_properties(pvr_${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  target_include_directories(pvr_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pvr_${name} PUBLIC ${M_DEPS} PRIVATE pvr_warnings ${M_PRIVATE_DEPS})
  if(M_HOT AND PVR_SANITIZE)
    target_compile_options(pvr_${name} PRIVATE -O1)
  endif()
  set_property(GLOBAL APPEND PROPERTY PVR_MODULES pvr_${name})
endfunction()

# pvr_subdirectories()
# Adds every sub-folder of the calling directory that has a CMakeLists.txt:
# a namespace directory split by subject (src/assets, src/sim) calls it and
# holds no sources of its own.
function(pvr_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# pvr_program(TARGET)
# Marks an executable built from sources of src/ (the pellivar program) so
# that the layers test checks its includes as it checks the libraries'.
function(pvr_program target)
  set_property(GLOBAL APPEND PROPERTY PVR_PROGRAMS ${target})
endfunction()

# pvr_write_library_list(FILE)
# Writes one line per library and program of src/, once every target is
# declared: its name, "library" or "program", its folder below the project,
# its declared pvr_ libraries and its sources of src/, tab-separated (lists
# separated by spaces). The layers test reads it.
function(pvr_write_library_list file)
  get_property(modules GLOBAL PROPERTY PVR_MODULES)
  get_property(programs GLOBAL PROPERTY PVR_PROGRAMS)
  set(src_root ${PROJECT_SOURCE_DIR}/src)
  set(text "")
  foreach(target IN LISTS modules programs)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${source_dir})
    get_target_property(links ${target} LINK_LIBRARIES)
    set(deps "")
    foreach(link IN LISTS links)
      if(link IN_LIST modules)
        list(APPEND deps ${link})
      endif()
    endforeach()
    get_target_property(target_sources ${target} SOURCES)
    set(own "")
    foreach(source IN LISTS target_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE source)
      cmake_path(IS_PREFIX src_root ${source} NORMALIZE inside)
      if(inside)
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
        list(APPEND own ${source})
      endif()
    endforeach()
    list(JOIN deps " " deps)
    list(JOIN own " " own)
    if(target IN_LIST programs)
      set(kind program)
    else()
      set(kind library)
    endif()
    string(APPEND text "${target}\t${kind}\t${dir}\t${deps}\t${own}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# pvr_shared_objects(OUT TARGET SOURCES...)
# The object files that the sanitizer build PVR_TEST_CODE_FROM compiles for
# its target TARGET of the calling directory from SOURCES (absolute paths),
# named as CMake names them there: one a batch of
# CMAKE_UNITY_BUILD_BATCH_SIZE sources in a unity build, else one a source.
# They are collected for the target pvr_shared_test_code, which builds that
# tree first.
function(pvr_shared_objects out target)
  file(RELATIVE_PATH dir ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(dir ${PVR_TEST_CODE_FROM}/${dir}/CMakeFiles/${target}.dir)
  set(objects "")
  if(CMAKE_UNITY_BUILD)
    list(LENGTH ARGN count)
    math(EXPR last "(${count} + ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1) / ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1")
    foreach(batch RANGE ${last})
      list(APPEND objects ${dir}/Unity/unity_${batch}_cxx.cxx.o)
    endforeach()
  else()
    foreach(source IN LISTS ARGN)
      file(RELATIVE_PATH source ${CMAKE_CURRENT_SOURCE_DIR} ${source})
      list(APPEND objects ${dir}/${source}.o)
    endforeach()
  endif()
  set_source_files_properties(${objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set_property(GLOBAL APPEND PROPERTY PVR_SHARED_TEST_OBJECTS ${objects})
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# pvr_link_shared_test_code(TARGET)
# Makes the program TARGET, made of objects of pvr_shared_objects, wait for
# them and link the run-time of their AddressSanitizer checks; the libraries
# it links are this build's own.
function(pvr_link_shared_test_code target)
  target_link_options(${target} PRIVATE -fsanitize=address)
  add_dependencies(${target} pvr_shared_test_code)
endfunction()

# pvr_test_program(TARGET SOURCES...)
# Makes the executable TARGET of test code (tests/ and fuzz/) from SOURCES
# (absolute paths): compiled here, or, with PVR_TEST_CODE_FROM, linked from
# that sanitizer build's objects of the same target.
function(pvr_test_program target)
  if(PVR_TEST_CODE_FROM)
    pvr_shared_objects(objects ${target} ${ARGN})
    add_executable(${target} ${objects})
    pvr_link_shared_test_code(${target})
  else()
    add_executable(${target} ${ARGN})
  endif()
endfunction()

# pvr_test(NAME [DEPS targets...] [LABELS labels...] [ENVIRONMENT NAME=VALUE...] [LONG] [GPU] [SHARDS n]
#          [OPTIMISED] [SLOW_CASES patterns...])
# Makes the test program test_NAME from every .cpp file of the calling
# directory and registers it with CTest. Tests that need a display, or must
# run alone, say so with LABELS. A LONG test takes far more time than the
# others and is started first, so that a parallel run doesn't end waiting
# for it alone (CTest knows no earlier times in a clean build). Every test
# gets PVR_SOURCE_DIR in its environment, and what ENVIRONMENT adds: the
# paths of the programs and files of the build that it runs or reads
# (generator expressions allowed), so that no test code holds a path of one
# build. A GPU test drives Mesa, whose allocations outlive the leak check:
# the leak check is turned off for it alone. A program of many slow tests
# runs as SHARDS tests of CTest, NAME_1 to NAME_n, each a share of its
# tests, so that a parallel run spreads them. An OPTIMISED test is one whose
# results the optimiser could change, or too slow for the sanitizers: it
# carries the label optimised, which the optimised build's run of
# scripts/test.sh selects; the sanitizer build runs it short
# (PVR_TEST_LENGTH=short: its long loops shortened, its longest cases
# skipped, tests/support/test_length.h). A build that links the sanitizer
# build's test code (PVR_TEST_CODE_FROM) is that run's: it registers and builds only the
# OPTIMISED tests and the SLOW_CASES below (the others' programs stay
# defined, out of its default target, for what the directories add to them).
# SLOW_CASES are the cases of the program (GoogleTest's patterns, Suite.Case
# or Suite.Prefix*) that take several times as long as the others: the
# sanitizer build leaves them out, and an optimised build runs them, with the
# label optimised: of an OPTIMISED test, with the rest; of another, alone
# where it links the sanitizer build's test code (which ran the rest), with
# the rest where it doesn't. A pattern that matches no case leaves nothing
# out.
function(pvr_test name)
  cmake_parse_arguments(T "LONG;GPU;OPTIMISED" "SHARDS" "DEPS;LABELS;ENVIRONMENT;SLOW_CASES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(T_GPU)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/gpu_leaks/lsan_off.cpp)
  endif()
  pvr_test_program(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} pvr_test_support GTest::gtest GTest::gtest_main pvr_warnings)
  if(TARGET pvr_test_headers)
    target_precompile_headers(test_${name} REUSE_FROM pvr_test_headers)
  endif()
  if(PVR_TEST_CODE_FROM AND NOT T_OPTIMISED AND NOT T_SLOW_CASES)
    set_target_properties(test_${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  list(JOIN T_SLOW_CASES ":" slow_cases)
  set(filter "")
  if(T_SLOW_CASES AND PVR_SANITIZE)
    set(filter "GTEST_FILTER=-${slow_cases}")
  elseif(T_SLOW_CASES AND PVR_TEST_CODE_FROM AND NOT T_OPTIMISED)
    set(filter "GTEST_FILTER=${slow_cases}")
  endif()
  if(T_OPTIMISED OR (T_SLOW_CASES AND NOT PVR_SANITIZE))
    list(APPEND T_LABELS optimised)
  endif()
  set(tests ${name})
  if(T_SHARDS)
    set(tests)
    foreach(shard RANGE 1 ${T_SHARDS})
      list(APPEND tests ${name}_${shard})
    endforeach()
  endif()
  foreach(test IN LISTS tests)
    add_test(NAME ${test} COMMAND test_${name})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "PVR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(T_SHARDS)
      string(REPLACE "${name}_" "" shard ${test})
      math(EXPR index "${shard} - 1")
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${index})
    endif()
    if(T_ENVIRONMENT)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${T_ENVIRONMENT})
    endif()
    if(filter)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${filter}")
    endif()
    # The optimised build runs an OPTIMISED test whole; the sanitizer build
    # runs it short (tests/support/test_length.h).
    if(T_OPTIMISED AND PVR_SANITIZE)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT PVR_TEST_LENGTH=short)
    endif()
    if(T_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_LONG OR T_SHARDS)
      set_tests_properties(${test} PROPERTIES COST 1000)
    endif()
  endforeach()
endfunction()

# pvr_support_library(TARGET DIR)
# Adds the folder DIR of the source tree (a shared fixture library of the
# tests, which benchmarks and tools use too) unless its library TARGET is
# there already: whichever directory needs it first adds it, in the build
# folder of the same relative path.
function(pvr_support_library target dir)
  if(NOT TARGET ${target})
    add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
  endif()
endfunction()
