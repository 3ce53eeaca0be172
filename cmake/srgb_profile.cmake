# The standard sRGB profile is written by LittleCMS at build time into the resource folder
# <build>/share/corvanta-print, which mirrors <prefix>/share/corvanta-print of an installation.
set(CORVANTA_RESOURCE_DIR ${PROJECT_BINARY_DIR}/share/corvanta-print)
set(CORVANTA_SRGB_PROFILE ${CORVANTA_RESOURCE_DIR}/sRGB.icc)

# The writer builds the colour stand-in itself, so the imaging library can depend on its output.
add_executable(corvanta_write_srgb_profile ${PROJECT_SOURCE_DIR}/cmake/write_srgb_profile.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/lcms_color.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/system_resource_folder.cpp)
target_include_directories(corvanta_write_srgb_profile PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanta_write_srgb_profile PRIVATE PkgConfig::IMAGING)

add_custom_command(OUTPUT ${CORVANTA_SRGB_PROFILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANTA_RESOURCE_DIR}
    COMMAND corvanta_write_srgb_profile ${CORVANTA_SRGB_PROFILE}
    DEPENDS corvanta_write_srgb_profile
    COMMENT "Writing the standard sRGB profile")
add_custom_target(corvanta_srgb_profile ALL DEPENDS ${CORVANTA_SRGB_PROFILE})
# Whatever links the imaging stand-ins finds the profile beside it in the build tree.
add_dependencies(corvanta_platform_imaging corvanta_srgb_profile)
