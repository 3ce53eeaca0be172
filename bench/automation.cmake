corvanta_bench(bench_automation SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_bench.cpp DEPS corvanta_automation)
