# Every module library records its folder's files (sources and headers) here, so that the layer check
# (scripts/check-layers) knows which library each header belongs to and what it declares.
function(corvanta_record_module target)
    set_property(GLOBAL APPEND PROPERTY CORVANTA_MODULES ${target})
    set_property(TARGET ${target} PROPERTY CORVANTA_FILES ${ARGN})
endfunction()

# Writes <build>/corvanta_layers.txt: one "module <target> <declared dependency>..." line per module
# library and one "file <target> <path>" line per file it holds. Called once, after every folder.
function(corvanta_write_layers)
    get_property(modules GLOBAL PROPERTY CORVANTA_MODULES)
    set(text "")
    foreach(target ${modules})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(deps ${target} LINK_LIBRARIES)
        endif()
        set(line "module ${target}")
        foreach(dep ${deps})
            if(dep MATCHES "^corvanta_")
                string(APPEND line " ${dep}")
            endif()
        endforeach()
        string(APPEND text "${line}\n")
        get_target_property(files ${target} CORVANTA_FILES)
        foreach(file ${files})
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
            string(APPEND text "file ${target} ${relative}\n")
        endforeach()
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/corvanta_layers.txt "${text}")
endfunction()

# A static library of these files, or an interface library when they are only headers.
function(corvanta_library target)
    cmake_parse_arguments(ARG "" "" "FILES;DEPS" ${ARGN})
    set(sources ${ARG_FILES})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
    corvanta_record_module(${target} ${ARG_FILES})
endfunction()

# The files of this folder whose names (without .cpp/.hpp) match one of the patterns.
function(corvanta_folder_files out)
    set(found "")
    foreach(pattern ${ARGN})
        file(GLOB matches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern}.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${pattern}.hpp)
        list(APPEND found ${matches})
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvanta_module(NAME [FILES stem...] [EXCLUDE stem...] [DEPS target...])
# One static library per source folder, named corvanta_<NAME>; headers are included as "<folder>/<file>.hpp".
# A folder whose lower library other modules read keeps it in a subfolder of its own
# (src/<folder>/<sub>, corvanta_<folder>_<sub>, headers included as "<folder>/<sub>/<file>.hpp"), so
# that listing the folder shows the order. Where one folder holds several libraries side by side (one
# per service in src/platform), FILES names the files of one (name patterns without the extension,
# e.g. "cups_*") and EXCLUDE leaves files out of the rest.
function(corvanta_module name)
    cmake_parse_arguments(ARG "" "" "FILES;EXCLUDE;DEPS" ${ARGN})
    if(ARG_FILES)
        corvanta_folder_files(files ${ARG_FILES})
    else()
        corvanta_folder_files(files "*")
    endif()
    if(ARG_EXCLUDE)
        corvanta_folder_files(excluded ${ARG_EXCLUDE})
        if(excluded)
            list(REMOVE_ITEM files ${excluded})
        endif()
    endif()
    corvanta_library(corvanta_${name} FILES ${files} DEPS ${ARG_DEPS})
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

# The folders of DIR that have a CMakeLists.txt.
function(corvanta_listed_folders out dir)
    file(GLOB children LIST_DIRECTORIES true ${dir}/*)
    set(found "")
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            list(APPEND found ${child})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvanta_add_subfolders(ROOT) — every folder of ROOT that has a CMakeLists.txt, and every subfolder of
# such a folder that has one of its own (the folder's lower library), the subfolders first.
function(corvanta_add_subfolders root)
    corvanta_listed_folders(folders ${PROJECT_SOURCE_DIR}/${root})
    foreach(folder ${folders})
        corvanta_listed_folders(subfolders ${folder})
        foreach(subfolder ${subfolders})
            add_subdirectory(${subfolder})
        endforeach()
        add_subdirectory(${folder})
    endforeach()
endfunction()

# corvanta_prefixed_module(NAME GLOBS pattern.cpp... [DEPS target...]) — a library from the files of one
# folder whose names match the patterns (their headers included).
function(corvanta_prefixed_module name)
    cmake_parse_arguments(ARG "" "" "GLOBS;DEPS" ${ARGN})
    list(TRANSFORM ARG_GLOBS REPLACE "\\.cpp$" "")
    corvanta_module(${name} FILES ${ARG_GLOBS} DEPS ${ARG_DEPS})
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
