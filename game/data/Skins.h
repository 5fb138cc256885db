#pragma once
// The car skins: a model ("sedan", "coupe", "van") and a paint (a material) each, listed in
// "Skins/skins" (tools/runcontent). The first skins of the list are free; the others unlock once
// the player's stars over all songs reach theirs. The chosen one is the preference "Skin" and
// drives the run's car; a choice that is unknown or not unlocked falls back to the first skin.
#include <string>
#include <vector>

struct Skin {
  std::string id, name, model, paint;
  int stars = 0;  // stars needed, over all songs
};

// The list as read (once; a list that cannot be read is logged and holds one plain sedan).
const std::vector<Skin>& Skins();
// Parses a list; false with `error` set when it is not one.
bool ParseSkins(const std::string& text, std::vector<Skin>* out, std::string* error);

class SkinCtrl {
 public:
  static constexpr const char* skinKey = "Skin";
  // The stars of every song's best grade, added up.
  static int TotalStars();
  static bool IsUnlocked(const Skin& skin, int totalStars) { return totalStars >= skin.stars; }
  // The chosen skin (the first when the stored one is unknown or locked).
  static const Skin& Chosen();
  // Chooses and stores a skin; false (and nothing stored) for one unknown or still locked.
  static bool Choose(const std::string& id);
  static const Skin* Find(const std::string& id);
};
