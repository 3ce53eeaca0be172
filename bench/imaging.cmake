corvanta_bench(bench_imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging_bench.cpp DEPS corvanta_windows_print)
target_compile_definitions(bench_imaging PRIVATE
    CORVANTA_PDF_MAKER="${PROJECT_SOURCE_DIR}/tests/windows_print/make_test_pdf.py")
