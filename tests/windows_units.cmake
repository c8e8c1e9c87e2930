# GoogleTest built from Debian's sources (/usr/src/googletest) for the
# cross tree, and the unit tests that reach no POSIX helper, each executable
# one test run under the emulator.
set(VEK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for a cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${VEK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The scratch directory and fixture bytes, which need no process.
add_library(vek_test_files STATIC EXCLUDE_FROM_ALL support/test_files.cpp)
target_include_directories(vek_test_files PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
add_library(vek_png_fixture STATIC EXCLUDE_FROM_ALL interop/png_fixture.cpp)
target_include_directories(vek_png_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/interop)
target_link_libraries(vek_png_fixture PUBLIC vek_test_files PNG::PNG)

add_custom_target(unit_tests)
# vek_windows_unit(<name> <source> <libs...>)
function(vek_windows_unit name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE gtest_main vek_test_files ${ARGN})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit)
  add_dependencies(unit_tests ${name})
endfunction()

vek_windows_unit(common_test common/common_test.cpp vek_format)
vek_windows_unit(decimal_int16_test common/decimal_int16_test.cpp vek_format)
vek_windows_unit(frame_test common/frame_test.cpp vek_common)
vek_windows_unit(part_source_test common/part_source_test.cpp vek_common)
vek_windows_unit(vektrn_modes raster/vektrn_modes.cpp VEKTRN_core)
vek_windows_unit(vekwav_pieces_test wave/vekwav_pieces_test.cpp VEKWAV_core)
vek_windows_unit(pconv_unit_test qx/pconv_units.cpp PCONV_core)
vek_windows_unit(picture_readers_test interop/picture_readers_test.cpp vek_interop_png vek_png_fixture)
vek_windows_unit(trace_test interop/trace_test.cpp vek_trace)
vek_windows_unit(outline_output_test interop/outline_output_test.cpp vek_trace)
vek_windows_unit(smooth_test interop/smooth_test.cpp vek_smooth)
# Not here: output_block_test, whose streams log each write through glibc's
# fopencookie, which the Windows C runtime has no counterpart of.
