# SPDX-License-Identifier: GPL-3.0-or-later
# The browser build, configured with emcmake (see scripts/build-web.sh): the kit, the
# application and the web device compiled with Emscripten into quillkey.js, quillkey.wasm and
# quillkey.data (the content libraries, preloaded) beside the page, web/index.html.
#
# The libraries are made by quillkey-pack, a program of the build machine, so they come from a
# desktop build (QUILLKEY_CONTENT_DIR). giflib, which the kit decodes pictures with, and SQLite,
# which the journal is kept with, exist on the system only as desktop libraries: their Debian
# source packages are fetched and compiled.
set(QUILLKEY_CONTENT_DIR "${PROJECT_SOURCE_DIR}/build" CACHE PATH
    "A desktop build folder holding the content libraries")
set(QUILLKEY_WEB_SOURCES "${CMAKE_BINARY_DIR}/_sources" CACHE PATH
    "Where the fetched C library sources are unpacked")

execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-web-sources.sh ${QUILLKEY_WEB_SOURCES}
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "The giflib and SQLite sources could not be fetched into ${QUILLKEY_WEB_SOURCES}")
endif()
set(giflib ${QUILLKEY_WEB_SOURCES}/giflib)
add_library(qk_giflib STATIC ${giflib}/dgif_lib.c ${giflib}/gif_err.c ${giflib}/gifalloc.c
  ${giflib}/gif_hash.c ${giflib}/openbsd-reallocarray.c)
target_include_directories(qk_giflib SYSTEM PUBLIC ${giflib})
target_compile_options(qk_giflib PRIVATE -w)  # not our code
add_library(GIF::GIF ALIAS qk_giflib)

# The page's storage keeps whole files: without a write-ahead log (which would need shared
# memory here, and whose -wal file holds committed exercises until a checkpoint) every commit
# leaves JOURNAL.DB complete, and the rollback journal is only the running program's.
set(sqlite ${QUILLKEY_WEB_SOURCES}/sqlite)
add_library(qk_sqlite STATIC ${sqlite}/sqlite3.c)
target_include_directories(qk_sqlite SYSTEM PUBLIC ${sqlite})
target_compile_definitions(qk_sqlite PRIVATE SQLITE_OMIT_WAL SQLITE_THREADSAFE=0
  SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE
  SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_MAX_EXPR_DEPTH=0)
target_compile_options(qk_sqlite PRIVATE -w -Os)  # not our code; small beats fast here
add_library(PkgConfig::SQLITE3 ALIAS qk_sqlite)

add_subdirectory(src)

# The libraries the program reads, copied into the folder that is preloaded as /quillkey.
file(GLOB web_content LIST_DIRECTORIES false
  ${QUILLKEY_CONTENT_DIR}/*.GXL ${QUILLKEY_CONTENT_DIR}/*.EGA ${QUILLKEY_CONTENT_DIR}/*.VGA
  ${QUILLKEY_CONTENT_DIR}/*.XGA ${QUILLKEY_CONTENT_DIR}/VOLUME.DAT)
if(NOT web_content)
  message(FATAL_ERROR "No content libraries in ${QUILLKEY_CONTENT_DIR}: build the desktop first")
endif()
# No generated course (C*.GXL) goes with the page: it carries their inputs, the word tables of
# content/words (0.17 MB compressed, where the five courses of the keyboards' own languages
# were 0.26 MB and all fifteen 1.26 MB), and the program makes the course the learner's
# keyboard and Course need from them (data/courses.cpp), so that every keyboard has both its
# courses here as on the desktop.
list(FILTER web_content EXCLUDE REGEX "/C[A-Z]+\\.GXL$")
file(GLOB web_words LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/content/words/wording.tsv
  ${PROJECT_SOURCE_DIR}/content/words/??.txt ${PROJECT_SOURCE_DIR}/content/words/??-left-out.lst)
set(content_dir ${CMAKE_BINARY_DIR}/content)
set(content_stamp ${CMAKE_BINARY_DIR}/content.stamp)
add_custom_command(OUTPUT ${content_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${content_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${content_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_content} ${content_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${content_dir}/words
  COMMAND ${CMAKE_COMMAND} -E copy ${web_words} ${content_dir}/words
  COMMAND ${CMAKE_COMMAND} -E touch ${content_stamp}
  DEPENDS ${web_content} ${web_words} VERBATIM)
add_custom_target(quillkey-web-content DEPENDS ${content_stamp})
add_dependencies(quillkey quillkey-web-content)

set(web_library ${PROJECT_SOURCE_DIR}/web/quillkey-web.js)
target_link_options(quillkey PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=[qk_web_wait] -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME -sENVIRONMENT=web -sFORCE_FILESYSTEM -lidbfs.js
  --js-library=${web_library} "SHELL:--preload-file ${content_dir}@/quillkey")
set_property(TARGET quillkey APPEND PROPERTY LINK_DEPENDS ${web_library} ${content_stamp})
set_target_properties(quillkey PROPERTIES SUFFIX ".js")
# The page, its service worker and manifest, and the program's files under versioned names.
# (Made at every build: a few copies, quick.)
add_custom_target(quillkey-web-files ALL
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/web-files.sh ${CMAKE_BINARY_DIR} VERBATIM)
add_dependencies(quillkey-web-files quillkey)
