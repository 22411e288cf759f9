# SPDX-License-Identifier: GPL-3.0-or-later
# Installing Quillkey like a desktop program: the two programs, the content libraries, a
# desktop entry, the icon in the hicolor theme and the licences of what is shipped; `cpack -G
# DEB` in the build folder wraps the same install into a Debian package.
include(GNUInstallDirs)

set(QK_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(QK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillkey)

install(TARGETS quillkey quillkey-replay quillkey-journal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QK_PACKAGING}/quillkey.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Named after the component it describes, as AppStream looks it up.
install(FILES ${QK_PACKAGING}/quillkey.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME invalid.quillkey.Quillkey.metainfo.xml)

# Manual pages and the changelog, compressed as Debian keeps them (-n: no name or time in the
# header, so the same sources give the same bytes).
find_program(QK_GZIP gzip REQUIRED)
set(QK_COMPRESSED "")
foreach(source quillkey.6 quillkey-replay.6 quillkey-journal.6 changelog)
  set(gz ${CMAKE_BINARY_DIR}/packaging/${source}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${QK_GZIP} -9nc ${QK_PACKAGING}/${source} > ${gz}
    DEPENDS ${QK_PACKAGING}/${source} VERBATIM)
  list(APPEND QK_COMPRESSED ${gz})
endforeach()
add_custom_target(quillkey-packaging ALL DEPENDS ${QK_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/quillkey.6.gz ${CMAKE_BINARY_DIR}/packaging/quillkey-replay.6.gz
  ${CMAKE_BINARY_DIR}/packaging/quillkey-journal.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${QK_DOC_DIR})
install(FILES ${QK_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME quillkey)

# The guide: every page of docs/ there is at build time.
file(GLOB QK_GUIDE_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
if(QK_GUIDE_PAGES)
  install(FILES ${QK_GUIDE_PAGES} DESTINATION ${QK_DOC_DIR})
endif()

# The icon: the SVG as it is, and PNGs rendered from it for desktops that want pixels.
install(FILES ${QK_PACKAGING}/quillkey.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(QK_RSVG_CONVERT_ICON rsvg-convert REQUIRED)
set(QK_ICON_PNGS "")
foreach(size 48 64 128)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/quillkey.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${QK_RSVG_CONVERT_ICON} -w ${size} -h ${size} ${QK_PACKAGING}/quillkey.svg -o ${png}
    DEPENDS ${QK_PACKAGING}/quillkey.svg VERBATIM)
  list(APPEND QK_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quillkey-icons ALL DEPENDS ${QK_ICON_PNGS})

# The copyright file of a Debian package whose files our content was made from, into `folder`.
function(qk_install_copyright package folder)
  if(EXISTS /usr/share/doc/${package}/copyright)
    install(FILES /usr/share/doc/${package}/copyright
      DESTINATION ${QK_DOC_DIR}/${folder} RENAME ${package}.copyright)
  else()
    message(WARNING "install: /usr/share/doc/${package}/copyright not found; its licence is not installed")
  endif()
endfunction()

# Licences: ours, the ROM font's, and the copyright file of every font package the typing
# and title fonts were rasterised from.
install(FILES ${QK_PACKAGING}/copyright DESTINATION ${QK_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/kit/ROM_FONT_LICENSE.txt DESTINATION ${QK_DOC_DIR})
set(QK_FONT_TABLE ${PROJECT_SOURCE_DIR}/content/fonts/fonts.tsv)
if(EXISTS ${QK_FONT_TABLE})
  install(FILES ${QK_FONT_TABLE} DESTINATION ${QK_DOC_DIR} RENAME fonts.tsv)
  file(STRINGS ${QK_FONT_TABLE} qk_font_rows REGEX "^[^#]")
  set(qk_font_packages "")
  foreach(row IN LISTS qk_font_rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(LENGTH fields n)
    if(n GREATER 3)
      list(GET fields 3 package)
      list(APPEND qk_font_packages ${package})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES qk_font_packages)
  foreach(package IN LISTS qk_font_packages)
    qk_install_copyright(${package} fonts)
  endforeach()
endif()

# The word tables' sources, and the copyright file of each Debian word list they were made from.
set(QK_WORD_SOURCES ${PROJECT_SOURCE_DIR}/content/words/sources.tsv)
install(FILES ${QK_WORD_SOURCES} DESTINATION ${QK_DOC_DIR} RENAME words-sources.tsv)
foreach(package wbritish wngerman wfrench wspanish witalian)
  qk_install_copyright(${package} words)
endforeach()

# ---- Debian package --------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillkey)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillkey team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical touch-typing tutor")
set(CPACK_PACKAGE_DESCRIPTION
  "Lessons typed under an on-screen keyboard that lights the next key, practice\npassages, timed tests with live speed and errors, results with an error chart\nper letter and a reinforcement lesson for the weakest letter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quillkey team <team@quillkey.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillkey.invalid/")
# Stripped programs in the package. No debug-symbol package: this CPack writes the .ddeb's
# md5sums with the staging folder's absolute paths, which lintian rightly refuses; the build
# folder keeps the unstripped programs.
set(CPACK_STRIP_FILES ON)
include(CPack)

if(QUILLKEY_TESTS AND QUILLKEY_CONTENT)
  add_test(NAME install_and_package
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-install.sh ${CMAKE_BINARY_DIR})
endif()
