#include <cstring>

#include "engine/audio/ProbeCommand.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "probe") == 0) return engine::RunProbeCommand(argc - 1, argv + 1);
  return 0;
}
