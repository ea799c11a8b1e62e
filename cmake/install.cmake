# Where `cmake --install` puts Nodebell, and the Debian package made by CPack.
#
#   cmake --install build --prefix /usr/local
#
#   <prefix>/bin/nodebell
#   <prefix>/share/man/man1/nodebell.1
#   <prefix>/lib/systemd/system/nodebell@.path, nodebell@.service
#   <prefix>/share/doc/nodebell/README.md, examples/
#
# The package (scripts/package.sh, or `cmake --build build --target package`)
# installs the same files under /usr.
include(GNUInstallDirs)

set(NODEBELL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit templates go, relative to the install prefix")

install(TARGETS nodebell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/nodebell.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES systemd/nodebell@.path systemd/nodebell@.service
        DESTINATION ${NODEBELL_SYSTEMD_UNIT_DIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example node keeps its CR LF line ends and its 256-byte node.dat.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nodebell)
# The program calls itself version 2.00 on its screen; the package agrees.
set(CPACK_PACKAGE_VERSION "2.00")
set(CPACK_PACKAGE_VENDOR "Nodebell developers")
set(CPACK_PACKAGE_CONTACT "Nodebell developers <nodebell@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Nodebell developers <nodebell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sets a BBS node's page bell by command or by caller list")
# CPack puts the summary first and indents every line of the rest itself; an
# empty line becomes the " ." that separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nodebell sets the page-bell flag (bytes 115-116 of node.dat) of one node
of a Tribbs bulletin-board system. By command (nodebell node1.cfg On or
Off) it turns the bell on or off; in list mode (nodebell node1.cfg) it
reads the drop file tribbs.sys for the caller on line and turns the bell
on only for the callers listed in ringlist.txt, unless quiet hours in the
configuration file say to leave it alone. Every run paints an 80x25
colour status screen.

systemd unit templates (nodebell@.path, nodebell@.service) run list mode
whenever the BBS writes a node's drop file.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Dependencies from the libraries the binary really links (none for a static
# binary): dpkg-shlibdeps, from dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
