#include <cstring>

#include "game/content/notes/NotesCommand.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "notes") == 0) return RunNotesCommand(argc - 1, argv + 1);
  return 0;
}
