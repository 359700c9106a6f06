# Every outside library comes from a Debian package (scripts/packages.txt lists them).
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(PkgConfig REQUIRED)
# libzip's CMake package file names tools Debian ships separately; its pkg-config file is complete.
pkg_check_modules(ZV_LIBZIP REQUIRED IMPORTED_TARGET libzip)
