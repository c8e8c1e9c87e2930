# Installation and the Debian package. Included at the very end of the top
# CMakeLists.txt: only then has every program entered itself in the global
# property VEK_PROGRAMS.
#
# The programs install themselves (vek_program, interop/); this adds a
# lower-case link beside each upper-case program name (vekinvt -> VEKINVT),
# the manual pages, and the CPack settings behind `cpack -G DEB`.
include(GNUInstallDirs)

# The links are made once in the build tree and installed as links.
get_property(vek_programs GLOBAL PROPERTY VEK_PROGRAMS)
set(vek_link_dir ${CMAKE_BINARY_DIR}/lower-case-links)
file(REMOVE_RECURSE ${vek_link_dir})
file(MAKE_DIRECTORY ${vek_link_dir})
foreach(program IN LISTS vek_programs)
  string(TOLOWER ${program} lower)
  if(NOT lower STREQUAL program)
    file(CREATE_LINK ${program} ${vek_link_dir}/${lower} SYMBOLIC)
    install(FILES ${vek_link_dir}/${lower} DESTINATION bin)
  endif()
endforeach()

# man-db finds VEKINVT.1 for "man vekinvt" too: it matches names without
# regard to case unless told otherwise.
file(GLOB vek_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${vek_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vektools)
set(CPACK_PACKAGE_VENDOR "VEK tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VEK raster picture tools and schematic part generators")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Small command-line tools around the VEK monochrome raster picture: invert,
mirror, rotate, halve, double and width-round VEK pictures, extract waveform
tables, make OrCAD and QX schematic parts from them, convert OrCAD part
library sources to QX, and convert VEK pictures from and to PBM and PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VEK tools maintainers <vektools@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(VEK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VEK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libpng16-16")
endif()
include(CPack)
