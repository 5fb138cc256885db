# Packaged content built from sources at build time.
#
# song_db1.db: the song-progress database the game copies to the data folder on a first start,
# built from assets/package/song_db1.sql with the sqlite3 tool into <build>/package. The app
# points its packaged assets folder there; tests find it through TILTRUN_PACKAGE_DIR
# (engine/core/BuildPaths.h).

find_program(TILTRUN_SQLITE3_TOOL sqlite3 REQUIRED)

set(TILTRUN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set(TILTRUN_SONG_DB ${TILTRUN_PACKAGE_DIR}/song_db1.db)
set(TILTRUN_SONG_DB_SQL ${PROJECT_SOURCE_DIR}/assets/package/song_db1.sql)

# Built under a temporary name and renamed, so an interrupted build never leaves a half database
# that a later build would take as up to date.
add_custom_command(
  OUTPUT ${TILTRUN_SONG_DB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TILTRUN_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TILTRUN_SONG_DB}.tmp
  COMMAND ${TILTRUN_SQLITE3_TOOL} -bail ${TILTRUN_SONG_DB}.tmp ".read ${TILTRUN_SONG_DB_SQL}"
  COMMAND ${CMAKE_COMMAND} -E rename ${TILTRUN_SONG_DB}.tmp ${TILTRUN_SONG_DB}
  DEPENDS ${TILTRUN_SONG_DB_SQL}
  COMMENT "Building the packaged song database"
  VERBATIM)
add_custom_target(tiltrun_package ALL DEPENDS ${TILTRUN_SONG_DB})

# Test targets are defined after this file is included: wire them once the directory is read.
function(tiltrun_content_wire_targets)
  foreach(t tiltrun game_tests tools_tests)
    if(TARGET ${t})
      add_dependencies(${t} tiltrun_package)
      # The paths themselves are in engine/core/BuildPaths.h's generated file, not on every compile line.
      target_compile_definitions(${t} PRIVATE TILTRUN_PACKAGE_DIR=kBuildPackageDir
                                              TILTRUN_SQLITE3_TOOL=kBuildSqlite3Tool)
    endif()
  endforeach()
  # The whole-run start-up test runs the game binary.
  if(TARGET game_tests AND TARGET tiltrun)
    add_dependencies(game_tests tiltrun)
  endif()
endfunction()
cmake_language(DEFER CALL tiltrun_content_wire_targets)
