# Peer libraries that benchmarks measure against (included by the top-level CMakeLists.txt).

# notes_bench: libsmf (Debian libsmf-dev) reads the same MIDI corpus.
if(TARGET notes_bench)
  pkg_check_modules(SMF IMPORTED_TARGET smf)
  if(SMF_FOUND)
    target_link_libraries(notes_bench PRIVATE PkgConfig::SMF)
    target_compile_definitions(notes_bench PRIVATE TILTRUN_HAVE_LIBSMF=1)
  endif()
endif()
