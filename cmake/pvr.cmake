# Helpers every directory of the project uses.

# Warnings are errors in the project's own code.
add_library(pvr_warnings INTERFACE)
target_compile_options(pvr_warnings INTERFACE -Wall -Wextra)
if(PVR_WERROR)
  target_compile_options(pvr_warnings INTERFACE -Werror)
endif()

# pvr_module(NAME [DEPS targets...] [PRIVATE_DEPS targets...])
# Makes the static library pvr_NAME from every .cpp file of the calling
# directory. Headers are included as "NAME/file.h" from src/.
function(pvr_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A directory whose first sources are still to come.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  add_library(pvr_${name} STATIC ${sources})
  target_include_directories(pvr_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pvr_${name} PUBLIC ${M_DEPS} PRIVATE pvr_warnings ${M_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY PVR_MODULES pvr_${name})
endfunction()

# pvr_test(NAME [DEPS targets...])
# Makes the test program test_NAME from every .cpp file of the calling
# directory and registers it with CTest. Tests that need a display, or must
# run alone, say so with LABELS.
function(pvr_test name)
  cmake_parse_arguments(T "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} pvr_test_support GTest::gtest GTest::gtest_main pvr_warnings)
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "PVR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
