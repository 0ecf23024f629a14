# The Debian package (cmake --build build --target package): the programs a
# sysop runs in /usr/bin, the helpers with generic names (viewer, pkzip,
# pkunzip) in /usr/lib/zep-tools, zepcfg.ovr, the NPC lists and sysop.doc in
# /usr/share/zep, the manual pages, the documentation and the examples of
# scheduled league runs in /usr/share/doc/zep-tools, and the shared
# libraries the programs link as its dependencies (dpkg-shlibdeps).
set(ZEP_PACKAGE_NAME zep-tools)
set(ZEP_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${ZEP_PACKAGE_NAME})

# The version every program shows with --version.
file(STRINGS ${CMAKE_SOURCE_DIR}/lib/host/version.h ZEP_VERSION_LINE REGEX "kToolsVersion\\[\\] = \"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" ZEP_VERSION "${ZEP_VERSION_LINE}")

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/league.md DESTINATION ${ZEP_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${ZEP_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/examples/zep-league@.service
              ${CMAKE_SOURCE_DIR}/packaging/examples/zep-league@.timer
              ${CMAKE_SOURCE_DIR}/packaging/examples/zep-binkd.service
              ${CMAKE_SOURCE_DIR}/packaging/examples/crontab
        DESTINATION ${ZEP_DOC_DIR}/examples)
# Debian keeps the changelog compressed, without a time stamp in it.
set(ZEP_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${ZEP_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${ZEP_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(zep_changelog ALL DEPENDS ${ZEP_CHANGELOG_GZ})
install(FILES ${ZEP_CHANGELOG_GZ} DESTINATION ${ZEP_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${ZEP_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEP_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ZEP_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "zep-tools developers <zep-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop tools of the BBS door game Zuzazod & Ivivu")
set(CPACK_PACKAGE_DESCRIPTION "The Linux re-make of the sysop-side toolset of the multi-player BBS
door game Zuzazod & Ivivu: the configuration editor zepcfg, the InterBBS
exchange zepibbs, the league rankings lgrank, the NPC generator npcgen,
the player-file tools dremmick, plyrupg and onnowfix, the door set-up
ddsetup, the text viewer and the league's archivers pkzip and pkunzip.
.
They read and write the game's data files byte for byte as the game and
the other boards of a league expect, in a terminal or from cron and BBS
events, and come with manual pages, a league guide and examples of
nightly league runs (systemd units, a crontab line).")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only what the install rules name; no tests, benchmarks or fuzz targets.
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\.git/")
include(CPack)
