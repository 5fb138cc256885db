#pragma once
// `tiltrun notes FILE [--tab NAME] [--all-notes] [--thinned] [--json]`: prints what a note file yields.
//   default      one timeAppear per line, 6 decimals, of the generated notes of the tab (Easy)
//   --tab NAME   SupperEasy, Easy, Medium, Hard or Expert
//   --all-notes  every note-on with a velocity above 0, all tracks and channels merged in time
//                order, as "seconds channel note velocity" (channel 0-15)
//   --json       the same as one JSON object, with every field
// Problems the reader worked around go to stderr as warnings. A file that cannot be read prints its
// error on stderr and exits 1; a bad command line exits 2. argv[0] is "notes".
int RunNotesCommand(int argc, char** argv);
