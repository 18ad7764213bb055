# Cross-builds the Windows edition with Debian's mingw-w64 (the posix flavour,
# which has std::thread); test programs run under wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QOLT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QOLT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOLT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QOLT_MINGW_TRIPLE}-windres)

# Libraries come from the mingw tree and from what this build makes itself
# (deps/); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QOLT_MINGW_TRIPLE} ${CMAKE_BINARY_DIR}/deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe must run on a bare Windows: no libgcc, libstdc++ or winpthread DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine keeps its prefix inside the build tree, so builds never share one. The
# emulator runs the test programs, which all write before they can fail.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run --prefix=${CMAKE_BINARY_DIR}/wine
    --again-if-silent)
