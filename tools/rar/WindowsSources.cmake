# The archiver's Windows sources (included by CMakeLists.txt on WIN32). A source
# that uses POSIX or OpenSSL has its Windows counterpart <name>_win.cpp beside it.
set(qolt_rar5_windows_counterparts
  AesCbc.cpp
  RandomSource.cpp
  Rar5Keys.cpp)
# Not ported yet: left out of the Windows build, and with them the two programs.
set(qolt_rar5_windows_missing
  ArchiveInput.cpp
  ArchiveTester.cpp
  ExtractTarget.cpp
  FileCollector.cpp
  TempArchiveFile.cpp
  TempFileRegistry.cpp)

get_target_property(qolt_rar5_posix_sources qolt_rar5 SOURCES)
set(qolt_rar5_windows_sources)
foreach(source IN LISTS qolt_rar5_posix_sources)
  if(source IN_LIST qolt_rar5_windows_counterparts)
    string(REGEX REPLACE "\\.cpp$" "_win.cpp" source ${source})
    list(APPEND qolt_rar5_windows_sources ${source})
  elseif(NOT source IN_LIST qolt_rar5_windows_missing)
    list(APPEND qolt_rar5_windows_sources ${source})
  endif()
endforeach()
set_property(TARGET qolt_rar5 PROPERTY SOURCES ${qolt_rar5_windows_sources})

if(qolt_rar5_windows_missing)
  set_target_properties(rar unrar PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
