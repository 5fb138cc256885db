// atlasgen OUTPUT_FOLDER: draws the UI atlas and writes main.png and main.json there.
#include <cstdio>
#include <string>

#include "tools/atlasgen/AtlasBuilder.h"
#include "tools/atlasgen/MainAtlas.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: atlasgen OUTPUT_FOLDER\n");
    return 2;
  }
  atlasgen::AtlasBuilder atlas;
  atlasgen::DrawMainAtlas(atlas);
  std::string error;
  if (!atlas.Write(argv[1], "main", &error)) {
    std::fprintf(stderr, "atlasgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("atlasgen: %zu sprites in %s/main.png (1024 x %d)\n", atlas.packed().size(), argv[1], atlas.height());
  return 0;
}
