/*
 * Links the advert services' events to the pair of actions given with a rewarded video request.
 * ShowVideoAds stores the pair and marks a video as being watched; the reward, close and
 * show-failed handlers, joined in Start, then decide which action runs. The flags watching_ and
 * rewarded_ carry the state between those events. Services are looked up at each call and may be
 * absent, in which case the call does nothing, except that a rewarded request runs its failure
 * action.
 */
#include "game/ui/AdCtrl.h"

#include "engine/core/ComponentRegistry.h"
#include "game/services/ads/AdsContext.h"
#include "game/services/ads/IBannerAds.h"
#include "game/services/ads/IInterstitialAds.h"
#include "game/services/ads/IVideoAds.h"
#include "game/services/analytics/EngagmentAnalytics.h"
#include "game/services/core/Bootstrap.h"
#include "game/songs/MusicCtrl.h"
#include "game/tables/RefSong.h"

TILTRUN_COMPONENT(AdCtrl);

void AdCtrl::Awake() {
  // Only the object that passes the instance check is kept across scene loads.
  if (!CheckInstance()) return;
  engine::Object::DontDestroyOnLoad(gameObject());
}

// The handlers join on the first frame, before any advert started in that frame reports back
// (the advert network answers a show on a later frame).
void AdCtrl::Start() {
  // The flag keeps the handlers from being added twice, which would run the success action twice
  // for one reward.
  if (!IsInstance() || subscribed_) return;
  subscribed_ = true;
  // Handlers reach this object through a weak handle: the slots outlive any one listener.
  engine::ObjRef<AdCtrl> self(this);
  if (IVideoAds* video = Bootstrap::GetService<IVideoAds>()) {
    video->onVideoAdRewardedEvent().Add([self](const std::string& p, const std::string& r, int a) {
      if (self) self->VideoAdRewardedEvent(p, r, a);
    });
    video->onVideoAdsClosedEvent().Add([self] {
      if (self) self->VideoAdsClosedEvent();
    });
    video->onVideoAdShowFailedEvent().Add([self](const std::string& e) {
      if (self) self->VideoAdShowFailedEvent(e);
    });
  }
  if (IInterstitialAds* inter = Bootstrap::GetService<IInterstitialAds>()) {
    inter->onInterstitialAdShowFailedEvent().Add([self](const std::string& e) {
      if (self) self->OnAdShowFailed(e);
    });
    inter->onInterstitialAdShowSucceededEvent().Add([self] {
      if (self) self->OnAdShowSuccessed();
    });
    inter->onInterstitialAdClosedEvent().Add([self] {
      if (self) self->OnAdClosed();
    });
  }
}

void AdCtrl::SetAdsContext(const std::string& type, const std::string& screen, int songId,
                           const std::string& songName) {
  AdsContext* context = Bootstrap::GetService<AdsContext>();
  if (!context) return;
  context->Type = type;
  context->Screen = screen;
  context->SongId = std::to_string(songId);
  context->SongName = songName;
}

void AdCtrl::LogSongResult(const SongResult& r) {
  IEngagementAnalytics* analytics = Bootstrap::GetService<IEngagementAnalytics>();
  if (!analytics) return;
  // The context belongs to the analytics service and is filled in place, before the event is sent.
  EngagementContext& c = analytics->Context();
  c.SongId = std::to_string(r.songId);
  c.SongName = r.songName;
  c.SongType = "normal";
  c.Level = "Easy";  // the note tab every run plays
  c.Unlock = "unlocked";
  c.Progress = r.progress;
  c.Score = r.score;
  c.PlayTime = r.playSeconds;
  c.NoteMidi = r.notes;
  c.PlayTimeMidi = r.lengthSeconds;
  c.Currency = 0;
  c.CurrencyType = "none";
  analytics->LogEventSongResult();
}

void AdCtrl::ShowVideoAds(Action success, Action fail) {
  // The new pair replaces the old one even when no video is available, so the failure action
  // called below is this request's own.
  VideoAdsSuccess = std::move(success);
  VideoAdsError = std::move(fail);
  IVideoAds* video = Bootstrap::GetService<IVideoAds>();
  if (video && video->RewardedVideoAvailability()) {
    watching_ = true;
    // A reward flag left over from the last video would make an early close of this one look paid.
    // Both flags are set before the show call, so its events meet the state of this request.
    rewarded_ = false;
    video->ShowRewardedVideo();
    return;
  }
  if (VideoAdsError) VideoAdsError();
}

void AdCtrl::ShowVideoAds() {
  IVideoAds* video = Bootstrap::GetService<IVideoAds>();
  if (video && video->RewardedVideoAvailability()) video->ShowRewardedVideo();
}

void AdCtrl::LoadInterstitial(const std::string& forScreen) {
  AdsContext* context = Bootstrap::GetService<AdsContext>();
  // Only an unset song is filled in, so a context already given through SetAdsContext is kept.
  // LastSong supplies the id, and the name stays empty when the table has no such row.
  if (context && !context->SongId && MusicCtrl::Instance()) {
    int song = MusicCtrl::Instance()->LastSong();
    const std::shared_ptr<RefSong>* row = RefSong::cacheMap.Find(song);
    context->Screen = forScreen;
    context->SongId = std::to_string(song);
    context->SongName = row && *row ? (*row)->Name : std::string();
  }
  LoadInterstitial();
}

void AdCtrl::LoadInterstitial() {
  if (IInterstitialAds* inter = Bootstrap::GetService<IInterstitialAds>()) inter->LoadInterstitial();
}

void AdCtrl::ShowInterstitial() {
  IInterstitialAds* inter = Bootstrap::GetService<IInterstitialAds>();
  // An interstitial that is not ready is skipped without waiting or telling the caller.
  if (inter && inter->IsInterstitialReady()) inter->ShowInterstitial();
}

void AdCtrl::LoadBannerAds() {
  if (IBannerAds* banner = Bootstrap::GetService<IBannerAds>()) banner->LoadBanner(BannerPosition::BOTTOM);
}

void AdCtrl::ShowBanner() {
  if (IBannerAds* banner = Bootstrap::GetService<IBannerAds>()) banner->ShowBanner();
}

void AdCtrl::HideBanner() {
  if (IBannerAds* banner = Bootstrap::GetService<IBannerAds>()) banner->HideBanner();
}

void AdCtrl::VideoAdRewardedEvent(const std::string&, const std::string&, int) {
  // watching_ stays true here, because the video is on screen until its close event. The reward
  // flag then tells that event not to report a failure.
  rewarded_ = true;
  if (VideoAdsSuccess) VideoAdsSuccess();
}

// A video the viewer closed before its end earned nothing: the requester hears it as a failure,
// so the song list and the revive offer are not left waiting.
void AdCtrl::VideoAdsClosedEvent() {
  // The outcome is worked out before watching_ is cleared, since it depends on it. The flag is
  // cleared before the action runs, so an action that asks for another video at once does not have
  // its new watching_ overwritten.
  bool failed = watching_ && !rewarded_;
  watching_ = false;
  if (failed && VideoAdsError) VideoAdsError();
}

void AdCtrl::VideoAdShowFailedEvent(const std::string&) {
  // With the flag down, a close event that follows this failure does not run the failure action a
  // second time.
  watching_ = false;
  if (VideoAdsError) VideoAdsError();
}

void AdCtrl::OnAdShowFailed(const std::string&) {}
void AdCtrl::OnAdShowSuccessed() {}
// The overload without a screen leaves the advert context as it is.
void AdCtrl::OnAdClosed() { LoadInterstitial(); }
