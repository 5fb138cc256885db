#pragma once
// The settings window: sound effects, music and vibration switches, each an icon, an "ON"/"OFF"
// label in green or red; and the language (English, 中文). Every change is stored at once.
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/BaseWindow.h"

class UISetting : public BaseWindowWrapper<UISetting> {
 public:
  static constexpr const char* onColor = "00F407FF";
  static constexpr const char* offColor = "FF1800FF";
  static constexpr const char* onStr = "ON";
  static constexpr const char* offStr = "OFF";
  static constexpr const char* vibrateKey = "VIBRATE";

  engine::AssetRef<engine::Sprite> soundSprites[2];
  engine::AssetRef<engine::Sprite> musicSprites[2];
  engine::AssetRef<engine::Sprite> vibrateSprites[2];
  engine::ObjRef<engine::Button> closeBtn;
  engine::ObjRef<engine::Button> soundBtn, musicBtn, vibrateBtn;
  engine::ObjRef<engine::Image> soundImg, musicImg, vibrateImg;
  engine::ObjRef<engine::Text> soundTxt, musicTxt, vibrateTxt;
  // The language row: its button and the label naming the language in use.
  engine::ObjRef<engine::Button> langBtn;
  engine::ObjRef<engine::Text> langTxt;
  // The audio offset row: opens the calibration (UICalibrate); its label shows the stored offset.
  engine::ObjRef<engine::Button> offsetBtn;
  engine::ObjRef<engine::Text> offsetTxt;

  // Stored "VIBRATE" (default 1) equals 1; the run's haptics read the same value.
  static bool IsVibrate();
  static void SetIsVibrate(bool on);

  void Fields(engine::FieldVisitor& v) override;
  void InitCtrl() override;
  void OnPreOpen() override;
  void ShowOffset();

 private:
  void Sound(bool on);
  void Music(bool on);
  void Vibrate(bool on);
  void ShowLang();
  void Show(engine::Image* img, engine::Text* txt, engine::AssetRef<engine::Sprite>* sprites, bool on);
};
