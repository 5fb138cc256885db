# Writes the page's index.html into the site folder with the sizes of the two files it loads,
# which its loading bar counts:  cmake -DSOURCE=web/index.html -DSITE=DIR -P cmake/WebIndex.cmake
file(SIZE ${SITE}/tiltrun.wasm TILTRUN_WASM_BYTES)
file(SIZE ${SITE}/tiltrun.data TILTRUN_DATA_BYTES)
configure_file(${SOURCE} ${SITE}/index.html @ONLY)
