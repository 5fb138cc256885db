#pragma once
// One song's stored progress, as read from and written to the song-progress database.
// `isFisrtPass` keeps the spelling the stored data and the rest of the game use.

class SongData {
 public:
  SongData(int id_, int score_, int star_, bool isUnlock_, bool isFisrtPass_)
      : id(id_), score(score_), star(star_), isUnlock(isUnlock_), isFisrtPass(isFisrtPass_) {}

  int id;
  int score;
  int star;
  bool isUnlock;
  bool isFisrtPass;
};
