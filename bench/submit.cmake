# Printing onto the test printers (the rig starts for the run when none runs already).
corvanta_bench(bench_submit SOURCES ${CMAKE_CURRENT_LIST_DIR}/submit_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/windows_print/support_imaging_fixtures.cpp
    DEPS corvanta_windows_print corvanta_platform_cups)
target_compile_definitions(bench_submit PRIVATE
    CORVANTA_PDF_MAKER="${PROJECT_SOURCE_DIR}/tests/windows_print/make_test_pdf.py")
