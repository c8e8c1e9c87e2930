# Included at the end of the top-level CMakeLists: the fuzz targets exist
# only in a build configured with -DVEK_FUZZ=ON (and clang).
if(VEK_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
