# What a Debian system needs besides the two programs and share/zelmo: the menu
# entries, the icons in the hicolor theme, the AppStream description, and the
# .deb that carries all of it (`cpack -G DEB` in the build folder).

set(ZELMO_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/desktop)
set(ZELMO_ICON_SIZES 16 22 24 32 48 64 128 256)

# The program's icon compiled into the program, for a desktop whose icon theme
# does not hold it (a program run from the build folder, a bare window manager).
function(zelmo_add_program_icon target icon)
  set(files)
  foreach(size IN LISTS ZELMO_ICON_SIZES)
    set(file ${ZELMO_DESKTOP_DIR}/icons/${size}x${size}/${icon}.png)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${size}.png)
    list(APPEND files ${file})
  endforeach()
  qt_add_resources(${target} "${target}_program_icon" PREFIX "/program-icon/${icon}" FILES ${files})
endfunction()

install(FILES ${ZELMO_DESKTOP_DIR}/zelmo.desktop ${ZELMO_DESKTOP_DIR}/zelmo-upd.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZELMO_DESKTOP_DIR}/hu.zelmo.Zelmo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon zelmo zelmo-upd)
  foreach(size IN LISTS ZELMO_ICON_SIZES)
    install(FILES ${ZELMO_DESKTOP_DIR}/icons/${size}x${size}/${icon}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${ZELMO_DESKTOP_DIR}/icons/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()

# What Debian asks of every package: the copyright file (machine-readable), the
# changelog and the manual pages, compressed the way it wants them (gzip -9n:
# no name, no time stamp, so the same sources give the same bytes).
set(ZELMO_DOC_BUILD_DIR ${PROJECT_BINARY_DIR}/debian-doc)
set(ZELMO_GZIPPED)
foreach(source changelog man/Zelmo.1 man/Zelmo_Upd.1)
  get_filename_component(name ${source} NAME)
  set(gz ${ZELMO_DOC_BUILD_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELMO_DOC_BUILD_DIR}
    COMMAND gzip -9n -c ${ZELMO_DESKTOP_DIR}/${source} > ${gz}
    DEPENDS ${ZELMO_DESKTOP_DIR}/${source}
    VERBATIM)
  list(APPEND ZELMO_GZIPPED ${gz})
endforeach()
add_custom_target(zelmo_debian_doc ALL DEPENDS ${ZELMO_GZIPPED})
install(FILES ${ZELMO_DESKTOP_DIR}/copyright ${ZELMO_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelmo)
install(FILES ${ZELMO_DOC_BUILD_DIR}/Zelmo.1.gz ${ZELMO_DOC_BUILD_DIR}/Zelmo_Upd.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Tags lintian is told about, each with its reason (the file says why).
install(FILES ${ZELMO_DESKTOP_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME zelmo)

set(CPACK_PACKAGE_NAME zelmo)
set(CPACK_PACKAGE_VENDOR "Zelmo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of a video cassette collection (Hungarian)")
# Debian shows the long description as written: lines kept short by hand.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zelmo keeps the catalogue of a private collection of video cassettes:\n"
  "which cassettes exist, what is recorded on each tape track by track, how\n"
  "much tape is still free, and which cassette is lent to whom. Its user\n"
  "interface is Hungarian.\n"
  ".\n"
  "The package holds the catalogue program Zelmo and the maintenance tool\n"
  "Zelmo_Upd, which upgrades old data folders and repairs the tables.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelmo developers <zelmo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: Qt's own Hungarian texts (message-box buttons,
# file dialogs) and the fonts the windows are laid out with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, hicolor-icon-theme, xdg-utils")

include(CPack)
