# A version resource for each program of the Windows edition: Explorer's
# details, the installer's checks and the run log's "App ver:" read it.
function(photopack_windows_version target description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(QOLT_FILE_NAME "${name}.exe")
  set(QOLT_FILE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/WindowsVersion.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
