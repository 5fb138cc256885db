#pragma once
// Runs the real sqlite3 command-line tool on a database file, for tests that make or inspect
// databases the way a person (or a broken device) would, not through the game's own code.
#include <cstdio>
#include <string>

#include "engine/core/BuildPaths.h"

namespace testsupport {

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  q += '\'';
  return q;
}

// Output of `sqlite3 -bail DB ARGS...` (stdout and stderr); `status` gets the exit status.
inline std::string Sqlite3(const std::string& db, const std::string& sql, int* status = nullptr,
                           const std::string& extraArg = {}) {
  // Built piece by piece: g++ 12 warns falsely (-Wrestrict) on one long chain of + here.
  std::string cmd = TILTRUN_SQLITE3_TOOL;
  cmd += " -bail ";
  cmd += ShellQuote(db);
  cmd += ' ';
  cmd += ShellQuote(sql);
  if (!extraArg.empty()) {
    cmd += ' ';
    cmd += ShellQuote(extraArg);
  }
  cmd += " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

}  // namespace testsupport
