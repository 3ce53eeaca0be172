corvanta_bench(bench_state SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_bench.cpp DEPS corvanta_state corvanta_assistant)
