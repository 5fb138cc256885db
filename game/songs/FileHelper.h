#pragma once
// Fetches song files into the device cache and loads cached ones back. Each operation is a
// routine for the caller to start on the shared routine host (CoDelegator); callbacks are
// optional. Failures are logged as warnings with what went wrong and reported through onError.
//
// Downloads stream into a temporary file beside the destination that is renamed into place only
// once the whole body arrived, so the cache holds complete files or none: a transport error, an
// HTTP error status, a cut or stalled transfer and a failed write all leave the destination as it
// was (absent, or the previous complete file) and call onError. So does a body that is not what
// was asked for, checked before the rename: the audio must be MPEG audio the clip loader opens,
// the note file a MIDI file the note reader accepts and that gives notes (an empty body is
// neither). A cached file that fails to load is removed, so the next try fetches it again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {
class AudioClip;
}

class FileHelper {
 public:
  using Action = std::function<void()>;
  using BytesAction = std::function<void(const std::vector<std::uint8_t>& bytes)>;
  using ClipAction = std::function<void(std::shared_ptr<engine::AudioClip> clip)>;

  // GET remotePath into localPath (created or replaced), then onComplete.
  static engine::Routine GetSong(std::string remotePath, std::string localPath, Action onComplete, Action onError);
  static engine::Routine GetBin(std::string remotePath, std::string localPath, Action onComplete, Action onError);

  // Reads "file://<persistent data folder>/<songName>.bin" and hands over its bytes.
  static engine::Routine LoadBin(std::string songName, BytesAction onComplete, Action onError);
  // Opens "file://<persistent data folder>/<songName>.mp3" as an audio clip. The clip is handed
  // over once its first seconds are decoded (playable); the rest decodes in the background while
  // it plays. With `needLength` it is handed over only once its exact length is known too (a file
  // without an Info frame has its frames counted on the clip's worker, a few milliseconds for an
  // hour, while the routine waits without blocking). A missing file or one that is not MPEG audio
  // fails.
  static engine::Routine LoadSong(std::string songName, ClipAction onComplete, Action onError, bool needLength = false);

  // The same for a file of the player's own (a song of the music folder, or the MIDI file beside
  // it): one that fails to load is reported, never removed.
  static engine::Routine LoadBinFile(std::string path, BytesAction onComplete, Action onError);
  static engine::Routine LoadSongFile(std::string path, ClipAction onComplete, Action onError, bool needLength = false);

  // The file URL LoadBin and LoadSong read.
  static std::string LocalUrl(const std::string& songName, const std::string& extension);

 private:
  static engine::Routine LoadBinAt(std::string url, bool cached, BytesAction onComplete, Action onError);
  static engine::Routine LoadSongAt(std::string url, bool cached, ClipAction onComplete, Action onError,
                                    bool needLength);
};
