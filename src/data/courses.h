// Which course the Lesson list shows: the hand-written course on the US and UK keyboards, the
// course made for the keyboard in its language on every other, or, when the learner asks for
// it, the English course made for the keyboard.
#pragma once

#include <cstdint>

// The language of a keyboard's own course ("en", "de", "fr", "es", "it"); "en" for a keyboard
// the table does not know.
const char* layoutLanguage(const char* layoutId);

// The lesson library of a keyboard by its layout id ("us", "gb", "de" ...): "LESSON.GXL",
// "LESSONGB.GXL", or the generated "C" + the id's first five letters + the language
// ("CDEDE.GXL", "CDVORAEN.GXL"). `exists` says whether a library is there; where the chosen one
// is not, the hand-written course stands in. `out` holds at least 13 characters.
const char* courseLibrary(const char* layoutId, bool englishCourse, bool (*exists)(const char*),
                          char* out);
