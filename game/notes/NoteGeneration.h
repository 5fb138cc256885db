#pragma once
// The game's entry point to the note generator.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "game/notes/NoteData.h"

class NoteGeneration {
 public:
  using NotesCallback = std::function<void(std::shared_ptr<NoteList> notes, float bpm)>;
  using ErrorCallback = std::function<void(const std::string& message)>;

  // Generates the notes of `tab` from the note file's bytes. Exactly one of the callbacks runs, and
  // it runs before GetNotes returns: the song pipeline uses the list right after the call. The list
  // is ascending by timeAppear and becomes the caller's. Damage the reader could work around is
  // logged as warnings; a file that yields no notes goes to errorLog.
  static void GetNotes(std::span<const std::uint8_t> data, NoteTab tab, const NotesCallback& callbackNoteData,
                       const ErrorCallback& errorLog);
};
