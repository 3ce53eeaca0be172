# Modules call each other both ways (the engine and its bridge, the shell and its commands); the linker
# then needs each cycle of static libraries repeated a few times on its command line.
function(corvanta_allow_cycles target)
    set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# corvanta_module(NAME [DEPS target...] [PKG pkgconfig-target...])
# One static library per source folder, named corvanta_<NAME>; headers are included as "<folder>/<file>.hpp".
function(corvanta_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_library(corvanta_${name} STATIC ${sources})
        target_include_directories(corvanta_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(corvanta_${name} PUBLIC ${ARG_DEPS})
        corvanta_allow_cycles(corvanta_${name})
    else()
        add_library(corvanta_${name} INTERFACE)
        target_include_directories(corvanta_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(corvanta_${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# corvanta_test(NAME SOURCES... DEPS target...) — one GoogleTest executable registered with ctest.
function(corvanta_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "CORVANTA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(corvanta_add_subfolders root)
    file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${root}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# corvanta_prefixed_module(NAME GLOBS pattern... [DEPS target...]) — a library from some files of one folder.
function(corvanta_prefixed_module name)
    cmake_parse_arguments(ARG "" "" "GLOBS;DEPS" ${ARGN})
    set(sources "")
    foreach(pattern ${ARG_GLOBS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(corvanta_${name} STATIC ${sources})
        target_include_directories(corvanta_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(corvanta_${name} PUBLIC ${ARG_DEPS})
        corvanta_allow_cycles(corvanta_${name})
    else()
        add_library(corvanta_${name} INTERFACE)
        target_include_directories(corvanta_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(corvanta_${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# corvanta_test_folder(DEPS target...) — one GoogleTest executable per *_test.cpp of the folder, so that
# each test file builds on its own.
function(corvanta_test_folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
    foreach(test ${tests})
        get_filename_component(stem ${test} NAME_WE)
        corvanta_test(${folder}_${stem} SOURCES ${test} ${support} DEPS ${ARG_DEPS})
    endforeach()
endfunction()

# corvanta_uses_test_host(target...) — tests that run corvanta-test-host as the front end meets it:
# they get the host client (tests/support/test_host.hpp), the host's path as CORVANTA_TEST_HOST, and
# the host built before them.
function(corvanta_uses_test_host)
    foreach(target ${ARGN})
        target_link_libraries(${target} PRIVATE corvanta_test_host_client)
        add_dependencies(${target} corvanta-test-host)
    endforeach()
endfunction()
