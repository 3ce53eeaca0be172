# One watcher cycle's local work on journals of 1,000 and 10,000 items, against an instant
# service and printer, and the peak memory of a 40 MiB sheet from fetch to spool to print.
corvanta_bench(bench_watcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/watcher_bench.cpp
    DEPS corvanta_live_events corvanta_state)
target_include_directories(bench_watcher PRIVATE ${PROJECT_SOURCE_DIR}/tests)
