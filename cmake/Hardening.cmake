# The usual hardening for optimised Linux builds (the package is one): fortified
# libc calls, stack protector and clash protection, control-flow protection, full
# RELRO. Sanitizer and fuzz builds do without, since the fortified wrappers would
# hide accesses from the sanitizers.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(PHOTOPACK_HARDENED OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT PHOTOPACK_SANITIZE AND NOT PHOTOPACK_BUILD_FUZZ)
  set(PHOTOPACK_HARDENED ON)
endif()

if(PHOTOPACK_HARDENED)
  # Debian's compilers do not set a level; others may, so replace it.
  target_compile_options(qolt_options INTERFACE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "PHOTOPACK_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      target_compile_options(qolt_options INTERFACE ${flag})
    endif()
  endforeach()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" PHOTOPACK_HAS_FULL_RELRO)
  if(PHOTOPACK_HAS_FULL_RELRO)
    target_link_options(qolt_options INTERFACE "LINKER:-z,relro,-z,now")
  endif()
endif()
