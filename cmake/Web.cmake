# The web build: the same engine, sdk, game and app, compiled with emscripten (emcmake cmake) into a
# page's wasm. The libraries come from the prefix scripts/web-deps.sh fills from Debian's sources
# (SDL2, libmpg123, SQLite; glm, nlohmann-json and stb headers), under the names the desktop build
# gets from pkg-config, so the layers are described once. libepoxy and libcurl have no web form:
# the renderer takes GLES 3 and the net layer the browser's fetch instead.

set(TILTRUN_WEB_PREFIX "$ENV{HOME}/.cache/tiltrun/web/prefix" CACHE PATH "What scripts/web-deps.sh built")
if(NOT EXISTS ${TILTRUN_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in ${TILTRUN_WEB_PREFIX}: run scripts/web-deps.sh")
endif()

# Components register themselves from static initialisers (the layers link whole archives);
# CMake knows no whole-archive form for emscripten's linker, which takes GNU ld's.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
set(CMAKE_C_LINK_LIBRARY_USING_WHOLE_ARCHIVE ${CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE})
set(CMAKE_C_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Exceptions are off by default in emscripten; the engine catches (routines, JSON, workers).
add_compile_options(-fexceptions)
# clang 14 runs C++20 coroutines through <experimental/coroutine> (engine/routine/Coroutine.h) and
# warns that it will stop doing so in a later version.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

function(tiltrun_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  target_include_directories(${name} SYSTEM INTERFACE ${TILTRUN_WEB_PREFIX}/include)
  if(ARGN)
    list(TRANSFORM ARGN PREPEND ${TILTRUN_WEB_PREFIX}/lib/)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

tiltrun_web_library(PkgConfig::SDL2 libSDL2.a)
tiltrun_web_library(PkgConfig::MPG123 libmpg123.a)
tiltrun_web_library(PkgConfig::SQLITE3 libsqlite3.a)
tiltrun_web_library(PkgConfig::STB)
tiltrun_web_library(PkgConfig::EPOXY)
tiltrun_web_library(PkgConfig::CURL)
tiltrun_web_library(nlohmann_json::nlohmann_json)
add_library(Threads::Threads INTERFACE IMPORTED)

# libcurl's error buffer has no use beside the browser's fetch.
set_source_files_properties(${PROJECT_SOURCE_DIR}/engine/net/HttpTransferFetch.cpp PROPERTIES COMPILE_OPTIONS -Wno-unused-private-field)

# The page: tiltrun.js + tiltrun.wasm + tiltrun.data (the resources, the packaged database and the
# fonts), served with web/ beside them.
# The game's font, at the path it looks for it.
set(TILTRUN_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# The Chinese labels' face is 5 MB whole; the page gets a cut of it holding only the characters of
# the game's texts (language table, window templates, labels set in code), at the path
# engine/ui/Font.cpp looks for in the web build. Made with Debian's python3-fonttools.
set(TILTRUN_WEB_CJK_FACE /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
set(TILTRUN_WEB_CJK_FONT ${PROJECT_BINARY_DIR}/tiltrun-cjk.ttf)
execute_process(COMMAND /usr/bin/python3 -c "import fontTools" RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(fonttools_missing OR NOT EXISTS ${TILTRUN_WEB_CJK_FACE})
  message(FATAL_ERROR "The web build cuts its Chinese font from ${TILTRUN_WEB_CJK_FACE} with python3-fonttools: "
                      "install fonts-wqy-microhei and python3-fonttools (scripts/setup.sh)")
endif()
file(GLOB_RECURSE TILTRUN_WEB_TEXTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/Resources/*.txt
     ${PROJECT_SOURCE_DIR}/assets/Resources/*.json ${PROJECT_SOURCE_DIR}/game/ui/*.cpp)
add_custom_command(OUTPUT ${TILTRUN_WEB_CJK_FONT}
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/web/make-cjk-font.py ${TILTRUN_WEB_CJK_FACE} ${TILTRUN_WEB_CJK_FONT}
          ${TILTRUN_WEB_TEXTS}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/make-cjk-font.py ${TILTRUN_WEB_TEXTS} VERBATIM)
add_custom_target(tiltrun_web_cjk_font DEPENDS ${TILTRUN_WEB_CJK_FONT})

function(tiltrun_web_app target)
  set(out ${PROJECT_BINARY_DIR}/site)
  # SDL's audio opens only with these two runtime functions kept; their names start with a dollar,
  # which no shell quoting on CMake's command line keeps, so they go in a response file.
  file(WRITE ${PROJECT_BINARY_DIR}/web-audio.rsp "'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]'\n")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${out})
  target_link_options(${target} PRIVATE
    -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    @${PROJECT_BINARY_DIR}/web-audio.rsp
    -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
    "-sEXPORTED_RUNTIME_METHODS=[\"UTF8ToString\"]" --pre-js ${PROJECT_SOURCE_DIR}/web/tiltrun-pre.js
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/Resources@/res"
    "SHELL:--preload-file ${TILTRUN_SONG_DB}@/package/song_db1.db"
    "SHELL:--preload-file ${TILTRUN_WEB_FONT}@${TILTRUN_WEB_FONT}"
    "SHELL:--preload-file ${TILTRUN_WEB_CJK_FONT}@/fonts/tiltrun-cjk.ttf")
  add_dependencies(${target} tiltrun_web_cjk_font)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TILTRUN_SONG_DB} ${PROJECT_SOURCE_DIR}/web/tiltrun-pre.js
                                                             ${PROJECT_SOURCE_DIR}/web/index.html
                                                             ${TILTRUN_WEB_CJK_FONT})
  # The page's files, and a gzip copy of each text and binary file for the server to send.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/web/index.html -DSITE=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/WebIndex.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest
            ${PROJECT_SOURCE_DIR}/web/icon-192.png ${PROJECT_SOURCE_DIR}/web/icon-512.png ${out}
    COMMAND gzip -9 -k -f -n ${out}/tiltrun.wasm ${out}/tiltrun.js ${out}/tiltrun.data ${out}/index.html
            ${out}/manifest.webmanifest
    VERBATIM)
endfunction()
