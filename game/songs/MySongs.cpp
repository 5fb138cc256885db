#include "game/songs/MySongs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef TILTRUN_AUDIO_NOTES
#include "game/audionotes/AudioNotes.h"
#endif
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/songs/Id3Tags.h"

namespace fs = std::filesystem;

namespace {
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

std::string MySongs::Dir() const {
  return dir_.empty() ? engine::Application::persistentDataPath() + "/music" : dir_;
}

void MySongs::Scan() {
  songs_.clear();
  lastError.clear();
  std::error_code ec;
  const std::string dir = fs::absolute(Dir(), ec).string();
  if (dir_.empty() && !fs::exists(dir, ec)) fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    lastError = "Your music folder " + dir + " is not there";
    if (!dir_.empty()) engine::Log::Warning(lastError);
    return;
  }
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    lastError = "Your music folder " + dir + " cannot be read (" + ec.message() + ")";
    engine::Log::Warning(lastError);
    return;
  }
  std::vector<fs::path> mp3s;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code fe;
    if (Lower(p.extension().string()) == ".mp3" && it->is_regular_file(fe)) mp3s.push_back(p);
  }
  std::sort(mp3s.begin(), mp3s.end());
  for (const fs::path& p : mp3s) {
    MySong s;
    s.index = kFirstIndex + static_cast<int>(songs_.size());
    s.path = p.string();
    std::error_code fe;
    s.size = fs::file_size(p, fe);
    for (const char* ext : {".mid", ".MID", ".midi"}) {
      fs::path mid = p;
      mid.replace_extension(ext);
      if (fs::is_regular_file(mid, fe)) {
        s.midi = mid.string();
        break;
      }
    }
    s.title = Id3Display(ReadId3(s.path));
    if (s.title.empty()) s.title = p.stem().string();
    songs_.push_back(std::move(s));
  }
  engine::Log::Info("your music: " + std::to_string(songs_.size()) + " songs in " + dir);
}

MySong* MySongs::Find(int index) {
  if (!IsMine(index)) return nullptr;
  const std::size_t k = static_cast<std::size_t>(index - kFirstIndex);
  return k < songs_.size() ? &songs_[k] : nullptr;
}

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
