# The Windows edition (cmake/toolchain-mingw64.cmake): the parts ported so far,
# built statically from the same sources, each Windows service in a *_win.cpp
# beside its POSIX source. Libraries this build makes itself (libjpeg, GoogleTest)
# are looked for in <build>/deps, where scripts/package-windows installs them.
if(PHOTOPACK_SANITIZE OR PHOTOPACK_BUILD_FUZZ)
  message(FATAL_ERROR "The Windows build has no sanitizer or fuzzing variant")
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

add_subdirectory(src/platform)
add_subdirectory(src/log)
add_subdirectory(src/run-model)
add_subdirectory(src/check)
add_subdirectory(src/packer)
add_subdirectory(src/fix)
add_subdirectory(src/cli)
add_subdirectory(src/window-text)
add_subdirectory(tools/rar)
add_subdirectory(src/app-win32)

photopack_windows_version(photopack "检查并压缩批量导入的相片")
photopack_windows_version(photopack-cli "检查并压缩批量导入的相片（命令行）")
photopack_windows_version(rar "photopack 的 RAR 5.0 压包程序")
photopack_windows_version(unrar "photopack 的 RAR 5.0 测试和解包程序")

if(PHOTOPACK_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
  add_subdirectory(tests/app-win32)
endif()
