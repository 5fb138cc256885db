/*
 * Builds one card per entry of Skins() by copying a template card in the window, then keeps the
 * cards in step with the player's stars and choice. InitCtrl does the building and fills `cards`,
 * which pairs each skin id with its object. Refresh only reads that list and repaints what can
 * change: the star total, the chosen mark, the lock and the dimming. It runs at every opening and
 * after a successful tap.
 */
#include "game/ui/UISkin.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/base/LocalAssetMgr.h"
#include "game/data/Skins.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

class UIMain;  // opened by class only

TILTRUN_COMPONENT(UISkin);

void UISkin::InitCtrl() {
  homeBtn = Util::GetChildControl<engine::Button>(gameObject(), "skin/home");
  if (homeBtn) {
    homeBtn->onClick.AddListener([] {
      WindowMgr::Instance().CloseWindow<UISkin>();
      WindowMgr::Instance().OpenWindow<UIMain>();
    });
  }
  engine::GameObject* card = Util::GetChildControl<engine::GameObject>(gameObject(), "skin/panel/grid/card");
  engine::Transform* grid = Util::GetChildControl<engine::Transform>(gameObject(), "skin/panel/grid");
  // Without the template or the grid `cards` stays empty, so Refresh updates the star total and
  // nothing else.
  if (!card || !grid) return;
  card->SetActive(false);
  auto* cardRect = card->GetComponent<engine::RectTransform>();
  const engine::Vec2 size = cardRect ? cardRect->sizeDelta : engine::Vec2(440, 400);
  // Rounded up, so a part-filled last row counts: 5 skins in 2 columns give (5 + 1) / 2 = 3 rows.
  const int rows = static_cast<int>((Skins().size() + kColumns - 1) / kColumns);
  LocalAssetMgr& assets = LocalAssetMgr::Instance();
  for (size_t i = 0; i < Skins().size(); ++i) {
    const Skin& skin = Skins()[i];
    engine::GameObject* go = engine::Instantiate(card, grid, false);
    go->name = "card_" + skin.id;
    go->SetActive(true);
    // Rows from the top, the grid centred.
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    // With 5 skins and 440 x 400 cards, the last one (i = 4) has col 0 and row 2: x = -0.5 * 480 =
    // -240, y = (1 - 2) * 440 = -440.
    if (auto* rt = go->GetComponent<engine::RectTransform>())
      rt->SetAnchoredPosition(
          {(col - (kColumns - 1) * 0.5f) * (size.x + kGap), ((rows - 1) * 0.5f - row) * (size.y + kGap)});
    if (auto* car = Util::GetChildControl<engine::Image>(go, "car")) {
      car->SetSprite(assets.Load_UISprite("main", "car_" + skin.model));
      // The paint tints only the body; the "car/parts" picture laid out below keeps its own
      // colours.
      if (auto paint = assets.Load_Material(skin.paint))
        car->color = {paint->color.r, paint->color.g, paint->color.b, 1};
    }
    if (auto* parts = Util::GetChildControl<engine::Image>(go, "car/parts"))
      parts->SetSprite(assets.Load_UISprite("main", "car_" + skin.model + "_parts"));
    if (auto* name = Util::GetChildControl<engine::Text>(go, "name")) Util::SetText(name, skin.name);
    if (auto* need = Util::GetChildControl<engine::Text>(go, "lock/need")) need->text = std::to_string(skin.stars);
    if (auto* button = go->GetComponent<engine::Button>()) {
      // The listener holds its own copy of the id, so a later tap does not lean on this loop's
      // variables.
      const std::string id = skin.id;
      button->onClick.AddListener([this, id] { OnCard(id); });
    }
    cards.push_back({skin.id, go});
  }
}

void UISkin::OnPreOpen() {
  BaseWindowWrapper::OnPreOpen();
  // The cards are built once, but the stars may have grown since the last opening.
  Refresh();
}

void UISkin::Refresh() {
  const int stars = SkinCtrl::TotalStars();
  const std::string chosen = SkinCtrl::Chosen().id;
  if (auto* total = Util::GetChildControl<engine::Text>(gameObject(), "skin/stars/total"))
    total->text = std::to_string(stars);
  for (const Card& c : cards) {
    const Skin* skin = SkinCtrl::Find(c.id);
    if (!skin || !c.go) continue;
    const bool open = SkinCtrl::IsUnlocked(*skin, stars), selected = c.id == chosen;
    // The chosen card glows gold.
    if (auto* bg = c.go->GetComponent<engine::Image>())
      bg->color = selected ? engine::Color(1.0f, 0.9f, 0.55f, 1) : engine::Color(1.0f, 0.973f, 0.937f, 1);
    if (auto* m = Util::GetChildControl<engine::GameObject>(c.go.get(), "chosen")) m->SetActive(selected);
    if (auto* l = Util::GetChildControl<engine::GameObject>(c.go.get(), "lock")) l->SetActive(!open);
    // A locked car shows as a dim shadow of itself.
    if (auto* car = Util::GetChildControl<engine::Image>(c.go.get(), "car")) car->color.a = open ? 1.0f : 0.35f;
    if (auto* parts = Util::GetChildControl<engine::Image>(c.go.get(), "car/parts"))
      parts->color.a = open ? 1.0f : 0.35f;
  }
}

void UISkin::OnCard(const std::string& id) {
  // A refused choice leaves the cards as they are. An accepted one repaints them all, since the
  // old card must lose its mark too.
  if (SkinCtrl::Choose(id)) Refresh();
}
