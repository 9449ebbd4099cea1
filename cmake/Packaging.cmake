# The Debian package: `cpack -G DEB` in the build folder writes avelin_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME avelin)
set(CPACK_PACKAGE_VENDOR "Tarvel Webhosting")
set(CPACK_PACKAGE_CONTACT "Tarvel Webhosting <avelin@tarvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tells which domain names are still free")
set(CPACK_PACKAGE_DESCRIPTION "Avelin checks a list of domain names, typed in or imported from a text file,
against the registries (RDAP, then WHOIS) and logs for each whether it is still
free to register. The window (German) brings its own check service;
avelin-server offers the same service to several windows and comes with a
systemd user unit; avelin-check checks long lists on the command line, as
fast as the registries allow, with text, CSV or JSON output.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries' own packages only recommend, and dpkg-shlibdeps, which sees linked
# libraries only, cannot know; the libraries follow. Without the certificates no RDAP lookup
# verifies its server; without the platform plugins the window cannot open; without Qt's
# translations every program says so when it starts, and speaks English in part; the
# window's layout is measured for Liberation Sans, and cuts captions off in another font;
# without the time zones a registry's daily limit would not end at its own midnight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2, tzdata")
# Help and log view open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The system's check service as debhelper installs a service not enabled at installation:
# restarted by an upgrade while it runs, and leaving no link behind after a purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/debian/postinst ${CMAKE_SOURCE_DIR}/debian/prerm ${CMAKE_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Several avelin-server instances share their answers and limits through it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "redis-server")

# What Debian wants in every package's documentation folder: who holds the rights under which
# licence (the LICENSE text, machine-readable), and the changelog, gzipped without a time stamp.
set(AVELIN_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/avelin)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog)
add_custom_target(avelin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${AVELIN_DOCDIR})

include(CPack)
