# The hot folder beside print_file through the test host on the test printers (the rig starts
# for the run when none runs already), and the CPU of one loop turn over a large baseline. A plain
# program: its figures are whole runs, not repeated iterations.
add_executable(bench_hot_folder ${CMAKE_CURRENT_LIST_DIR}/hot_folder_bench.cpp)
target_link_libraries(bench_hot_folder PRIVATE corvanta_automation corvanta_test_host_client)
add_dependencies(bench_hot_folder corvanta-test-host)
