/*
 * Passes a request on to the generator without progress reports, skips empty callbacks and sends
 * warnings to the log.
 */
#include "game/notes/NoteGeneration.h"

#include "engine/core/Log.h"
#include "game/notes/ContentNoteGenerator.h"

void NoteGeneration::GetNotes(std::span<const std::uint8_t> data, NoteTab tab, const NotesCallback& callbackNoteData,
                              const ErrorCallback& errorLog) {
  // Capturing by reference works because the generator calls back before it returns.
  ContentNoteGenerator::GetNotes(
      data, tab, {},
      [&](std::shared_ptr<NoteList> notes, float bpm) {
        if (callbackNoteData) callbackNoteData(std::move(notes), bpm);
      },
      [&](const std::string& message) {
        if (errorLog) errorLog(message);
      },
      [](const std::string& warning) { engine::Log::Warning("note file: " + warning); });
}
