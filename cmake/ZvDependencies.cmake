# Every outside library comes from a Debian package (scripts/packages.txt lists them).
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(PkgConfig REQUIRED)
# libzip's CMake package file names tools Debian ships separately; its pkg-config file is complete.
pkg_check_modules(ZV_LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Standalone Asio (libasio-dev) is header-only: game-server sockets, no Boost.
find_path(ZV_ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(zv_asio INTERFACE)
target_include_directories(zv_asio SYSTEM INTERFACE ${ZV_ASIO_INCLUDE_DIR})
target_compile_definitions(zv_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(zv_asio INTERFACE Threads::Threads)
add_library(Asio::Asio ALIAS zv_asio)
