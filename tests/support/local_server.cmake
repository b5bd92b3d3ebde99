# zamuro_local_server: what a test needs to include tests/support/local_server.h.
# Debian's cpp-httplib is a compiled library, found through pkg-config.
if(NOT TARGET zamuro_local_server)
    find_package(Threads REQUIRED)
    pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    add_library(zamuro_local_server INTERFACE)
    target_include_directories(zamuro_local_server INTERFACE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(zamuro_local_server INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)
endif()
