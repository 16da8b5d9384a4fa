# Installs the build into a private prefix as `cmake --install` does for a
# user, and checks what a desktop needs to list the program and show its icon:
# the binary, the desktop entry (checked by desktop-file-validate when it is
# installed), the icon in the hicolor theme, scalable and at 48x48, and the
# manual page of the build's version (checked by groff when it is installed).
# Run with -DBUILD_DIR=... -DPREFIX=...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(entry "${PREFIX}/share/applications/com.keldrin.vantile.desktop")
foreach(path bin/vantile share/man/man1/vantile.1 share/applications/com.keldrin.vantile.desktop
             share/icons/hicolor/scalable/apps/com.keldrin.vantile.svg
             share/icons/hicolor/48x48/apps/com.keldrin.vantile.png
             share/icons/hicolor/256x256/apps/com.keldrin.vantile.png)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/vantile" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "bin/vantile is not executable")
endif()

file(STRINGS "${entry}" lines)
foreach(expected "Type=Application" "Name=Vantile" "Exec=vantile" "Icon=com.keldrin.vantile"
                 "Categories=System;TerminalEmulator;")
  if(NOT expected IN_LIST lines)
    message(FATAL_ERROR "the desktop entry lacks \"${expected}\"")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${output}")
  endif()
endif()

set(manual "${PREFIX}/share/man/man1/vantile.1")
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" version REGEX "^CMAKE_PROJECT_VERSION:")
string(REGEX REPLACE ".*=" "" version "${version}")
file(STRINGS "${manual}" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"Vantile ${version}\"")
  message(FATAL_ERROR "the manual's title does not name version ${version}: ${title}")
endif()
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${manual}" RESULT_VARIABLE result ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff: ${output}")
  endif()
endif()
