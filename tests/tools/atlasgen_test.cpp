// The UI atlas committed under assets is exactly what atlasgen draws today, and the packer keeps
// sprites apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/BuildPaths.h"
#include "tools/atlasgen/AtlasBuilder.h"
#include "tools/atlasgen/MainAtlas.h"

namespace {

// Binary mode keeps every byte as stored, which the PNG comparison needs. A file that cannot be
// opened reads as an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Atlasgen, CommittedAtlasIsWhatTheToolDraws) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("tiltrun-atlas-" + std::to_string(::getpid()));
  atlasgen::AtlasBuilder atlas;
  atlasgen::DrawMainAtlas(atlas);
  std::string err;
  ASSERT_TRUE(atlas.Write(dir.string(), "main", &err)) << err;
  // Fatal on purpose: the loop below indexes the list of expected names with positions from
  // packed().
  ASSERT_EQ(atlas.packed().size(), atlasgen::MainAtlasSprites().size());
  std::string committed = std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/Atlas/main";
  // A mismatch means the drawing changed: run `ninja -C build atlas` and commit the result.
  EXPECT_EQ(Slurp((dir / "main.json").string()), Slurp(committed + ".json"));
  // Compared inside EXPECT_TRUE so that a mismatch does not print two binary images.
  EXPECT_TRUE(Slurp((dir / "main.png").string()) == Slurp(committed + ".png"));
  std::filesystem::remove_all(dir);

  const auto& p = atlas.packed();
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].name, atlasgen::MainAtlasSprites()[i]);
    EXPECT_LE(p[i].x + p[i].w, 1024);
    EXPECT_LE(p[i].y + p[i].h, atlas.height());
    for (size_t j = i + 1; j < p.size(); ++j) {
      // Two sprites are apart when at least one axis has a gap of 4 pixels or more between them.
      // With x = 0 and w = 10, a neighbour in the same rows must start at x = 14 or later.
      bool apart = p[i].x + p[i].w + 4 <= p[j].x || p[j].x + p[j].w + 4 <= p[i].x || p[i].y + p[i].h + 4 <= p[j].y ||
                   p[j].y + p[j].h + 4 <= p[i].y;
      EXPECT_TRUE(apart) << p[i].name << " and " << p[j].name;
    }
  }
}

TEST(Atlasgen, DuplicateNamesAndOversizeSpritesAreRefused) {
  auto dir = (std::filesystem::temp_directory_path() / ("tiltrun-atlas-bad-" + std::to_string(::getpid()))).string();
  std::string err;
  atlasgen::AtlasBuilder twice;
  twice.Add({"a", atlasgen::Canvas(8, 8)});
  twice.Add({"a", atlasgen::Canvas(8, 8)});
  EXPECT_FALSE(twice.Write(dir, "x", &err));
  EXPECT_NE(err.find("two sprites are named a"), std::string::npos) << err;
  atlasgen::AtlasBuilder wide(64);
  // The sprite is 80 wide and the atlas 64, so it cannot fit in any row.
  wide.Add({"big", atlasgen::Canvas(80, 8)});
  EXPECT_FALSE(wide.Write(dir, "x", &err));
  EXPECT_NE(err.find("wider than the atlas"), std::string::npos) << err;
  std::filesystem::remove_all(dir);
}

}  // namespace
