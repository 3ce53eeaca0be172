# A 40 MiB sheet download beside curl(1) of the same file in one run, inside the file host's
# network namespace (needs root), and decoding a 4 MiB page of prints.
corvanta_bench(bench_sheet_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheet_download_bench.cpp
    DEPS corvanta_events_api corvanta_file_host_rig)
