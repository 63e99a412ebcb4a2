# Helpers that keep the per-folder CMakeLists short and uniform.

# velto_layer(NAME SOURCES ... [DEPS ...]): one static library per src/ folder.
# Includes are written from src/ ("dsp/signal_table.h").
function(velto_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  add_library(velto_${name} STATIC ${L_SOURCES})
  target_include_directories(velto_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(velto_${name} PUBLIC ${L_DEPS})
endfunction()

# velto_companion(NAME SOURCES ... [DEPS ...]): a run-time loaded library with
# the platform's plain file name (dsp_ippv2.so, not libdsp_ippv2.so).
function(velto_companion name)
  cmake_parse_arguments(C "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${C_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${C_DEPS})
  if(WIN32)
    # Exports under their plain names, stdcall as they are (no "@N"); the
    # import library keeps the decorated names (win32_import_lib.cmake).
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.def)
    target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--output-def,${def})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DDEF=${def} -DDLL=$<TARGET_FILE_NAME:${name}>
              -DLIB=$<TARGET_LINKER_FILE:${name}> -DDLLTOOL=${CMAKE_DLLTOOL}
              -P ${CMAKE_SOURCE_DIR}/cmake/win32_import_lib.cmake
      VERBATIM)
  endif()
endfunction()

# Conformance images made by others live in the checkout (tests/data, with
# their provenance and licences); VELTO_TESTDATA_DIR, as a cache entry or in
# the environment, points at another copy. Without one, only the tests that
# read those files skip.
if(NOT VELTO_TESTDATA_DIR)
  if(DEFINED ENV{VELTO_TESTDATA_DIR} AND NOT "$ENV{VELTO_TESTDATA_DIR}" STREQUAL "")
    set(VELTO_TESTDATA_DIR "$ENV{VELTO_TESTDATA_DIR}" CACHE PATH "Conformance test data folder")
  else()
    set(VELTO_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/tests/data" CACHE PATH "Conformance test data folder")
  endif()
endif()
if(VELTO_TESTS AND NOT EXISTS "${VELTO_TESTDATA_DIR}/README.md")
  message(STATUS "Conformance test data not found in ${VELTO_TESTDATA_DIR}: the tests that read it will skip")
endif()

# velto_test(NAME SOURCES ... [LIBS ...] [LABEL label] [DISPLAY]): a GoogleTest
# program; its cases are registered with CTest under the folder's label.
# DISPLAY: it injects input or reads the screen back, so under an emulator
# (one real display for every program) it never runs beside another such;
# its cases wait for the real display, so the whole program may take minutes.
function(velto_test name)
  cmake_parse_arguments(T "DISPLAY" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VELTO_TESTDATA_DIR="${VELTO_TESTDATA_DIR}"
    VELTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELTO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # Under an emulator (Wine) the first program of a run also starts it.
  if(CMAKE_CROSSCOMPILING)
    set(discovery_timeout 120)
  else()
    set(discovery_timeout 5)
  endif()
  set(lock)
  if(T_DISPLAY AND CMAKE_CROSSCOMPILING)
    set(lock RESOURCE_LOCK display TIMEOUT 900)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
                       PROPERTIES LABELS "${T_LABEL}" ${lock})
endfunction()
