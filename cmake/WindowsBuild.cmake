# What the Windows edition (cmake/toolchain-mingw64.cmake) sets for every folder;
# each folder picks its own Windows sources, a service's *_win.cpp beside its
# POSIX source. Libraries this build makes itself (libjpeg, Little CMS,
# GoogleTest) are looked for in <build>/deps, where scripts/package-windows
# installs them.
if(PHOTOPACK_SANITIZE OR PHOTOPACK_BUILD_FUZZ OR PHOTOPACK_BUILD_BENCH)
  message(FATAL_ERROR "The Windows build has no sanitizer, fuzzing or benchmark variant")
endif()

# Wide ("W") Windows calls by default, for Windows 10 and later.
target_compile_definitions(qolt_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                  _WIN32_WINNT=0x0A00)
# libz.dll.a would tie every program to zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

find_package(JPEG)
if(NOT JPEG_FOUND OR NOT JPEG_LIBRARY MATCHES "\\.a$")
  message(FATAL_ERROR "No static libjpeg for Windows in ${CMAKE_BINARY_DIR}/deps: "
                      "scripts/package-windows builds it from Debian's source package")
endif()

include(cmake/WindowsVersion.cmake)

