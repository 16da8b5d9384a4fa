# `cmake --install build` (prefix /usr/local unless --prefix says otherwise):
# the program, its manual, its desktop entry and its icon in the hicolor theme,
# so desktop menus list it and window lists show its icon. Everything installed
# is built by the default target, which is what run.sh builds. The entry's file name is the
# desktop file name the program sets, which is how desktops match its windows.
include(GNUInstallDirs)

set(VANTILE_APP_ID "com.keldrin.vantile")
install(TARGETS vantile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PROJECT_SOURCE_DIR}/docs/vantile.1.in ${PROJECT_BINARY_DIR}/vantile.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantile.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/resources/${VANTILE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(VANTILE_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/AppIcon.svg)
install(FILES ${VANTILE_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTILE_APP_ID}.svg)
set(VANTILE_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256)
  set(png ${PROJECT_BINARY_DIR}/install/icons/${size}/${VANTILE_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/install/icons/${size}
                     COMMAND vantile-render-icon ${VANTILE_ICON_SVG} ${size} ${png}
                     DEPENDS vantile-render-icon ${VANTILE_ICON_SVG}
                     COMMENT "Rendering the application icon at ${size}x${size}")
  list(APPEND VANTILE_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vantile_icons ALL DEPENDS ${VANTILE_ICON_PNGS})
