#pragma once
// The game's one way to adverts. It turns the advert services, which report through events,
// into the call the game needs: show a rewarded video, then run one action on reward or another
// on failure (a video closed before its end counts as a failure). Only the latest request's pair of actions is kept;
// they are not cleared after use. It also preloads interstitials (a closed one loads the next) and forwards the banner
// calls.
#include <functional>
#include <string>

#include "game/base/SingletonMonoBehavior.h"

class AdCtrl : public SingletonMonoBehavior<AdCtrl> {
 public:
  using Action = std::function<void()>;

  Action VideoAdsSuccess;
  Action VideoAdsError;

  // A rewarded video if one is available, else `fail` at once.
  void ShowVideoAds(Action success, Action fail);
  // Says what the next advert is for, so its analytics events carry the song, the screen and the
  // kind of reward ("continue", "unlocksong").
  static void SetAdsContext(const std::string& type, const std::string& screen, int songId,
                            const std::string& songName);
  void ShowVideoAds();
  // The end of a run, for the analytics: the song, the share of it reached (percent), the run's
  // score, the seconds played, its note count and length. Sends "song_result".
  struct SongResult {
    int songId = 0;
    std::string songName;
    int progress = 0, score = 0, playSeconds = 0, notes = 0, lengthSeconds = 0;
  };
  static void LogSongResult(const SongResult& r);
  // Preloads an interstitial for the screen that will show it. Before any song is chosen the
  // advert context is empty; the preload then says the screen and the song the list starts on,
  // so its events carry no empty parameters.
  void LoadInterstitial(const std::string& forScreen);
  void LoadInterstitial();
  void ShowInterstitial();
  void LoadBannerAds();
  void ShowBanner();
  void HideBanner();
  // True while a rewarded video this facade asked for is on screen: from the show until the
  // viewer closes, which may be a moment after the reward was paid.
  bool VideoOnScreen() const { return watching_; }

  void Awake() override;
  void Start() override;
  unsigned UpdatePhases() const override { return 0; }

 private:
  void VideoAdRewardedEvent(const std::string& placement, const std::string& rewardName, int amount);
  void VideoAdsClosedEvent();
  void VideoAdShowFailedEvent(const std::string& error);
  void OnAdShowFailed(const std::string& error);
  void OnAdShowSuccessed();
  void OnAdClosed();
  bool subscribed_ = false;
  bool watching_ = false;  // a video this facade asked for is on screen
  bool rewarded_ = false;  // and it has paid its reward
};
