/*
 * Turns an MP3 into a timed note list and keeps that list in a text file beside the song. Decoded
 * samples stream through OnsetCurve, whose callback feeds BeatNotes frame by frame, and the
 * finished lists are moved into an AudioNotes. NotesForMp3 joins the two halves: it takes the
 * file's key, tries the cache with it, and analyses and writes only when that fails. WriteCache
 * and ParseCache must agree on the order of the fields, so a change of format needs a new
 * kCacheMagic for older files to be refused.
 */
#include "game/audionotes/AudioNotes.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "game/audionotes/Mp3Reader.h"
#include "game/audionotes/OnsetCurve.h"

namespace audionotes {

namespace fs = std::filesystem;

namespace {

// Fractions are dropped from a minute upwards: 125.7 gives "2 min 05 s", while 9.5 gives "9.5 s".
std::string Minutes(double seconds) {
  char text[32];
  if (seconds >= 60)
    std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
  else std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

bool AnalyseMp3(const std::string& path, AudioNotes& out, std::string& error, const AnalyseOptions& options) {
  out = AudioNotes{};
  Mp3Reader reader;
  if (!reader.Open(path, error)) return false;
  const Mp3Info& info = reader.Info();
  // Refuses by the length known on opening, before any decoding is spent on the song. The count of
  // decoded samples below catches a file that turns out longer than this figure.
  if (info.seconds > kMaxSongSeconds) {
    error =
        path + ": is " + Minutes(info.seconds) + " long; songs of up to " + Minutes(kMaxSongSeconds) + " can be played";
    return false;
  }
  // The nominal frame is rounded to whole samples, at least one, and turned back into seconds, so
  // that BeatNotes counts time in a step the sample rate can really give.
  const double frameSeconds =
      static_cast<double>(std::max(1L, std::lround(info.sampleRate * OnsetCurve::kFrameSeconds))) / info.sampleRate;
  BeatNotes beats(frameSeconds, options.keepOnsets);
  OnsetCurve curve(info.sampleRate, [&beats](std::size_t, float v, float pitched) { beats.Push(v, pitched); });
  double decoded = 0;
  bool tooLong = false;
  const bool read = reader.ReadAll(
      [&](const float* samples, std::size_t count, double fraction) {
        curve.Push(samples, count);
        decoded += static_cast<double>(count) / info.sampleRate;
        if (decoded > kMaxSongSeconds) {
          tooLong = true;
          return false;
        }
        // Scaled to stop at 0.99, because finishing the curve and the beats is still to come; 1.0
        // is reported only on success. Without a progress function the reading simply goes on.
        return !options.progress || options.progress(static_cast<float>(fraction * 0.99));
      },
      error, &out.warning);
  // Tested before `read`, since the callback stopped the reading itself and the message about the
  // length must replace whatever the reader left in `error`.
  if (tooLong) {
    error = path + ": is longer than " + Minutes(kMaxSongSeconds) + "; songs of up to that length can be played";
    return false;
  }
  if (!read) return false;
  out.seconds = reader.Info().seconds;
  if (out.seconds < kMinSongSeconds) {
    error = path + ": is only " + Minutes(out.seconds) + " long; a song needs at least " + Minutes(kMinSongSeconds);
    return false;
  }
  // The curve goes first: frames it still hands out reach `beats` through the callback, and must
  // be there before `beats` finishes.
  curve.Finish();
  beats.Finish();
  // A level needs notes to play: silence or one held tone has none worth a run.
  const double needed = std::max(4.0, out.seconds / 10);
  // One note for every ten seconds, but no fewer than 4: a 30 s song needs 4, a 180 s song 18.
  if (static_cast<double>(beats.notes.size()) < needed) {
    error = path + ": no beat with notes on it was found (" + std::to_string(beats.notes.size()) + " in " +
            Minutes(out.seconds) + "); it cannot make a level";
    return false;
  }
  out.notes = std::move(beats.notes);
  out.beats = std::move(beats.beats);
  out.onsets = std::move(beats.onsets);
  out.tempo = std::move(beats.tempo);
  out.bpm = beats.MainBpm();
  if (options.progress) options.progress(1.0f);
  return true;
}

// ---- keys ---------------------------------------------------------------------------------------------

namespace {

// FNV-1a, 64 bits.
void Mix(std::uint64_t& h, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

}  // namespace

bool KeyOfFile(const std::string& path, FileKey& key, std::string& error) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return false;
  }
  const auto mtime = fs::last_write_time(path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  constexpr std::uint64_t kMb = 1 << 20;
  std::vector<char> buf(kMb);
  std::uint64_t h = 14695981039346656037ull;
  // A short read returns false, so a file that shrank after its size was taken yields an error
  // instead of a key. `n` must not exceed the buffer's kMb.
  auto mixRange = [&](std::uint64_t from, std::uint64_t n) {
    in.seekg(static_cast<std::streamoff>(from));
    in.read(buf.data(), static_cast<std::streamsize>(n));
    Mix(h, reinterpret_cast<const unsigned char*>(buf.data()), static_cast<std::size_t>(in.gcount()));
    return in.gcount() == static_cast<std::streamsize>(n);
  };
  const std::uint64_t head = std::min<std::uint64_t>(size, kMb);
  bool ok = mixRange(0, head);
  // The tail starts no earlier than kMb, so no byte is hashed twice. With 1.5 MB it covers the
  // last 0.5 MB; with 3 MB it starts at 2 MB and covers 1 MB.
  if (size > kMb)
    ok = ok && mixRange(std::max<std::uint64_t>(kMb, size - kMb), std::min<std::uint64_t>(size - kMb, kMb));
  if (!ok) {
    error = path + ": cannot be read";
    return false;
  }
  Mix(h, reinterpret_cast<const unsigned char*>(&size), sizeof size);
  key.size = size;
  key.mtime =
      static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count());
  key.hash = h;
  return true;
}

// Sixteen hex digits, padded with zeros, so 255 ends in "ff" after fourteen zeros. The cache
// stores and compares the hash in this form.
std::string ContentHash(const FileKey& key) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, key.hash);
  return text;
}

// ---- the cache file -------------------------------------------------------------------------------
// Text, one item a line:
//   tiltrun-audio-notes 1
//   key SIZE MTIME HASH
//   seconds S
//   bpm B
//   tempo COUNT, then COUNT lines "START BPM"
//   notes COUNT, then COUNT lines "TIME DURATION"
//   end
// A file without its "end" line, or with fewer lines than it announces, is not a cache.

std::string CachePathFor(const std::string& mp3) {
  fs::path p(mp3);
  // Only the last extension is replaced: "a.b.mp3" becomes "a.b.notes".
  p.replace_extension(".notes");
  return p.string();
}

// Beats, onsets and the warning are not stored, so a result read back has them empty. Times are
// rounded to the decimals printed here.
bool WriteCache(const std::string& cachePath, const FileKey& key, const AudioNotes& r, std::string& error) {
  std::ostringstream s;
  s << kCacheMagic << "\n";
  s << "key " << key.size << " " << key.mtime << " " << ContentHash(key) << "\n";
  char line[64];
  std::snprintf(line, sizeof line, "seconds %.6f\nbpm %.4f\n", r.seconds, static_cast<double>(r.bpm));
  s << line << "tempo " << r.tempo.size() << "\n";
  for (const TempoSection& t : r.tempo) {
    std::snprintf(line, sizeof line, "%.3f %.3f\n", static_cast<double>(t.start), static_cast<double>(t.bpm));
    s << line;
  }
  s << "notes " << r.notes.size() << "\n";
  for (const NoteData& n : r.notes) {
    std::snprintf(line, sizeof line, "%.6f %.4f\n", static_cast<double>(n.timeAppear), static_cast<double>(n.duration));
    s << line;
  }
  s << "end\n";
  const std::string text = s.str();
  const std::string temp = cachePath + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The flush brings buffered write errors out while they can still be reported. The enclosing
    // block then closes the file before it is renamed.
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
      std::error_code ec;
      fs::remove(temp, ec);
      error = cachePath + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, cachePath, ec);
  if (ec) {
    fs::remove(temp, ec);
    error = cachePath + ": cannot be written (" + ec.message() + ")";
    return false;
  }
  return true;
}

bool IsCacheBytes(const std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::strlen(kCacheMagic);
  // Needing more than `n` bytes makes data[n] readable. The newline test keeps a longer first
  // line, such as one ending in "10", from passing as this format.
  return size > n && std::memcmp(data, kCacheMagic, n) == 0 && data[n] == '\n';
}

// Reads the fields in the order WriteCache puts them. On failure `out` may be partly filled, so
// callers must not use it.
bool ParseCache(const std::uint8_t* data, std::size_t size, const FileKey* key, AudioNotes& out, std::string& error) {
  out = AudioNotes{};
  if (!IsCacheBytes(data, size)) {
    error = "not a note cache";
    return false;
  }
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string word, hash;
  std::getline(in, word);
  FileKey stored;
  std::size_t count = 0;
  auto bad = [&](const char* what) {
    error = std::string("a broken note cache (") + what + ")";
    return false;
  };
  if (!(in >> word >> stored.size >> stored.mtime >> hash) || word != "key") return bad("key");
  if (key && (stored.size != key->size || stored.mtime != key->mtime || hash != ContentHash(*key))) {
    error = "the note cache is of another version of the file";
    return false;
  }
  if (!(in >> word >> out.seconds) || word != "seconds") return bad("seconds");
  if (!(in >> word >> out.bpm) || word != "bpm") return bad("bpm");
  // The count is limited before the resize, so a damaged number cannot ask for a huge allocation;
  // the notes below are treated alike.
  if (!(in >> word >> count) || word != "tempo" || count > 1000000) return bad("tempo");
  out.tempo.resize(count);
  for (TempoSection& t : out.tempo)
    if (!(in >> t.start >> t.bpm)) return bad("tempo");
  if (!(in >> word >> count) || word != "notes" || count > 10000000) return bad("notes");
  out.notes.resize(count);
  float last = -1;
  for (std::size_t i = 0; i < count; ++i) {
    NoteData& n = out.notes[i];
    // Times may repeat but not go back, which keeps the list ascending. NaN needs the separate
    // test because it would pass the comparison.
    if (!(in >> n.timeAppear >> n.duration) || !std::isfinite(n.timeAppear) || n.timeAppear < last) return bad("notes");
    last = n.timeAppear;
    // The order and the ID are not in the file: the order is the position in the list, and the ID
    // is 1 for every note.
    n.noteOrder = static_cast<std::int32_t>(i);
    n.numberNoteID = 1;
  }
  if (!(in >> word) || word != "end") return bad("cut short");
  if (out.notes.empty()) return bad("no notes");
  return true;
}

bool ReadCache(const std::string& cachePath, const FileKey* key, AudioNotes& out, std::string& error) {
  std::ifstream in(cachePath, std::ios::binary);
  if (!in) {
    error = cachePath + ": no note cache";
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseCache(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), key, out, error)) {
    error = cachePath + ": " + error;
    return false;
  }
  return true;
}

bool NotesForMp3(const std::string& mp3, AudioNotes& out, std::string& error, bool* fromCache,
                 const AnalyseOptions& options) {
  if (fromCache) *fromCache = false;
  FileKey key;
  // The key is taken before the analysis, so if the song's size or time changes meanwhile, the
  // cache written below will not match it next time.
  if (!KeyOfFile(mp3, key, error)) return false;
  const std::string cache = CachePathFor(mp3);
  // Cache problems go here and not into `error`: a missing or outdated cache only leads to an
  // analysis, which starts by resetting `out`.
  std::string why;
  if (ReadCache(cache, &key, out, why)) {
    if (fromCache) *fromCache = true;
    return true;
  }
  if (!AnalyseMp3(mp3, out, error, options)) return false;
  // A failed write does not fail the call, as the notes are already in `out`; it is joined to any
  // warning from the decoding.
  if (!WriteCache(cache, key, out, why))
    out.warning += (out.warning.empty() ? "" : "; ") + why + "; analysed again next time";
  return true;
}

}  // namespace audionotes
