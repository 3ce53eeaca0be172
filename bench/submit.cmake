# Printing onto the test printers (the rig starts for the run when none runs already).
corvanta_bench(bench_submit SOURCES ${CMAKE_CURRENT_LIST_DIR}/submit_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/windows_print/support_imaging_fixtures.cpp
    DEPS corvanta_windows_print corvanta_platform_cups)
target_compile_definitions(bench_submit PRIVATE
    CORVANTA_PDF_MAKER="${PROJECT_SOURCE_DIR}/tests/windows_print/make_test_pdf.py")
# The benches' camera photograph, made from one that Debian ships.
add_executable(bench_camera_photo ${CMAKE_CURRENT_LIST_DIR}/camera_photo.cpp
    ${PROJECT_SOURCE_DIR}/tests/windows_print/support_imaging_fixtures.cpp)
target_link_libraries(bench_camera_photo PRIVATE corvanta_windows_print)
target_include_directories(bench_camera_photo PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_submit PRIVATE
    CORVANTA_CAMERA_PHOTO="$<TARGET_FILE:bench_camera_photo>")
add_dependencies(bench_submit bench_camera_photo)
