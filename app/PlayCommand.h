#pragma once
// tiltrun play --mp3 FILE --mid FILE [--headless] [--autoplay[=MODE]] [--seed N] [--screenshot FILE]
// Goes straight to a run of that song through the same download and load steps the song list
// takes (with file:// links), and prints one JSON line when the run has ended.
int RunPlayCommand(int argc, char** argv);
