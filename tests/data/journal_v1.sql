-- A journal as the first schema wrote it: two exercises, their character counts and pairs.
CREATE TABLE exercise (
 id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT NOT NULL,
 kind INTEGER NOT NULL, member TEXT NOT NULL, title TEXT NOT NULL,
 volume INTEGER NOT NULL, type_mode INTEGER NOT NULL, seconds INTEGER NOT NULL,
 keys INTEGER NOT NULL, errors INTEGER NOT NULL, wpm INTEGER NOT NULL,
 accuracy INTEGER NOT NULL, aim_before INTEGER NOT NULL, aim_after INTEGER NOT NULL,
 finished INTEGER NOT NULL, UNIQUE (started, member));
CREATE TABLE key_stat (
 exercise INTEGER NOT NULL REFERENCES exercise(id), ch INTEGER NOT NULL,
 expected INTEGER NOT NULL, errors INTEGER NOT NULL,
 PRIMARY KEY (exercise, ch)) WITHOUT ROWID;
CREATE TABLE key_instead (
 exercise INTEGER NOT NULL REFERENCES exercise(id), ch INTEGER NOT NULL,
 typed INTEGER NOT NULL, count INTEGER NOT NULL,
 PRIMARY KEY (exercise, ch, typed)) WITHOUT ROWID;
INSERT INTO exercise VALUES (1, '2026-02-27T08:00:00.000Z', '2026-02-27T08:02:00.000Z', 1,
 'les001.txt', 'Home Row', 0, 0, 120, 300, 6, 28, 98, 15, 30, 1);
INSERT INTO exercise VALUES (2, '2026-02-28T18:30:00.000Z', '2026-02-28T18:31:00.000Z', 2,
 'PRAC001.TXT', 'Harbour Walk', 0, 0, 60, 150, 3, 29, 98, 30, 30, 0);
INSERT INTO key_stat VALUES (1, 97, 40, 2), (1, 115, 30, 0), (2, 97, 20, 1), (2, 59, 5, 2);
INSERT INTO key_instead VALUES (1, 97, 113, 2), (2, 97, 115, 1), (2, 59, 108, 2);
PRAGMA user_version = 1;
