/*
 * Shows and flips the player's settings: sound, music, vibration and language, with the audio
 * offset displayed beside a button that opens UICalibrate. The values live elsewhere: sound and
 * music in MusicCtrl, vibration in LocalSave, the language behind RefLanguage and LangProxy, the
 * offset in AudioOffset. InitCtrl finds the controls, attaches the listeners and draws the current
 * state; a tap on a setting changes the value at its owner, then redraws that row from what the
 * owner reports. OnPreOpen redraws all the rows. Sound, music and vibration share Show for icon,
 * word and colour.
 */
#include "game/ui/UISetting.h"

#include <cstdio>

#include "engine/core/ComponentRegistry.h"
#include "game/base/AudioOffset.h"
#include "game/data/LocalSave.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/LangProxy.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

class UICalibrate;  // opened by class only
class UIMain;       // opened by class only

TILTRUN_COMPONENT(UISetting);

// Only a stored 1 counts as on; the fallback of 1 keeps vibration on until a choice is saved.
bool UISetting::IsVibrate() { return LocalSave::GetInt(vibrateKey, 1) == 1; }

void UISetting::SetIsVibrate(bool on) { LocalSave::SetInt(vibrateKey, on ? 1 : 0); }

void UISetting::Fields(engine::FieldVisitor& v) {
  BaseWindow::Fields(v);
  // Index 0 is the picture for on and 1 the one for off, the order Show picks by; all three pairs
  // must keep it.
  v("soundSprite0", soundSprites[0]);
  v("soundSprite1", soundSprites[1]);
  v("musicSprite0", musicSprites[0]);
  v("musicSprite1", musicSprites[1]);
  v("vibrateSprite0", vibrateSprites[0]);
  v("vibrateSprite1", vibrateSprites[1]);
}

void UISetting::InitCtrl() {
  engine::GameObject* self = gameObject();
  closeBtn = Util::GetChildControl<engine::Button>(self, "setting/close");
  soundBtn = Util::GetChildControl<engine::Button>(self, "setting/layout/sound");
  musicBtn = Util::GetChildControl<engine::Button>(self, "setting/layout/music");
  vibrateBtn = Util::GetChildControl<engine::Button>(self, "setting/layout/vibrate");
  soundImg = Util::GetChildControl<engine::Image>(self, "setting/layout/sound/icn");
  musicImg = Util::GetChildControl<engine::Image>(self, "setting/layout/music/icn");
  vibrateImg = Util::GetChildControl<engine::Image>(self, "setting/layout/vibrate/icn");
  soundTxt = Util::GetChildControl<engine::Text>(self, "setting/layout/sound/on");
  musicTxt = Util::GetChildControl<engine::Text>(self, "setting/layout/music/on");
  vibrateTxt = Util::GetChildControl<engine::Text>(self, "setting/layout/vibrate/on");
  langBtn = Util::GetChildControl<engine::Button>(self, "setting/layout/lang");
  langTxt = Util::GetChildControl<engine::Text>(self, "setting/layout/lang/on");
  offsetBtn = Util::GetChildControl<engine::Button>(self, "setting/layout/offset");
  offsetTxt = Util::GetChildControl<engine::Text>(self, "setting/layout/offset/on");

  // The listeners test this reference before redrawing, so a tap still changes the setting when
  // the window is gone.
  engine::ObjRef<UISetting> me(this);
  if (closeBtn) {
    closeBtn->onClick.AddListener([] {
      WindowMgr::Instance().CloseWindow<UISetting>();
      WindowMgr::Instance().OpenWindow<UIMain>();
    });
  }
  if (soundBtn) {
    soundBtn->onClick.AddListener([me] {
      MusicCtrl* m = MusicCtrl::Instance();
      m->SetIsSoundOn(!m->IsSoundOn());
      if (me) me->Sound(m->IsSoundOn());
    });
  }
  if (musicBtn) {
    musicBtn->onClick.AddListener([me] {
      MusicCtrl* m = MusicCtrl::Instance();
      m->SetIsMusicOn(!m->IsMusicOn());
      if (me) me->Music(m->IsMusicOn());
    });
  }
  if (vibrateBtn) {
    vibrateBtn->onClick.AddListener([me] {
      SetIsVibrate(!IsVibrate());
      if (me) me->Vibrate(IsVibrate());
    });
  }
  if (langBtn) {
    langBtn->onClick.AddListener([me] {
      // Any language other than English counts as Chinese here: from English the button goes to
      // ChineseSimplified, from anything else back to English.
      bool chinese = RefLanguage::CurLang() != SystemLanguage::English;
      LangProxy::ChangeLanguage(chinese ? SystemLanguage::English : SystemLanguage::ChineseSimplified);
      if (me) me->ShowLang();
    });
  }
  if (offsetBtn) offsetBtn->onClick.AddListener([] { WindowMgr::Instance().OpenWindow<UICalibrate>(); });
  Vibrate(IsVibrate());
  Sound(MusicCtrl::Instance()->IsSoundOn());
  Music(MusicCtrl::Instance()->IsMusicOn());
  ShowLang();
  ShowOffset();
}

void UISetting::OnPreOpen() {
  // What another window or a command line changed since the last opening.
  Vibrate(IsVibrate());
  Sound(MusicCtrl::Instance()->IsSoundOn());
  Music(MusicCtrl::Instance()->IsMusicOn());
  ShowLang();
  ShowOffset();
}

void UISetting::ShowOffset() {
  char line[32];
  // The plus flag prints a sign on zero and positive values too: 40 gives "+40 ms", 0 gives "+0
  // ms".
  std::snprintf(line, sizeof line, "%+d ms", AudioOffset::GetMs());
  if (offsetTxt) offsetTxt->text = line;
}

void UISetting::Show(engine::Image* img, engine::Text* txt, engine::AssetRef<engine::Sprite>* sprites, bool on) {
  if (img) img->SetSprite(sprites[on ? 0 : 1].ptr);
  // The icon is already set by now, so a missing label costs only the word and its colour.
  if (!txt) return;
  Util::SetText(txt, on ? onStr : offStr);
  engine::Color c;
  // A colour string that does not parse leaves the label in the colour it had.
  if (Util::ParseHtmlColor(on ? onColor : offColor, &c)) txt->color = c;
}

void UISetting::Sound(bool on) { Show(soundImg.get(), soundTxt.get(), soundSprites, on); }
void UISetting::Music(bool on) { Show(musicImg.get(), musicTxt.get(), musicSprites, on); }
void UISetting::Vibrate(bool on) { Show(vibrateImg.get(), vibrateTxt.get(), vibrateSprites, on); }

// The language is named in itself, whatever the language in use.
void UISetting::ShowLang() {
  if (langTxt) langTxt->text = RefLanguage::CurLang() == SystemLanguage::English ? "English" : "中文";
}
