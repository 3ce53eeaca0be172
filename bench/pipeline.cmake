# The print pipeline against the standard tools (pdftoppm, mutool draw, LittleCMS).
add_executable(bench_raster_pages ${CMAKE_CURRENT_LIST_DIR}/raster_pages.cpp)
target_link_libraries(bench_raster_pages PRIVATE corvanta_windows_print)
corvanta_bench(bench_pipeline SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_bench.cpp DEPS corvanta_windows_print)
target_compile_definitions(bench_pipeline PRIVATE
    CORVANTA_RASTER_PAGES="$<TARGET_FILE:bench_raster_pages>")
add_dependencies(bench_pipeline bench_raster_pages)
# bench_pipeline and its contenders leave nothing in the folder they run in.
add_test(NAME bench_pipeline_writes_no_file
    COMMAND sh -c "folder=$(mktemp -d) && cd \"$folder\" || exit 1; \"$0\" --benchmark_filter=vector_form --benchmark_min_time=0.01 >/dev/null; ran=$?; left=$(ls -A); cd / && rm -rf \"$folder\"; test $ran -eq 0 && test -z \"$left\""
            $<TARGET_FILE:bench_pipeline>)
