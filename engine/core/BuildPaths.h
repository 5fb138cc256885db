#pragma once
// Where the source tree and the build of this binary are: assets beside a development build, and
// the tests' fixtures and outputs. Written by the build into one generated file.

extern const char* const kBuildSourceDir;
extern const char* const kBuildBinaryDir;
extern const char* const kBuildPackageDir;   // the packaged content the build makes (the song database)
extern const char* const kBuildSqlite3Tool;  // the sqlite3 program the build found

#define TILTRUN_SOURCE_DIR kBuildSourceDir
#define TILTRUN_BINARY_DIR kBuildBinaryDir
