-- The song-progress database shipped with the game. A song is unlocked exactly when it has a
-- row; the first two songs of the catalog ship unlocked so a new player can start at once,
-- the others are unlocked by watching a video.
PRAGMA user_version = 1;
CREATE TABLE IF NOT EXISTS Song ( id INT PRIMARY KEY, score INT, star INT, isUnlock INT, isFirstPass INT);
INSERT INTO Song (id, score, star, isUnlock, isFirstPass) VALUES (1, 0, 0, 1, 0);
INSERT INTO Song (id, score, star, isUnlock, isFirstPass) VALUES (2, 0, 0, 1, 0);
