# What the Debian package holds besides the two programs, and how CPack builds it:
#   scripts/package.sh   -> build/package/kxarchive_<version>_amd64.deb
# Paths are relative to the prefix; CPack's DEB generator installs under /usr.

set(KX_APP_ID cn.kxzuze.KXArchive)
set(KX_MAINTAINER "KXzuze <packages@kxzuze.cn>")
# The date of this version, for the changelog and the AppStream release.
set(KX_RELEASE_DATE 2026-12-13)
set(KX_RELEASE_STAMP "Sun, 13 Dec 2026 12:00:00 +0000")
set(KX_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kxarchive)
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(out ${CMAKE_BINARY_DIR}/packaging)

# The package's own install step needs only what it installs, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

configure_file(${pkg}/${KX_APP_ID}.metainfo.xml.in ${out}/${KX_APP_ID}.metainfo.xml @ONLY)
configure_file(${pkg}/changelog.in ${out}/changelog @ONLY)
add_custom_command(OUTPUT ${out}/changelog.gz
  COMMAND gzip -9nkf ${out}/changelog
  DEPENDS ${out}/changelog
  VERBATIM)

# PNG icons drawn from the SVG one.
set(KX_ICON_SIZES 16 24 32 48 64 128 256)
find_program(KX_RSVG rsvg-convert)
set(icon_files "")
if(KX_RSVG)
  foreach(size IN LISTS KX_ICON_SIZES)
    set(png ${out}/icons/${size}x${size}/kxarchive.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/icons/${size}x${size}
      COMMAND ${KX_RSVG} -w ${size} -h ${size} -o ${png} ${pkg}/kxarchive.svg
      DEPENDS ${pkg}/kxarchive.svg
      VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert missing: the package gets no PNG icons (scripts/install-deps.sh installs it)")
endif()
add_custom_target(package_files ALL DEPENDS ${out}/changelog.gz ${icon_files})

install(FILES ${pkg}/${KX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${out}/${KX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/kxarchive.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/kxarchive.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md "${CMAKE_SOURCE_DIR}/resources/help/KXzuze管理系统单机版帮助.html"
        ${pkg}/copyright ${out}/changelog.gz
        DESTINATION ${KX_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kxarchive)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive management for an organisation (Chinese)")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program in which an organisation keeps its document archive: a\n"
    "category tree with per-category fields, archives and their items, attached\n"
    "files and pictures, lending with reminders, search, report templates with\n"
    "barcodes and box labels, Excel import and export, users with rights, and\n"
    "backup, restore and repair of its own database. Its user interface is in\n"
    "Chinese. The commands backup, verify, restore and report run without a\n"
    "window, for scheduled work.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the database driver, the font every
# window and template names ("宋体"), Qt's Chinese texts, the printing system.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, cups")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
