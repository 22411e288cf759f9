// SPDX-License-Identifier: GPL-3.0-or-later
// Several learners on one computer: each a folder under "learners/" of the learner's folder,
// with their own settings, "USER.DAT", journal and TEXTS. A folder without "learners/" holds
// one learner whose files lie in it, as they always did.
//
// Names are what people type: letters of code page 437, digits, blanks, '-' and '\''; 1 to 24
// characters; the case is kept and ignored when names are compared. The folder of a learner
// is made from the name so that nothing typed can lead out of "learners/"; the name itself is
// kept in the learner's own "QUILLKEY.INI".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int learnerNameMaxChars = 24;
extern const char* const learnersFolder;         // "learners"
extern const char* const removedLearnersFolder;  // ".removed", inside learnersFolder
// The first learner's name when the files of a folder of one learner become theirs.
extern const char* const firstLearnerDefaultName;  // "Learner 1"

// ---- names (code page 437 bytes) ----

// The name as typed, without blanks at either end, in `name`; false when it breaks the rules
// (then `name` is left alone).
bool tidyLearnerName(const std::string& typed, std::string& name);
// Whether two names are the same learner: compared without case.
bool sameLearnerName(const std::string& a, const std::string& b);
// A folder name made from a valid name: ASCII letters and digits and '-' kept, a blank as
// '_', any other letter as its UTF-8 spelling, a device name of the old systems ("CON",
// "NUL", "COM1" ...) followed by '_'. Never empty, never "." or "..", never with a '/'.
std::string learnerFolderName(const std::string& name);
// Code page 437 and UTF-8 for the names the command line and the files carry. A character
// that code page 437 does not have (or bytes that are not UTF-8) gives false.
bool learnerNameFromUtf8(const std::string& utf8, std::string& cp437);
std::string learnerNameToUtf8(const std::string& cp437);

// ---- the learners of a folder ----

struct LearnerEntry {
  std::string name;    // shown, code page 437
  std::string folder;  // the learner's folder: base/learners/FOLDER
};

// True when `base` holds learners (a "learners/" folder).
bool hasLearners(const std::string& base);
// The learners of `base`, sorted by name without case; empty when it has none. A folder
// without a readable name is shown by its folder name.
std::vector<LearnerEntry> listLearners(const std::string& base);
// The learner of that name (without case), or nullptr.
const LearnerEntry* findLearner(const std::vector<LearnerEntry>& all, const std::string& name);

// The shown name kept in a learner's "QUILLKEY.INI" ("learner = NAME", UTF-8); "" when none.
std::string readLearnerName(const std::string& folder);
// Sets that line, keeping every other line of the file: 0, or a negative errno.
int writeLearnerName(const std::string& folder, const std::string& name);

// The folder of the learner who typed last ("learners/.last"), "" when unknown.
std::string lastLearnerFolder(const std::string& base);
void rememberLastLearner(const std::string& base, const std::string& folder);

// ---- changes (the caller holds the lock on `base`) ----

// Outcomes beyond 0 and a negative errno.
constexpr int learnerNameTaken = -10001;    // another learner has that name
constexpr int learnerNameInvalid = -10002;  // the name breaks the rules

// Adds a learner; in a folder of one learner, that learner's files first become
// `firstName`'s (moved into learners/, see moveSingleLearner). 0 and `made`, or an outcome.
int addLearner(const std::string& base, const std::string& name, const std::string& firstName,
               LearnerEntry& made);
// The files of a folder of one learner moved into learners/FOLDER of `name`, so that a crash
// at any step leaves either the old layout or the new one and finishLearnerMove completes it.
// A folder without any of the learner's files gets an empty "learners/". 0, or an outcome.
int moveSingleLearner(const std::string& base, const std::string& name);
// At every start, before anything is read: a move cut short is finished (or, when it had not
// yet named the learner, undone). 0, or a negative errno.
int finishLearnerMove(const std::string& base);
// The name changes; the folder stays. 0, or an outcome.
int renameLearner(const std::string& base, const LearnerEntry& learner, const std::string& name);
// The folder moves to learners/.removed/ (its own name, or with "~N" when that is taken).
int removeLearner(const std::string& base, const LearnerEntry& learner);

// Called before and after each file operation of a change (tests end the process there).
extern void (*learnerFileStep)();
