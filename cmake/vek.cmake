# Build helpers shared by every subsystem.

# vek_text_catalogue(TARGET <target> INPUT <file.h.in> [PUBLIC])
# Converts the UTF-8 string literals of a catalogue header into cp932 bytes at
# build time; the generated header (the input's name without ".in") is found
# on the target's include path.
function(vek_text_catalogue)
  cmake_parse_arguments(ARG "PUBLIC" "TARGET;INPUT" "" ${ARGN})
  get_filename_component(in_abs ${ARG_INPUT} ABSOLUTE)
  get_filename_component(in_name ${ARG_INPUT} NAME)
  string(REGEX REPLACE "\\.in$" "" out_name ${in_name})
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/gen)
  set(out ${gen_dir}/${out_name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}
    COMMAND ${VEK_CP932_LITERALS} ${in_abs} ${out}
    DEPENDS cp932_literals ${VEK_CP932_LITERALS} ${in_abs}
    COMMENT "cp932 catalogue ${out_name}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${out})
  if(ARG_PUBLIC)
    target_include_directories(${ARG_TARGET} PUBLIC ${gen_dir})
  else()
    target_include_directories(${ARG_TARGET} PRIVATE ${gen_dir})
  endif()
endfunction()

# vek_program(<NAME> SOURCES <files...> CATALOGUE <file.h.in> [LIBS <libs...>])
# vek_program(<name> SOURCES <files...> OWN_MAIN [LIBS <libs...>])
# Every installed program: bin/<NAME> of the build tree, installed, and in
# the global property VEK_PROGRAMS (the target `programs`, the lower-case
# links, the check of the program lists).
# A VEK program's code becomes the object library <NAME>_core (so tests and
# fuzz targets can link it without main); the executable adds the shared
# main of common/tool_main.cpp. With OWN_MAIN (the converters, whose sources
# hold their main) the executable is its sources and LIBS alone.
function(vek_program name)
  cmake_parse_arguments(ARG "OWN_MAIN" "CATALOGUE" "SOURCES;LIBS" ${ARGN})
  if(ARG_OWN_MAIN)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  else()
    if(NOT ARG_CATALOGUE)
      message(FATAL_ERROR "vek_program(${name}): a VEK program keeps its console texts in a CATALOGUE")
    endif()
    add_library(${name}_core OBJECT ${ARG_SOURCES})
    target_link_libraries(${name}_core PUBLIC vek_common ${ARG_LIBS})
    target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    vek_text_catalogue(TARGET ${name}_core INPUT ${ARG_CATALOGUE} PUBLIC)
    add_executable(${name} $<TARGET_OBJECTS:${name}_core> ${PROJECT_SOURCE_DIR}/common/tool_main.cpp)
    target_link_libraries(${name} PRIVATE vek_common ${ARG_LIBS})
  endif()
  if(VEK_STATIC_RUNTIME AND NOT VEK_SANITIZE AND NOT VEK_FUZZ AND NOT WIN32)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(NOT WIN32)
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEK_BIN_DIR})
  set_property(GLOBAL APPEND PROPERTY VEK_PROGRAMS ${name})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()
