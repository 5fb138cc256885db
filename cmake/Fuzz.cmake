# ---- fuzzers -----------------------------------------------------------------
# The note-file and JSON fuzzers (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) are
# built with clang beside the rest, each file on its own and through the compiler cache, into
# BUILD/fuzz-NAME/NAME_fuzz; ctest runs each for TILTRUN_FUZZ_SECONDS beside the other tests, and
# scripts/fuzz.sh NAME SECONDS runs one for longer. Without clang (or in a sanitizer or web build)
# there are no fuzzers.
find_program(TILTRUN_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
set(TILTRUN_FUZZ_SECONDS 5 CACHE STRING "Seconds ctest runs each fuzzer")
if(TILTRUN_CLANGXX AND NOT TILTRUN_ASAN AND NOT TILTRUN_TSAN AND NOT EMSCRIPTEN)
  set(TILTRUN_FUZZ_FLAGS -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=undefined -I${PROJECT_SOURCE_DIR})
  set(TILTRUN_FUZZ_LAUNCHER "")
  if(CCACHE_PROGRAM)
    set(TILTRUN_FUZZ_LAUNCHER ${TILTRUN_CCACHE})
  endif()
  # tiltrun_fuzzer(NAME SOURCES...): the target fuzz_NAME and the test Fuzz.NAME.
  function(tiltrun_fuzzer name)
    set(out ${PROJECT_BINARY_DIR}/fuzz-${name})
    set(objects "")
    foreach(src ${ARGN})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      string(REPLACE "/" "_" flat ${rel})
      set(obj ${out}/obj/${flat}.o)
      add_custom_command(OUTPUT ${obj}
        COMMAND ${TILTRUN_FUZZ_LAUNCHER} ${TILTRUN_CLANGXX} ${TILTRUN_FUZZ_FLAGS} -MD -MF ${obj}.d -c ${src} -o ${obj}
        DEPENDS ${src} DEPFILE ${obj}.d
        COMMENT "Building the ${name} fuzzer's ${rel}" VERBATIM)
      list(APPEND objects ${obj})
    endforeach()
    add_custom_command(OUTPUT ${out}/${name}_fuzz
      COMMAND ${TILTRUN_CLANGXX} -fsanitize=fuzzer,address,undefined ${objects} -o ${out}/${name}_fuzz
      DEPENDS ${objects}
      COMMENT "Linking the ${name} fuzzer" VERBATIM)
    add_custom_target(fuzz_${name} ALL DEPENDS ${out}/${name}_fuzz)
    add_test(NAME Fuzz.${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${name} ${TILTRUN_FUZZ_SECONDS}
             ${PROJECT_BINARY_DIR})
    # Started first: they take their seconds whatever else runs.
    set_tests_properties(Fuzz.${name} PROPERTIES LABELS fuzz COST 1000 TIMEOUT 300
                         ENVIRONMENT "TILTRUN_FUZZ_BUILT=1")
  endfunction()

  file(GLOB FUZZ_NOTES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/notes/*.cpp)
  tiltrun_fuzzer(notes ${PROJECT_SOURCE_DIR}/tests/fuzz/notes_fuzz.cpp ${FUZZ_NOTES_SOURCES}
                 ${PROJECT_SOURCE_DIR}/engine/core/Log.cpp)
  # The JSON readers alone, with the little of the engine they stand on.
  set(FUZZ_JSON_SOURCES engine/io/Json.cpp engine/io/Prefs.cpp engine/io/FileUtil.cpp engine/core/Log.cpp
      engine/core/Application.cpp sdk/cloud/CloudParse.cpp sdk/ads/AdSettings.cpp
      game/services/core/ServiceConfigurations.cpp game/services/ads/AdMediationConfiguration.cpp
      game/services/attribution/AttributionConfiguration.cpp tests/fuzz/json_fuzz.cpp)
  list(TRANSFORM FUZZ_JSON_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
  list(APPEND FUZZ_JSON_SOURCES ${PROJECT_BINARY_DIR}/generated/BuildPaths.cpp)
  tiltrun_fuzzer(json ${FUZZ_JSON_SOURCES})
endif()
