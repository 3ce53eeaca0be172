corvanta_bench(bench_imaging SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging_bench.cpp DEPS corvanta_windows_print)
target_compile_definitions(bench_imaging PRIVATE
    CORVANTA_PDF_MAKER="${PROJECT_SOURCE_DIR}/tests/windows_print/make_test_pdf.py")
# The pdftoppm baseline leaves nothing in the folder it runs in.
add_test(NAME bench_imaging_baseline_writes_no_file
    COMMAND sh -c "folder=$(mktemp -d) && cd \"$folder\" || exit 1; \"$0\" --benchmark_filter=pdftoppm_300_dpi --benchmark_min_time=0.01 >/dev/null; ran=$?; left=$(ls -A); cd / && rm -rf \"$folder\"; test $ran -eq 0 && test -z \"$left\""
            $<TARGET_FILE:bench_imaging>)
