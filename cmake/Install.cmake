# Installation and the .deb package.
#
#   bin/                              the programs
#   share/verdalo/Data/Config.ini     the default settings (copied into the
#                                     user's data folder on first use)
#   share/verdalo/help/               the help pages
#   share/applications/, share/icons/ the desktop entry and its icon
#   share/doc/verdalo-suite/          README and docs
#
# The programs find share/verdalo/ from their own folder (../share/verdalo),
# so an installed tree works under any prefix.
include(GNUInstallDirs)
set(VERDALO_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/verdalo)
set(VERDALO_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/verdalo-suite)

foreach(_program Verdalo_Suite verdalo verdalo-unitsim SLU_RSSI_Monitor)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES Data/Config.ini DESTINATION ${VERDALO_INSTALL_SHAREDIR}/Data)
install(DIRECTORY help/ DESTINATION ${VERDALO_INSTALL_SHAREDIR}/help)
install(FILES packaging/verdalo-suite.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/verdalo-suite.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES README.md CONTRIBUTING.md DESTINATION ${VERDALO_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${VERDALO_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verdalo-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Verdalo Suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "installer's tool for radio-linked irrigation networks (field units and hubs)")
set(CPACK_PACKAGE_DESCRIPTION
    "Verdalo Suite talks to the field units (SLU) and hubs (HCU) of a radio-linked
irrigation network over a serial line: it reads a unit, shows what it is, edits
its setup, keeps setups in profile files and sends them back. The package holds
the desktop suite, the verdalo command line and the verdalo-unitsim unit
simulator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Verdalo Suite developers")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Library dependencies come from dpkg-shlibdeps; Qt's platform plugins are
# loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET Verdalo_Suite)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
include(CPack)
