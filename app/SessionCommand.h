#pragma once
// tiltrun --autoplay=session [--runs N] [--revive accept|decline|mixed]: plays the whole game
// through its own screens, from the song list, one JSON line per run and a summary line.
struct Options;
int RunSessionCommand(Options& opt);
