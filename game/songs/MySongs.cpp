/*
 * Keeps a list of MP3 records in step with a folder on disk and fetches hashes, cover pictures and
 * notes on demand. Scan rebuilds the list from what Look finds, with Append making each record;
 * AddCopy brings one more file in through the same two. Slow work runs on two worker queues whose
 * jobs hold copies and shared pointers, not the list itself. Covers come back through
 * coverResults_ under its mutex and are moved into covers_ by TakeCovers; an analysis comes back
 * in a job object the caller polls.
 */
#include "game/songs/MySongs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef TILTRUN_AUDIO_NOTES
#include "game/audionotes/AudioNotes.h"
#endif
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/net/WorkerQueue.h"
#include "engine/render/ImageDecode.h"

namespace fs = std::filesystem;

namespace {
// Changes ASCII letters only, so the bytes of other characters in a name pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

MySongs& MySongs::Instance() {
  static MySongs songs;
  return songs;
}

MySongs::MySongs() { Register(); }

// The progress database finds a song's key through the list.
void MySongs::Register() {
  // The callback captures nothing and looks the song up at call time, so a rescan cannot leave it
  // with a stale record. Without withHash the answer is the size noted when the song was listed,
  // and no file is read.
  DataMgr::Instance().SetOwnSongKeys([](int id, bool withHash, DataMgr::OwnKey& key) {
    MySongs& self = MySongs::Instance();
    MySong* song = self.Find(id);
    if (!song) return false;
    key.size = song->size;
    if (!withHash) return true;
    std::string why;
    key.hash = self.HashOf(*song, &why);
    if (key.hash.empty()) engine::Log::Warning("your song " + song->path + ": " + why);
    return !key.hash.empty();
  });
}

std::string MySongs::Dir() const { return dir_.empty() ? engine::Application::persistentDataPath() + "/music" : dir_; }

// Clearing songs_ frees every record, so pointers from an earlier Find or AddCopy must not be used
// after this, and an index may now mean another song.
void MySongs::Scan() {
  Register();
  songs_.clear();
  lastError.clear();
  std::error_code ec;
  const std::string dir = fs::absolute(Dir(), ec).string();
  // Only the default folder is made here; one given through SetDir has to exist already.
  if (dir_.empty() && !fs::exists(dir, ec)) fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    lastError = "Your music folder " + dir + " is not there";
    if (!dir_.empty()) engine::Log::Warning(lastError);
    return;
  }
  // Look appends to its argument, so the old entries must go first.
  seen_.clear();
  if (!Look(seen_)) {
    // Look reports only success or failure, so the folder is opened once more to get the system's
    // message.
    fs::directory_iterator probe(dir, ec);
    lastError = "Your music folder " + dir + " cannot be read (" + ec.message() + ")";
    engine::Log::Warning(lastError);
    return;
  }
  for (const Seen& s : seen_) Append((fs::path(dir) / s.name).string());
  engine::Log::Info("your music: " + std::to_string(songs_.size()) + " songs in " + dir);
}

bool MySongs::Look(std::vector<Seen>& out) const {
  std::error_code ec;
  fs::directory_iterator it(Dir(), fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code fe;
    // Subfolders are not entered. "SONG.MP3" counts, while "song.mp3.part", which AddCopy makes
    // during a copy, has the extension ".part" and is passed over.
    if (Lower(p.extension().string()) != ".mp3" || !it->is_regular_file(fe)) continue;
    Seen s;
    s.name = p.filename().string();
    s.size = it->file_size(fe);
    // A raw clock count, good only for comparing with another look at the same file.
    s.mtime = static_cast<std::int64_t>(it->last_write_time(fe).time_since_epoch().count());
    out.push_back(std::move(s));
  }
  // Directory order is unspecified. Sorting fixes the order in which Scan numbers the songs and
  // lets Changed compare two looks entry by entry.
  std::sort(out.begin(), out.end(), [](const Seen& a, const Seen& b) { return a.name < b.name; });
  return true;
}

bool MySongs::Changed() const {
  std::vector<Seen> now;
  // An unreadable folder counts as a change only if songs were seen in it before, so a folder that
  // stays missing is not reported again and again.
  if (!Look(now)) return !seen_.empty();
  return now != seen_;
}

// The new song's index is kFirstIndex plus its place in songs_, which Find relies on: the third
// song gets kFirstIndex + 2. The returned reference lasts until songs_ next grows or is cleared.
MySong& MySongs::Append(const std::string& path) {
  const fs::path p(path);
  MySong s;
  s.index = kFirstIndex + static_cast<int>(songs_.size());
  s.path = path;
  std::error_code fe;
  s.size = fs::file_size(p, fe);
  // Each spelling is tried because file systems may tell upper from lower case; the first file
  // found wins.
  for (const char* ext : {".mid", ".MID", ".midi"}) {
    fs::path mid = p;
    mid.replace_extension(ext);
    if (fs::is_regular_file(mid, fe)) {
      s.midi = mid.string();
      break;
    }
  }
  s.tags = ReadId3(s.path);
  s.title = Id3Display(s.tags);
  if (s.title.empty()) s.title = p.stem().string();
  songs_.push_back(std::move(s));
  return songs_.back();
}

MySong* MySongs::AddCopy(const std::string& source, std::string& error) {
  std::error_code ec;
  const fs::path from(source);
  const std::string name = from.filename().string();
  if (Lower(from.extension().string()) != ".mp3" || !fs::is_regular_file(from, ec)) {
    error = name + " is not an MP3 file";
    return nullptr;
  }
  // The clip loader's own check: a file it cannot open never enters the folder.
  std::string why;
  if (!engine::AudioClip::Open(source, &why, [] {
        engine::AudioClipOptions quick;
        quick.leadSeconds = 0.05;
        return quick;
      }())) {
    error = name + " is not a song the game can play";
    return nullptr;
  }
  const std::string dir = fs::absolute(Dir(), ec).string();
  fs::create_directories(dir, ec);
  // The same song already there (under any name) is not added twice.
  MySong probe;
  probe.path = source;
  const std::string hash = HashOf(probe);
  // The size is compared before the hash, so only songs of equal size are hashed, and each keeps
  // its hash for later. If the source's own hash is empty, no duplicate is looked for.
  for (MySong& s : songs_)
    if (!hash.empty() && s.size == fs::file_size(from, ec) && HashOf(s) == hash) {
      error = name + " is already in your music as " + fs::path(s.path).filename().string();
      return nullptr;
    }
  fs::path to = fs::path(dir) / name;
  // With "a.mp3" taken the next names tried are "a (2).mp3", then "a (3).mp3".
  for (int n = 2; fs::exists(to, ec); ++n)
    to = fs::path(dir) / (from.stem().string() + " (" + std::to_string(n) + ").mp3");
  // Copied under a temporary name and renamed, so the folder never holds half a song.
  const fs::path part = to.string() + ".part";
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec)) {
    error = name + " could not be copied into " + dir + " (" + ec.message() + ")";
    fs::remove(part, ec);
    return nullptr;
  }
  fs::rename(part, to, ec);
  if (ec) {
    error = name + " could not be copied into " + dir + " (" + ec.message() + ")";
    std::error_code rm;
    fs::remove(part, rm);
    return nullptr;
  }
  std::vector<Seen> now;
  // Takes the new file into the last look, so Changed does not report the game's own copy. The
  // song itself goes to the end of the list until the next Scan sorts it in by name.
  if (Look(now)) seen_ = std::move(now);
  MySong& added = Append(to.string());
  added.hash = hash;
  engine::Log::Info("your music: added " + to.string());
  return &added;
}

MySong* MySongs::Find(int index) {
  if (!IsMine(index)) return nullptr;
  const std::size_t k = static_cast<std::size_t>(index - kFirstIndex);
  return k < songs_.size() ? &songs_[k] : nullptr;
}

// Only a successful hash is kept; after a failure the field stays empty and the next call reads
// the file again.
std::string MySongs::HashOf(MySong& song, std::string* error) {
  if (!song.hash.empty()) return song.hash;
#ifdef TILTRUN_AUDIO_NOTES
  audionotes::FileKey key;
  std::string why;
  if (!audionotes::KeyOfFile(song.path, key, why)) {
    if (error) *error = why;
    return {};
  }
  song.hash = audionotes::ContentHash(key);
#else
  if (error) *error = "this build cannot read your songs";
#endif
  return song.hash;
}

namespace {
engine::WorkerQueue& CoverReader() {
  static engine::WorkerQueue queue;
  return queue;
}

// The picture's middle square, as a sprite.
std::shared_ptr<engine::Sprite> CoverSprite(std::shared_ptr<engine::Texture> t, const std::string& name) {
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = name;
  // A 640 x 480 picture gives side 480 and a rect starting at x 80, y 0.
  const int side = std::min(t->width, t->height);
  sprite->rect = {static_cast<float>((t->width - side) / 2), static_cast<float>((t->height - side) / 2),
                  static_cast<float>(side), static_cast<float>(side)};
  t->path = name;
  sprite->texture = std::move(t);
  return sprite;
}
}  // namespace

std::shared_ptr<engine::Sprite> MySongs::Cover(int index) {
  TakeCovers();
  const MySong* song = Find(index);
  if (!song || song->tags.pictureBytes == 0) return nullptr;
  // The key holds size and picture place as well as path, so a file replaced under the same name
  // gets a new cover once rescanned.
  const std::string key = song->path + "|" + std::to_string(song->size) + "|" + std::to_string(song->tags.pictureAt);
  auto [it, added] = covers_.try_emplace(key);
  {
    std::lock_guard<std::mutex> lock(coverResults_->mutex);
    it->second.used = ++coverResults_->asked;
    // While the picture is still queued, each new ask moves its mark forward, which keeps the job
    // from being dropped as too old.
    if (it->second.reading) coverResults_->wanted[key] = it->second.used;
  }
  // An entry that exists is never posted twice. Its sprite is null while reading and stays null
  // after a failure, so a broken picture is not retried.
  if (!added) return it->second.sprite;
  // Read on the worker. A fling past a thousand songs asks for many: those not asked for again
  // within the last kCoversKept asks by the time their turn comes are not read.
  CoverReader().Post([results = coverResults_, key, path = song->path, tags = song->tags] {
    {
      std::lock_guard<std::mutex> lock(results->mutex);
      // With kCoversKept at 32, a picture last asked for as number 10 is still read when the count
      // is 41 and dropped when it is 42.
      if (results->asked - results->wanted[key] >= static_cast<std::uint64_t>(kCoversKept)) {
        results->wanted.erase(key);
        results->ready.emplace_back(key, nullptr, std::string());
        return;
      }
    }
    std::shared_ptr<engine::Sprite> sprite;
    std::string why;
    // Reading and decoding run without the lock, so Cover and TakeCovers do not wait for them.
    std::vector<std::uint8_t> bytes = ReadId3Picture(path, tags, kMaxCoverBytes, &why);
    if (!bytes.empty())
      if (auto texture = engine::DecodeImage(bytes, kCoverSide, &why)) sprite = CoverSprite(std::move(texture), path);
    // A real failure must carry a reason, because TakeCovers takes an empty one to mean "not read"
    // and would ask again.
    if (!sprite && why.empty()) why = "unreadable";
    std::lock_guard<std::mutex> lock(results->mutex);
    results->wanted.erase(key);
    results->ready.emplace_back(key, std::move(sprite), std::move(why));
  });
  return nullptr;
}

void MySongs::TakeCovers() {
  decltype(coverResults_->ready) ready;
  {
    std::lock_guard<std::mutex> lock(coverResults_->mutex);
    // The swap keeps the lock short; covers_ is then updated without it.
    ready.swap(coverResults_->ready);
  }
  if (ready.empty()) return;
  for (auto& [key, sprite, why] : ready) {
    auto it = covers_.find(key);
    if (it == covers_.end()) continue;
    if (!sprite && why.empty()) {  // not read: asked again when shown
      covers_.erase(it);
      continue;
    }
    if (!sprite) engine::Log::Warning("your song " + key.substr(0, key.find('|')) + ": no cover picture, " + why);
    it->second.reading = false;
    it->second.sprite = std::move(sprite);
    coverNews_ = coverNews_ || it->second.sprite;
  }
  // The pictures of the songs shown longest ago go (their texture with them once no item shows it).
  std::vector<std::pair<std::uint64_t, std::string>> kept;
  // Only entries with a sprite count towards the limit. Those without one stay, which is why their
  // reason is logged once.
  for (const auto& [key, cover] : covers_)
    if (cover.sprite) kept.emplace_back(cover.used, key);
  if (kept.size() <= static_cast<std::size_t>(kCoversKept)) return;
  std::sort(kept.begin(), kept.end());
  // With 35 sprites the three with the lowest `used` go; if shown again they are read afresh.
  for (std::size_t k = 0; k + kCoversKept < kept.size(); ++k) covers_.erase(kept[k].second);
}

bool MySongs::TakeCoverNews() {
  TakeCovers();
  return std::exchange(coverNews_, false);
}

namespace {
engine::WorkerQueue& Analyser() {
  static engine::WorkerQueue queue;
  return queue;
}
}  // namespace

// Returns at once. Caller and worker share the job, so it lives until both have let go of it.
std::shared_ptr<MySongAnalysis> AnalyseMySong(const std::string& path) {
  auto job = std::make_shared<MySongAnalysis>();
  Analyser().Post([job, path] {
#ifdef TILTRUN_AUDIO_NOTES
    audionotes::AudioNotes found;
    audionotes::AnalyseOptions options;
    // Returning false passes the caller's stop request on to the analysis.
    options.progress = [job](float share) {
      job->share.store(share);
      return !job->stop.load();
    };
    job->ok = audionotes::NotesForMp3(path, found, job->error, nullptr, options);
    if (job->ok && !found.warning.empty()) engine::Log::Warning("your song " + path + ": " + found.warning);
    job->notes = std::move(found.notes);
    job->bpm = found.bpm;
#else
    job->error = path + ": this build cannot find the notes of a song";
#endif
    // Stored last, with release order: a reader that sees `done` true also sees the finished
    // notes, bpm, ok and error. Those fields must not be read before that.
    job->done.store(true, std::memory_order_release);
  });
  return job;
}
