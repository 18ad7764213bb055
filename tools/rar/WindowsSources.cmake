# The archiver's Windows sources (included by CMakeLists.txt on WIN32). A source
# that uses POSIX or OpenSSL has its Windows counterpart <name>_win.cpp beside it.
set(qolt_rar5_windows_counterparts
  AesCbc.cpp
  AesCbcTogether.cpp
  BackgroundWriteback.cpp
  CoreDumps.cpp
  ExtractTarget.cpp
  FileCollector.cpp
  FileInput.cpp
  PasswordInput.cpp
  RandomSource.cpp
  Sha256Mac.cpp
  TempArchiveFile.cpp
  TempFileRegistry.cpp
  WipeBytes.cpp)
# POSIX only, with no use on Windows (unnamed files: O_TMPFILE).
set(qolt_rar5_posix_only UnnamedFile.cpp)
# Not ported yet: left out of the Windows build, and with them the two programs.
set(qolt_rar5_windows_missing)

get_target_property(qolt_rar5_posix_sources qolt_rar5 SOURCES)
set(qolt_rar5_windows_sources)
foreach(source IN LISTS qolt_rar5_posix_sources)
  if(source IN_LIST qolt_rar5_windows_counterparts)
    string(REGEX REPLACE "\\.cpp$" "_win.cpp" source ${source})
    list(APPEND qolt_rar5_windows_sources ${source})
  elseif(NOT source IN_LIST qolt_rar5_windows_missing AND NOT source IN_LIST qolt_rar5_posix_only)
    list(APPEND qolt_rar5_windows_sources ${source})
  endif()
endforeach()
# The few POSIX calls of otherwise portable sources (fnmatch, futimens,
# localtime_r) come from win32-compat/ and the C library.
list(APPEND qolt_rar5_windows_sources PosixCompat_win.cpp)
set_property(TARGET qolt_rar5 PROPERTY SOURCES ${qolt_rar5_windows_sources})
target_include_directories(qolt_rar5 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32-compat)
target_compile_definitions(qolt_rar5 PRIVATE _POSIX_THREAD_SAFE_FUNCTIONS)

if(qolt_rar5_windows_missing)
  set_target_properties(rar unrar PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()

# Each program starts in wmain (ToolMain_win.cpp), which hands its own main
# the arguments in UTF-8.
foreach(tool rar unrar)
  get_target_property(tool_sources ${tool} SOURCES)
  set_source_files_properties(${tool_sources} TARGET_DIRECTORY ${tool}
                              PROPERTIES COMPILE_DEFINITIONS main=qolt_tool_main)
  target_sources(${tool} PRIVATE ToolMain_win.cpp)
  target_link_options(${tool} PRIVATE -municode)
endforeach()
