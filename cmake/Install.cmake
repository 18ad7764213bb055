# The deployed layout and the Debian package.
#
#   <prefix>/lib/photopack/            photopack, photopack-cli, photopack-cli-fix (the
#                                      program directory)
#   <prefix>/lib/photopack/bin/        rar, unrar (the tools directory)
#   <prefix>/bin/                      launchers: symlinks into the program directory, so
#                                      that /proc/self/exe still names the program directory
#   <prefix>/share/applications/       photopack.desktop
#   <prefix>/share/icons/hicolor/      photopack.svg and PNG sizes
#   <prefix>/share/man/man1/           photopack.1.gz, photopack-cli.1.gz
#   <prefix>/share/doc/photopack/      README.deployment
include(GNUInstallDirs)

# Not GNUInstallDirs' multiarch lib directory: a private program directory, as Debian
# policy allows for /usr/lib/<package>.
set(PHOTOPACK_INSTALL_PROGRAM_DIR lib/photopack)
set(PHOTOPACK_INSTALL_TOOLS_DIR ${PHOTOPACK_INSTALL_PROGRAM_DIR}/bin)
set(photopack_packaging_src ${CMAKE_SOURCE_DIR}/packaging)
set(photopack_packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${photopack_packaging_out}/launchers)

set(photopack_programs photopack-cli)
# Started by photopack-cli only, so no launcher.
set(photopack_helpers)
if(TARGET photopack-cli-fix)
  list(APPEND photopack_helpers photopack-cli-fix)
endif()
if(TARGET photopack)
  list(PREPEND photopack_programs photopack)
endif()

install(TARGETS ${photopack_programs} ${photopack_helpers}
        RUNTIME DESTINATION ${PHOTOPACK_INSTALL_PROGRAM_DIR})
install(TARGETS rar unrar RUNTIME DESTINATION ${PHOTOPACK_INSTALL_TOOLS_DIR})

# Relative links keep working under DESTDIR, in a package's data and after a move.
file(RELATIVE_PATH photopack_launcher_target ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${PHOTOPACK_INSTALL_PROGRAM_DIR})
foreach(program ${photopack_programs})
  file(CREATE_LINK ${photopack_launcher_target}/${program}
       ${photopack_packaging_out}/launchers/${program} SYMBOLIC)
  install(FILES ${photopack_packaging_out}/launchers/${program}
          DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# Man pages, gzipped as Debian ships them; -n keeps the bytes free of time stamps.
set(photopack_man_pages photopack-cli.1)
if(TARGET photopack)
  list(APPEND photopack_man_pages photopack.1)
endif()
set(photopack_man_gz)
foreach(page ${photopack_man_pages})
  configure_file(${photopack_packaging_src}/${page} ${photopack_packaging_out}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${photopack_packaging_out}/${page}.gz
    COMMAND gzip -9nf -k ${photopack_packaging_out}/${page}
    DEPENDS ${photopack_packaging_out}/${page}
    COMMENT "Compressing man page ${page}")
  list(APPEND photopack_man_gz ${photopack_packaging_out}/${page}.gz)
endforeach()
add_custom_target(photopack_man_pages ALL DEPENDS ${photopack_man_gz})
install(FILES ${photopack_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${photopack_packaging_src}/README.deployment DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET photopack)
  install(FILES ${photopack_packaging_src}/photopack.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The window's own icon is the one source; the PNGs are rendered from it by
  # packaging/render-icons.
  install(FILES ${CMAKE_SOURCE_DIR}/src/app/photopack.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${photopack_packaging_src}/icons/photopack-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME photopack.png)
  endforeach()
endif()

# --- Debian package ---------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME photopack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "photopack")
set(CPACK_PACKAGE_CONTACT "photopack maintainers <maintainers@photopack.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check and pack exam candidate photos (检查并压缩批量导入的相片)")
# CPack puts the summary first and indents each line of this body itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "An operator chooses a folder holding one JPEG photo per exam candidate. The
program checks every file (JPEG by name and content, at most 1024 KB, a
width-to-height proportion close to 390:567), reports failures and warnings
and, when nothing failed, packs the folder into a password-protected RAR
archive (.uif) beside it and tests it.

Ships the window program photopack, the console companion photopack-cli and
a RAR 5.0 archiver and tester of its own in /usr/lib/photopack/bin.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Libraries the programs link, by name, for a machine without dpkg-shlibdeps;
# with it, the versions come from the binaries themselves.
set(photopack_linked_depends libjpeg62-turbo libssl3 zlib1g)
# libvips decodes, turns, scales and encodes the corrected copies; its package
# carries the ImageMagick module that reads BMP.
list(APPEND photopack_linked_depends libvips42)
# Loaded, not linked: the SVG icon engine for the window icon, and a font that
# has the Chinese texts.
set(photopack_runtime_depends)
if(TARGET photopack)
  list(PREPEND photopack_linked_depends libqt6widgets6 libqt6gui6 libqt6core6)
  list(APPEND photopack_runtime_depends libqt6svg6 "fonts-noto-cjk | fonts-wqy-zenhei")
endif()
find_program(PHOTOPACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PHOTOPACK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(photopack_depends ${photopack_runtime_depends})
else()
  set(photopack_depends ${photopack_linked_depends} ${photopack_runtime_depends})
endif()
list(JOIN photopack_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
