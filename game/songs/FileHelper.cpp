#include "game/songs/FileHelper.h"

#include <atomic>
#include <filesystem>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ByteSource.h"
#include "engine/audio/MpegStream.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"
#include "engine/net/LocalUrl.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WorkerQueue.h"
#include "game/notes/BinaryContentFile.h"
#ifdef TILTRUN_AUDIO_NOTES
#include "game/audionotes/AudioNotes.h"
#endif
#include "game/notes/ContentNoteGenerator.h"
#include "game/songs/SongFileName.h"

namespace {

// A clip being opened on the worker. Shared with the job, so a routine stopped while waiting
// leaves the job a place to put its (then dropped) clip.
struct ClipOpening {
  std::atomic<bool> done{false};
  std::shared_ptr<engine::AudioClip> clip;
  std::string error;
};

// One thread for opening song clips, in the order asked. Opening reads and decodes only the
// first seconds of a song, so a queue of them never holds the next one up for long.
engine::WorkerQueue& ClipOpener() {
  static engine::WorkerQueue queue;
  return queue;
}

// Kept out of the routine bodies: closures built inside a coroutine are where g++ 12 has
// mishandled captures.
std::shared_ptr<ClipOpening> StartOpening(std::string path) {
  auto opening = std::make_shared<ClipOpening>();
  ClipOpener().Post([opening, path = std::move(path)] {
    if (path.empty()) opening->error = "not a local file";
    else opening->clip = engine::AudioClip::Open(path, &opening->error);
    opening->done.store(true, std::memory_order_release);
  });
  return opening;
}

engine::WaitUntil OpenedWait(std::shared_ptr<ClipOpening> opening) {
  return engine::WaitUntil([opening = std::move(opening)] { return opening->done.load(std::memory_order_acquire); });
}

engine::WaitUntil LengthWait(std::shared_ptr<engine::AudioClip> clip) {
  return engine::WaitUntil([clip = std::move(clip)] { return clip->lengthKnown(); });
}

void Fail(const std::string& operation, const engine::WebRequest& request, const FileHelper::Action& onError) {
  // A network or disk condition, not a fault of the game: the caller decides what the player sees.
  engine::Log::Warning(operation + " failed: " + request.url() + ": " + request.error());
  if (onError) onError();
}

// What a song's audio must be: MPEG audio the clip loader opens, whole. A body cut short by the
// server (with a Content-Length to match) or with something else after the song would be played,
// and graded, as the song it is not: its frames are walked to the end and held against its Info
// frame before the file may enter the cache.
std::string CheckAudioFile(const std::string& path) {
  std::string why;
  engine::AudioClipOptions quick;
  quick.leadSeconds = 0.05;
  if (!engine::AudioClip::Open(path, &why, quick)) {
    // The loader names the file; the temporary name means nothing to a reader of the log.
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    return "not a song the game can play (" + why + ")";
  }
  std::unique_ptr<engine::ByteSource> source = engine::OpenFileByteSource(path, &why);
  engine::MpegStreamStart start;
  if (!source || !engine::FindMpegStream(*source, &start, &why) || !engine::CheckWholeMpegStream(*source, start, &why))
    return "not a whole song (" + why + ")";
  return {};
}

// What a note file must be: a MIDI file the reader accepts and that gives notes, or the whole
// result of finding the notes in a song's audio.
std::string CheckNoteBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "not a note file (empty)";
#ifdef TILTRUN_AUDIO_NOTES
  if (audionotes::IsCacheBytes(bytes.data(), bytes.size())) {
    audionotes::AudioNotes found;
    std::string error;
    if (!audionotes::ParseCache(bytes.data(), bytes.size(), nullptr, found, error))
      return "not a note file the game can use (" + error + ")";
    return {};
  }
#endif
  const BinaryContentFile file(bytes, BinaryContentFile::EventStorage::OnRequest);
  ContentNoteGenerator::Result r = ContentNoteGenerator::Generate(file, NoteTab::Easy);
  if (!r.error.empty()) return "not a note file the game can use (" + r.error + ")";
  return {};
}

std::string CheckNoteFile(const std::string& path) {
  std::string bytes, err;
  if (!engine::ReadFile(path, &bytes, &err)) return err;
  return CheckNoteBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

engine::WorkerJob NoteCheckJob() {
  return [](std::vector<std::uint8_t>& body) { return engine::WorkerOutcome{CheckNoteBytes(body), {}}; };
}

// A cached file that turned out unusable goes, so the next try fetches it afresh.
void RemoveUnusable(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  if (std::filesystem::remove(path, ec)) engine::Log::Warning("removed the unusable cached file " + path);
  else engine::Log::Warning("cannot remove the unusable cached file " + path + ": " + ec.message());
}

// Both downloads are the same but for the check of the body: the engine's download writes the
// temporary file, has it checked off the main thread, and renames it only when it passes, so a
// 200 answer carrying an error page is a failed download and nothing reaches the cache.
// The request lives in the routine's frame, so stopping the routine aborts the transfer and
// removes the temporary file.
engine::Routine Fetch(std::string operation, std::string remotePath, std::string localPath, engine::VerifyJob check,
                      FileHelper::Action onComplete, FileHelper::Action onError) {
  engine::WebRequestOptions options;
  options.verify = std::move(check);
  auto request = engine::WebRequest::Download(std::move(remotePath), std::move(localPath), std::move(options));
  engine::WebRequestWait done = request->Wait();
  co_await done;
  if (!request->succeeded()) {
    Fail(operation, *request, onError);
    co_return;
  }
  request.reset();
  if (onComplete) onComplete();
}

engine::Routine NoRoutine() { co_return; }

}  // namespace

std::string FileHelper::LocalUrl(const std::string& songName, const std::string& extension) {
  return "file://" + engine::Application::persistentDataPath() + "/" + songName + extension;
}

engine::Routine FileHelper::GetSong(std::string remotePath, std::string localPath, Action onComplete, Action onError) {
  return Fetch("GetSong", std::move(remotePath), std::move(localPath), CheckAudioFile, std::move(onComplete),
               std::move(onError));
}

engine::Routine FileHelper::GetBin(std::string remotePath, std::string localPath, Action onComplete, Action onError) {
  return Fetch("GetBin", std::move(remotePath), std::move(localPath), CheckNoteFile, std::move(onComplete),
               std::move(onError));
}

engine::Routine FileHelper::LoadBin(std::string songName, BytesAction onComplete, Action onError) {
  if (!CheckSongName(songName, "LoadBin")) {
    if (onError) onError();
    return NoRoutine();
  }
  return LoadBinAt(LocalUrl(songName, ".bin"), true, std::move(onComplete), std::move(onError));
}

engine::Routine FileHelper::LoadBinFile(std::string path, BytesAction onComplete, Action onError) {
  return LoadBinAt("file://" + path, false, std::move(onComplete), std::move(onError));
}

engine::Routine FileHelper::LoadBinAt(std::string url, bool cached, BytesAction onComplete, Action onError) {
  engine::WebRequestOptions options;
  options.worker = NoteCheckJob();  // the bytes are checked off the main thread
  auto request = engine::WebRequest::Get(std::move(url), std::move(options));
  engine::WebRequestWait done = request->Wait();
  co_await done;
  if (!request->succeeded()) {
    if (cached && request->result() == engine::WebResult::DataProcessingError)
      RemoveUnusable(engine::LocalUrlPath(request->url()));
    Fail("LoadBin", *request, onError);
    co_return;
  }
  std::vector<std::uint8_t> bytes = request->TakeBytes();
  request.reset();
  if (onComplete) onComplete(bytes);
}

engine::Routine FileHelper::LoadSong(std::string songName, ClipAction onComplete, Action onError, bool needLength) {
  if (!CheckSongName(songName, "LoadSong")) {
    if (onError) onError();
    return NoRoutine();
  }
  return LoadSongAt(LocalUrl(songName, ".mp3"), true, std::move(onComplete), std::move(onError), needLength);
}

engine::Routine FileHelper::LoadSongFile(std::string path, ClipAction onComplete, Action onError, bool needLength) {
  return LoadSongAt("file://" + path, false, std::move(onComplete), std::move(onError), needLength);
}

engine::Routine FileHelper::LoadSongAt(std::string url, bool cached, ClipAction onComplete, Action onError,
                                       bool needLength) {
  // The clip opens straight from the cached file on the clip worker: only the frames it needs
  // to know the exact length and the first seconds are read and decoded before it is handed
  // over, so a long song is playable as soon as a short one. The rest decodes on the clip's own
  // thread while it plays.
  std::shared_ptr<ClipOpening> opening = StartOpening(engine::LocalUrlPath(url));
  engine::WaitUntil opened = OpenedWait(opening);
  co_await opened;
  if (!opening->clip) {
    engine::Log::Warning("LoadSong failed: " + url + ": " + opening->error);
    if (cached) RemoveUnusable(engine::LocalUrlPath(url));
    if (onError) onError();
    co_return;
  }
  std::shared_ptr<engine::AudioClip> clip = std::move(opening->clip);
  opening.reset();
  // Shorter than the file says it is (cut after it was cached): a run on it would be graded on a
  // song that is not all there.
  if (!clip->loadWarning().empty()) {
    engine::Log::Warning("LoadSong failed: " + url + ": " + clip->loadWarning());
    clip.reset();
    if (cached) RemoveUnusable(engine::LocalUrlPath(url));
    if (onError) onError();
    co_return;
  }
  if (needLength && !clip->lengthKnown()) {
    // The run is laid out on the song's length: counted on the clip's worker meanwhile.
    engine::WaitUntil counted = LengthWait(clip);
    co_await counted;
  }
  if (onComplete) onComplete(std::move(clip));
}
