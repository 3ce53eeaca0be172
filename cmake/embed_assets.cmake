# Embedding a built front end into the program: corvanta_embed_assets() compiles the files of a folder
# into a library holding the asset table; corvanta_frontend_assets() first builds frontend/ with Vite.
include_guard(GLOBAL)

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET GLOBAL libbrotlienc libbrotlidec)

add_executable(corvanta_embed_assets_tool ${CMAKE_CURRENT_LIST_DIR}/embed_assets_tool.cpp)
target_link_libraries(corvanta_embed_assets_tool PRIVATE PkgConfig::BROTLI)

# corvanta_embed_assets(<target> FOLDER dir NAMESPACE ns FUNCTION name [DEPENDS file...])
# A static library whose generated source defines `::app::AssetTable ns::name()` over the folder.
function(corvanta_embed_assets target)
    cmake_parse_arguments(ARG "" "FOLDER;NAMESPACE;FUNCTION" "DEPENDS" ${ARGN})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    add_custom_command(OUTPUT ${source}
        COMMAND corvanta_embed_assets_tool ${ARG_FOLDER} ${source} ${ARG_NAMESPACE} ${ARG_FUNCTION}
        DEPENDS corvanta_embed_assets_tool ${ARG_DEPENDS}
        COMMENT "Embedding ${ARG_FOLDER}"
        VERBATIM)
    add_library(${target} STATIC ${source})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# corvanta_frontend_assets(<target>)
# Builds frontend/ with Vite into this build folder and embeds the result as app::embedded_asset_table().
function(corvanta_frontend_assets target)
    set(frontend ${PROJECT_SOURCE_DIR}/frontend)
    set(dist ${CMAKE_CURRENT_BINARY_DIR}/frontend-dist)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/frontend-dist.stamp)
    find_program(CORVANTA_NODE node REQUIRED)
    if(NOT EXISTS ${frontend}/node_modules/vite/bin/vite.js)
        message(WARNING "frontend/node_modules is missing: run scripts/install-deps before building the window.")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${frontend}/src/* ${frontend}/public/*)
    list(FILTER sources EXCLUDE REGEX "\\.test\\.[jt]sx?$")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CORVANTA_NODE} ${frontend}/node_modules/vite/bin/vite.js build
                --outDir ${dist} --emptyOutDir --logLevel warn
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        WORKING_DIRECTORY ${frontend}
        DEPENDS ${sources} ${frontend}/index.html ${frontend}/vite.config.js
                ${frontend}/package.json ${frontend}/package-lock.json
        COMMENT "Building the front end with Vite"
        VERBATIM)
    corvanta_embed_assets(${target} FOLDER ${dist} NAMESPACE app FUNCTION embedded_asset_table
        DEPENDS ${stamp})
endfunction()
