include(${CMAKE_CURRENT_LIST_DIR}/updates/updates.cmake)
