# The print pipeline against the standard tools (pdftoppm, mutool draw, LittleCMS).
add_executable(bench_raster_pages ${CMAKE_CURRENT_LIST_DIR}/raster_pages.cpp)
target_link_libraries(bench_raster_pages PRIVATE corvanta_windows_print)
corvanta_bench(bench_pipeline SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeline_bench.cpp DEPS corvanta_windows_print)
target_compile_definitions(bench_pipeline PRIVATE
    CORVANTA_RASTER_PAGES="$<TARGET_FILE:bench_raster_pages>")
add_dependencies(bench_pipeline bench_raster_pages)
