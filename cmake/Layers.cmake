# The layers: engine, sdk, game, app, tools; one test binary per layer.

function(tiltrun_target_defaults target)
  target_compile_options(${target} PRIVATE ${TILTRUN_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# ---- log seam ----------------------------------------------------------------
# The engine's log on its own, so the note library can log without the rest of the engine.
# It also holds where this tree and its build are (engine/core/BuildPaths.h), for the few files that
# look there: one generated file, so that every other object is the same in any clone and comes
# from the compiler cache.
find_program(TILTRUN_SQLITE3_TOOL sqlite3)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/BuildPaths.cpp CONTENT
  "#include \"engine/core/BuildPaths.h\"\nconst char* const kBuildSourceDir = \"${PROJECT_SOURCE_DIR}\";\nconst char* const kBuildBinaryDir = \"${PROJECT_BINARY_DIR}\";\nconst char* const kBuildPackageDir = \"${PROJECT_BINARY_DIR}/package\";\nconst char* const kBuildSqlite3Tool = \"${TILTRUN_SQLITE3_TOOL}\";\n")
add_library(tiltrun_log STATIC ${PROJECT_SOURCE_DIR}/engine/core/Log.cpp ${PROJECT_BINARY_DIR}/generated/BuildPaths.cpp)
tiltrun_target_defaults(tiltrun_log)

# ---- engine ----------------------------------------------------------------
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/*.cpp)
list(REMOVE_ITEM ENGINE_SOURCES ${PROJECT_SOURCE_DIR}/engine/core/Log.cpp)
# Files of one platform only (cmake/Web.cmake and the top CMakeLists name them).
set(TILTRUN_OTHER_PLATFORM_SOURCES ${TILTRUN_WEB_ONLY_SOURCES})
if(EMSCRIPTEN)
  set(TILTRUN_OTHER_PLATFORM_SOURCES ${TILTRUN_DESKTOP_ONLY_SOURCES})
endif()
list(TRANSFORM TILTRUN_OTHER_PLATFORM_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(REMOVE_ITEM ENGINE_SOURCES ${TILTRUN_OTHER_PLATFORM_SOURCES})
add_library(tiltrun_engine STATIC ${ENGINE_SOURCES})
tiltrun_target_defaults(tiltrun_engine)
target_link_libraries(tiltrun_engine PUBLIC tiltrun_log
  PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::MPG123 PkgConfig::CURL PkgConfig::STB
  nlohmann_json::nlohmann_json Threads::Threads)
target_compile_definitions(tiltrun_engine PUBLIC $<$<CONFIG:Debug>:TILTRUN_DEBUG_BUILD=1>)
if(TARGET PkgConfig::PULSE)
  target_link_libraries(tiltrun_engine PUBLIC PkgConfig::PULSE)
  target_compile_definitions(tiltrun_engine PRIVATE TILTRUN_HAVE_PULSE=1)
endif()

# ---- sdk -------------------------------------------------------------------
file(GLOB_RECURSE SDK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sdk/*.cpp)
if(SDK_SOURCES)
  add_library(tiltrun_sdk STATIC ${SDK_SOURCES})
else()
  add_library(tiltrun_sdk INTERFACE)
endif()
if(SDK_SOURCES)
  tiltrun_target_defaults(tiltrun_sdk)
  target_link_libraries(tiltrun_sdk PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,tiltrun_engine>")
endif()

# ---- notes -----------------------------------------------------------------
# The note file reader and note generator: no engine but the log, so tools and benchmarks can
# link it alone.
file(GLOB_RECURSE NOTES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/notes/*.cpp)
add_library(tiltrun_notes STATIC ${NOTES_SOURCES})
tiltrun_target_defaults(tiltrun_notes)
target_link_libraries(tiltrun_notes PUBLIC tiltrun_log)

# ---- audio notes -------------------------------------------------------------
# Notes found in the audio of an MP3 (decode, onsets, beats): no engine but the log, like the note
# library. The desktop only: the web build has no FFT library.
if(NOT EMSCRIPTEN)
  file(GLOB_RECURSE AUDIONOTES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/audionotes/*.cpp)
  add_library(tiltrun_audionotes STATIC ${AUDIONOTES_SOURCES})
  tiltrun_target_defaults(tiltrun_audionotes)
  target_link_libraries(tiltrun_audionotes PUBLIC tiltrun_notes PkgConfig::MPG123 PkgConfig::KISSFFT)
  target_compile_definitions(tiltrun_audionotes PUBLIC TILTRUN_AUDIO_NOTES=1)
endif()

# ---- game ------------------------------------------------------------------
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/*.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX "/game/(notes|audionotes)/")
add_library(tiltrun_game STATIC ${GAME_SOURCES})
tiltrun_target_defaults(tiltrun_game)
target_link_libraries(tiltrun_game PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,tiltrun_engine>" tiltrun_notes
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,tiltrun_sdk>"
  PkgConfig::SQLITE3)
if(TARGET tiltrun_audionotes)
  target_link_libraries(tiltrun_game PUBLIC tiltrun_audionotes)
endif()

# Components register themselves from static initialisers: keep every object file.
set(TILTRUN_GAME_WHOLE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tiltrun_game>")

# ---- app -------------------------------------------------------------------
file(GLOB_RECURSE APP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${TILTRUN_OTHER_PLATFORM_SOURCES})
add_executable(tiltrun ${APP_SOURCES})
tiltrun_target_defaults(tiltrun)
target_link_libraries(tiltrun PRIVATE ${TILTRUN_GAME_WHOLE})

# ---- packaged content ------------------------------------------------------
include(${PROJECT_SOURCE_DIR}/cmake/Content.cmake OPTIONAL)

if(EMSCRIPTEN)
  tiltrun_web_app(tiltrun)
  return()  # the page alone: no tools, tests or benchmarks in the web build
endif()

# ---- tools -----------------------------------------------------------------
file(GLOB TOOL_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/*)
foreach(dir ${TOOL_DIRS})
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()

# ---- tests -----------------------------------------------------------------
include(GoogleTest)
foreach(layer engine game tools)
  file(GLOB_RECURSE ${layer}_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*.cpp)
endforeach()

# Sanitizer builds run each test through a wrapper that sets up the leak checker for GL.
set(TILTRUN_TEST_WRAPPER "")
if(TILTRUN_ASAN)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE TILTRUN_LIBASAN
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(TILTRUN_MESA_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(NOT TILTRUN_MESA_DRIVER)
    set(TILTRUN_MESA_DRIVER "")
  endif()
  set(TILTRUN_TEST_WRAPPER ${PROJECT_SOURCE_DIR}/tests/support/sanitized-run.sh ${TILTRUN_LIBASAN} "${TILTRUN_MESA_DRIVER}")
endif()

# A ThreadSanitizer build gives every test (and the game processes tests start) the suppressions
# for libraries built without it.
set(TILTRUN_TEST_PROPERTIES "")
if(TILTRUN_TSAN)
  set(TILTRUN_TEST_PROPERTIES ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")
endif()

add_executable(engine_tests ${engine_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
tiltrun_target_defaults(engine_tests)
# The net tests run a real HTTP server in-process.
target_link_libraries(engine_tests PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tiltrun_engine>" GTest::gtest GTest::gmock
  PkgConfig::HTTPLIB)
if(TILTRUN_ASAN)
  set_target_properties(engine_tests PROPERTIES CROSSCOMPILING_EMULATOR "${TILTRUN_TEST_WRAPPER}")
endif()
gtest_discover_tests(engine_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine ${TILTRUN_TEST_PROPERTIES})

add_executable(game_tests ${game_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
tiltrun_target_defaults(game_tests)
# The song tests run a real HTTP server in-process.
target_link_libraries(game_tests PRIVATE ${TILTRUN_GAME_WHOLE} GTest::gtest GTest::gmock PkgConfig::HTTPLIB)
if(TILTRUN_ASAN)
  set_target_properties(game_tests PROPERTIES CROSSCOMPILING_EMULATOR "${TILTRUN_TEST_WRAPPER}")
endif()
gtest_discover_tests(game_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS game ${TILTRUN_TEST_PROPERTIES})

# Runs of the game binary in a window of the test's own X server with live sound. They load two
# cores on purpose, so ctest runs them alone.
file(GLOB_RECURSE window_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/window/*.cpp)
if(window_TEST_SOURCES)
  add_executable(window_tests ${window_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/game/songs_fixtures.cpp
                              ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  tiltrun_target_defaults(window_tests)
  target_link_libraries(window_tests PRIVATE ${TILTRUN_GAME_WHOLE} GTest::gtest GTest::gmock PkgConfig::HTTPLIB)
  add_dependencies(window_tests tiltrun)
  gtest_discover_tests(window_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS window RUN_SERIAL TRUE TIMEOUT 300 ${TILTRUN_TEST_PROPERTIES})
endif()

if(tools_TEST_SOURCES)
  add_executable(tools_tests ${tools_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  tiltrun_target_defaults(tools_tests)
  target_link_libraries(tools_tests PRIVATE ${TILTRUN_GAME_WHOLE} GTest::gtest GTest::gmock)
  if(TARGET songforge_lib)
    target_link_libraries(tools_tests PRIVATE songforge_lib)
  endif()
  if(TARGET songserver)
    add_dependencies(tools_tests songserver)  # its tests start the built server
  endif()
  if(TILTRUN_ASAN)
    set_target_properties(tools_tests PROPERTIES CROSSCOMPILING_EMULATOR "${TILTRUN_TEST_WRAPPER}")
  endif()
  gtest_discover_tests(tools_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tools ${TILTRUN_TEST_PROPERTIES})
endif()


# ---- benchmarks --------------------------------------------------------------
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(src ${BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  tiltrun_target_defaults(${name})
  if(name STREQUAL "notes_bench")
    target_link_libraries(${name} PRIVATE tiltrun_notes benchmark::benchmark Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${TILTRUN_GAME_WHOLE} benchmark::benchmark)
  endif()
endforeach()

# Extra links a benchmark needs for the peers it measures against.
include(${PROJECT_SOURCE_DIR}/bench/Peers.cmake OPTIONAL)

include(${PROJECT_SOURCE_DIR}/cmake/Fuzz.cmake)

# ---- layer check ---------------------------------------------------------------
add_test(NAME LayerIncludes COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check-layers.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(LayerIncludes PROPERTIES LABELS tools)
add_test(NAME LayerCheckFailsOnPlantedIncludes
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check-layers-planted.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(LayerCheckFailsOnPlantedIncludes PROPERTIES LABELS tools)
add_test(NAME RunContentIsGenerated COMMAND ${PROJECT_SOURCE_DIR}/tests/support/check-run-content.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(RunContentIsGenerated PROPERTIES LABELS tools)
