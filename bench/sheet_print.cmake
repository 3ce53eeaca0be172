# One sheet of 40 MiB prepared and printed by hand through the test host against the test printers
# (run inside tests/rig/test-printers run): wall time of each command and the host's peak memory
# above its resident size before the first.
add_executable(bench_sheet_print ${CMAKE_CURRENT_LIST_DIR}/sheet_print_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/manual_session.cpp)
target_include_directories(bench_sheet_print PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_sheet_print PRIVATE corvanta_account_test_rig corvanta_live_events
    corvanta_main corvanta_platform_imaging GTest::gtest GTest::gtest_main)
corvanta_uses_test_host(bench_sheet_print)
