# The test pages are data files of the installation: they lie in "test-artwork" of the resource
# folder, which <build>/share/corvanta-print mirrors in the build tree.
include_guard(GLOBAL)
set(corvanta_test_pages_dir ${PROJECT_BINARY_DIR}/share/corvanta-print/test-artwork)
set(corvanta_test_pages "")
foreach(page color-test.pdf size-test-in.pdf size-test-cm.pdf)
    set(source ${PROJECT_SOURCE_DIR}/src/artwork/test-artwork/${page})
    add_custom_command(OUTPUT ${corvanta_test_pages_dir}/${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${corvanta_test_pages_dir}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${corvanta_test_pages_dir}/${page}
        DEPENDS ${source})
    list(APPEND corvanta_test_pages ${corvanta_test_pages_dir}/${page})
endforeach()
add_custom_target(corvanta_test_pages ALL DEPENDS ${corvanta_test_pages})
