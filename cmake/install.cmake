# Where `cmake --install` puts Nodebell, and the metadata of its packages.
#
#   cmake --install build --prefix /usr/local
#
#   <prefix>/bin/nodebell
#   <prefix>/share/man/man1/nodebell.1.gz
#   <prefix>/lib/systemd/system/nodebell@.path, nodebell@.service
#   <prefix>/share/doc/nodebell/README.md, docs/, examples/, copyright,
#                               changelog.gz
#
# The service names the program where this very install puts it:
# <prefix>/bin/nodebell, also for a prefix given only to `cmake --install`.
# The Debian package and the release archive (scripts/package.sh) are made
# from installs of their own builds.
include(GNUInstallDirs)

# The packages' metadata: version and maintainer here, the rest of the
# Debian package's control file in packaging/deb/control.in.
#
# SPDX-License-Identifier: MIT
# (the text: LICENSE; in the Debian package: packaging/deb/copyright, where
# the same licence bears Debian's name for it, Expat)
#
# The packages bear the version the program shows on its screen.
set(NODEBELL_PACKAGE_VERSION ${PROJECT_VERSION})
set(NODEBELL_PACKAGE_MAINTAINER "Nodebell developers <nodebell@example.org>")

set(NODEBELL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit templates go, relative to the install prefix")

install(TARGETS nodebell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Compressed files as Debian wants them: gzip -9n stores no name and no
# time, so the same source gives the same bytes on every build.
set(nodebell_manual_gz ${CMAKE_CURRENT_BINARY_DIR}/nodebell.1.gz)
set(nodebell_changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
set(nodebell_control ${CMAKE_CURRENT_BINARY_DIR}/deb/control)
configure_file(packaging/deb/control.in ${nodebell_control} @ONLY)
add_custom_command(
  OUTPUT ${nodebell_manual_gz}
  COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${CMAKE_CURRENT_SOURCE_DIR}/man/nodebell.1
          ${nodebell_manual_gz}
  DEPENDS man/nodebell.1
  VERBATIM)
add_custom_command(
  OUTPUT ${nodebell_changelog_gz}
  COMMAND sh -c "sh \"$1\" \"$2\" \"$3\" | gzip -9n >\"$4\"" sh
          ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb/changelog.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${nodebell_control} ${nodebell_changelog_gz}
  DEPENDS CHANGELOG.md packaging/deb/changelog.sh ${nodebell_control}
  VERBATIM)
add_custom_target(nodebell_documents ALL DEPENDS ${nodebell_manual_gz} ${nodebell_changelog_gz})
install(FILES ${nodebell_manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The units are written at install time, when CMAKE_INSTALL_PREFIX is the
# prefix of this install (a --prefix given to cmake --install included).
# systemd runs on Linux alone: another POSIX system gets no units.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  install(CODE "
    set(nodebell_units_source \"${CMAKE_CURRENT_SOURCE_DIR}/systemd\")
    set(nodebell_units_work \"${CMAKE_CURRENT_BINARY_DIR}/installed-units\")
    set(nodebell_unit_dir \"${NODEBELL_SYSTEMD_UNIT_DIR}\")
    set(nodebell_bin_dir \"${CMAKE_INSTALL_BINDIR}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/install_units.cmake\")
  ")
endif()

# The README with what it links to (the pictures, docs/), the licence and
# the changes, and the example node (its CR LF line ends and its 256-byte
# node.dat kept).
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES packaging/deb/copyright ${nodebell_changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
