# The signature test of a 100 MB installer beside `minisign -V`, and the peak memory of a check
# that downloads one, against the fake update service of the tests.
corvanta_bench(bench_updates SOURCES ${CMAKE_CURRENT_LIST_DIR}/updates_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/updates/support_update_fixtures.cpp
    DEPS corvanta_updates corvanta_platform_https)
target_include_directories(bench_updates PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_updates PRIVATE
    CORVANTA_TEST_HOST_PATH="$<TARGET_FILE:corvanta-test-host>"
    CORVANTA_SOURCE_PATH="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_updates corvanta-test-host)
