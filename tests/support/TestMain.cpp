#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests capture the lines they care about; echo only when asked.
  const char* verbose = std::getenv("TILTRUN_TEST_LOG");
  engine::Log::SetEcho(verbose && std::strcmp(verbose, "1") == 0);
  return RUN_ALL_TESTS();
}
