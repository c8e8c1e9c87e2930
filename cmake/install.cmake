# Installation and the Debian package. Included at the very end of the top
# CMakeLists.txt: only then has every program entered itself in the global
# property VEK_PROGRAMS.
#
# The programs install themselves (vek_program); this adds a
# lower-case link beside each upper-case program name (vekinvt -> VEKINVT),
# the manual pages (compressed, every page in man/ and a link for each
# lower-case program name), the copyright file and the changelog, and the
# CPack settings behind `cpack -G DEB`. The package is laid out as Debian
# wants it, so lintian finds nothing to report but notes.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
  return()
endif()
include(GNUInstallDirs)

set(VEK_MAINTAINER "VEK tools maintainers <maintainers@users.noreply.c-seed-d0e363d6.example>")
set(vek_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})

# Build dates come from SOURCE_DATE_EPOCH, so that two builds of one commit
# give the same package; without it, from the date of the commit, and
# outside a git checkout from a fixed date (2026-12-20).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VEK_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE VEK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE git_failed)
  if(git_failed OR NOT VEK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(VEK_SOURCE_DATE_EPOCH 1797724800)
  endif()
  # string(TIMESTAMP) below reads it from the environment.
  set(ENV{SOURCE_DATE_EPOCH} ${VEK_SOURCE_DATE_EPOCH})
endif()

# Files made for the installation, and the rule that builds them. The
# manual pages are laid out as installed, in man/man1/ of the build tree, so
# `man -M build/man VEKDOWN` reads them before any installation.
set(vek_made ${CMAKE_BINARY_DIR}/install-files)
set(vek_man1 ${CMAKE_BINARY_DIR}/man/man1)
file(REMOVE_RECURSE ${vek_made}/bin)
file(MAKE_DIRECTORY ${vek_made}/bin ${vek_man1} ${vek_made}/doc)
set(vek_made_files)
function(vek_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    VERBATIM)
  set(vek_made_files ${vek_made_files} ${output} PARENT_SCOPE)
endfunction()

# Every page in man/, whatever programs there are.
file(GLOB vek_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
foreach(page IN LISTS vek_man_pages)
  get_filename_component(name ${page} NAME)
  vek_gzip(${page} ${vek_man1}/${name}.gz)
  install(FILES ${vek_man1}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The lower-case links, made once here and installed as links, each with a
# link to its program's manual page.
get_property(vek_programs GLOBAL PROPERTY VEK_PROGRAMS)
foreach(program IN LISTS vek_programs)
  string(TOLOWER ${program} lower)
  if(NOT lower STREQUAL program)
    file(CREATE_LINK ${program} ${vek_made}/bin/${lower} SYMBOLIC)
    install(FILES ${vek_made}/bin/${lower} DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(EXISTS ${PROJECT_SOURCE_DIR}/man/${program}.1)
      file(CREATE_LINK ${program}.1.gz ${vek_man1}/${lower}.1.gz SYMBOLIC)
      install(FILES ${vek_man1}/${lower}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endforeach()

# The changelog, dated from the build date.
string(TIMESTAMP VEK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${vek_made}/doc/changelog @ONLY)
vek_gzip(${vek_made}/doc/changelog ${vek_made}/doc/changelog.gz)
install(FILES ${vek_made}/doc/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${vek_doc_dir})

add_custom_target(install_files ALL DEPENDS ${vek_made_files})

# `cpack` reads this when it runs: the build date for the package's own
# time stamps, unless SOURCE_DATE_EPOCH is given then.
set(vek_cpack_settings ${CMAKE_BINARY_DIR}/CPackProjectSettings.cmake)
file(WRITE ${vek_cpack_settings}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${VEK_SOURCE_DATE_EPOCH})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${vek_cpack_settings})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "VEK tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VEK raster picture tools and schematic part generators")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Small command-line tools around the VEK monochrome raster picture: invert,
mirror, rotate, halve, double and width-round VEK pictures, extract waveform
tables, make OrCAD and QX schematic parts from them, convert OrCAD part
library sources to QX, convert VEK pictures from and to PBM and PNG, show
them on a terminal, and trace them into KiCad symbols and footprints and SVG
drawings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(VEK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VEK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  if(VEK_STATIC_RUNTIME AND NOT VEK_SANITIZE AND NOT VEK_FUZZ)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libpng16-16, libpotrace0, libpolyclipping22")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libpng16-16, libpotrace0, libpolyclipping22")
  endif()
endif()
include(CPack)
