#pragma once
// `tiltrun notes FILE.mp3 [--json]`: the obstacle times found in the audio, one a line with 6
// decimals (the tempo on stderr), or one JSON object with the tempo, its sections, the beats and
// the notes. Uses and refreshes the result kept beside the file. Exit 1 with a message on stderr
// for a file that makes no level, 2 for a bad command line. argv[0] is "notes".
int RunAudioNotesCommand(int argc, char** argv);

// `tiltrun analyse DIR`: analyses every MP3 in DIR that has no current result beside it (and no
// MIDI file of its name, which the game uses instead), with a progress bar on a terminal. Exit 1
// when any file failed (each named on stderr), 2 for a bad command line.
int RunAnalyseCommand(int argc, char** argv);

// True for a path ending in ".mp3" (any letter case).
bool IsMp3Path(const char* path);
