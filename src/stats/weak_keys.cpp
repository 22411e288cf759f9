// SPDX-License-Identifier: GPL-3.0-or-later
// The "Weak keys" lesson: a text made for the learner's three weakest keys, of words from the
// word list that use only the letters taught by the last lesson finished. The list runs from
// the most used word down; a line "--" ends its everyday words, which are drawn from first.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/libraries.h"
#include "app/texts.h"
#include "kit/layout.h"
#include "stats/progress.h"

namespace {

constexpr int headerSize = 117;
constexpr int bodyLimit = 1200;  // about ten lines of the lesson screen
constexpr int poolSize = 24;
constexpr int wordMax = 12;

struct Random {
  uint32_t state;
  uint32_t below(uint32_t n) {
    state = state * 1103515245u + 12345u;
    return n == 0 ? 0 : (state >> 8) % n;
  }
};

struct Pool {
  char words[poolSize][wordMax];
  int count;
  int seen;
};

// Reservoir sampling keeps every fitting everyday word equally likely, in one pass over the
// list; past the everyday words a pool only takes words while it has too few.
void offer(Pool& p, const char* word, int length, bool everyday, Random& r) {
  if (!everyday && p.count >= poolSize) return;
  ++p.seen;
  int slot = p.count;
  if (p.count >= poolSize) {
    slot = static_cast<int>(r.below(static_cast<uint32_t>(p.seen)));
    if (slot >= poolSize) return;
  } else {
    ++p.count;
  }
  std::memcpy(p.words[slot], word, static_cast<size_t>(length));
  p.words[slot][length] = '\0';
}

bool isLetter(uint8_t ch) { return cp437IsLetter(ch); }

// One pass over "NN word" lines: a pool per drilled letter (words holding it, or starting
// with it when its capital is drilled) and one of any words for the other keys.
void fillPools(const WordSource& src, const uint8_t* chars, int16_t count, Pool* pools, Pool& any,
               Random& r) {
  if (src.list == nullptr || src.lastLesson <= 0) return;
  const char* p = src.list;
  const char* end = src.list + src.size;
  bool everyday = true;
  while (p < end) {
    const char* line = p;
    while (p < end && *p != '\n') ++p;
    const int length = static_cast<int>(p - line);
    ++p;
    if (length == 2 && line[0] == '-' && line[1] == '-') everyday = false;
    if (length < 4 || length - 3 >= wordMax || line[2] != ' ' || !std::isdigit(line[0]) ||
        !std::isdigit(line[1]))
      continue;
    const int lesson = (line[0] - '0') * 10 + (line[1] - '0');
    if (lesson > src.lastLesson) continue;
    const char* word = line + 3;
    const int n = length - 3;
    bool plain = true;
    for (int i = 0; i < n; ++i) plain = plain && isLetter(static_cast<uint8_t>(word[i]));
    if (!plain) continue;  // a damaged list: nothing of it reaches the text
    offer(any, word, n, everyday, r);
    for (int16_t k = 0; k < count; ++k) {
      if (!isLetter(chars[k])) continue;
      const char lower = static_cast<char>(cp437Lower(chars[k]));
      const bool fits =
          cp437Lower(chars[k]) != chars[k]
              ? static_cast<char>(cp437Lower(static_cast<uint8_t>(word[0]))) == lower
              : std::memchr(word, lower, static_cast<size_t>(n)) != nullptr;
      if (fits) offer(pools[k], word, n, everyday, r);
    }
  }
}

struct Body {
  char* text;
  int size;
  bool full;
  void add(const char* token) {
    const int n = static_cast<int>(std::strlen(token));
    if (full || size + n + 1 > bodyLimit) {
      full = true;
      return;
    }
    if (size > 0) text[size++] = ' ';
    std::memcpy(text + size, token, static_cast<size_t>(n));
    size += n;
  }
};

// A group of the key alone, as the lessons begin: "fff", "ff", "f".
void keyGroup(uint8_t ch, int repeat, char out[wordMax]) {
  int i = 0;
  for (; i < repeat && i < wordMax - 1; ++i) out[i] = static_cast<char>(ch);
  out[i] = '\0';
}

const char* pick(const Pool& p, Random& r) {
  return p.count > 0 ? p.words[r.below(static_cast<uint32_t>(p.count))] : nullptr;
}

// One token that drills ch: a word for a letter, a number for a digit, a word with the
// symbol where it belongs for the others.
void token(uint8_t ch, const Pool& own, const Pool& any, Random& r, char out[2 * wordMax + 4]) {
  const size_t n = 2 * wordMax + 4;
  const char* word = pick(any, r);
  if (isLetter(ch)) {
    const char* w = pick(own, r);
    if (w == nullptr) {
      keyGroup(ch, 2 + static_cast<int>(r.below(2)), out);
      return;
    }
    std::snprintf(out, n, "%s", w);
    if (cp437Lower(ch) != ch) out[0] = static_cast<char>(cp437Upper(static_cast<uint8_t>(out[0])));
    return;
  }
  if (std::isdigit(ch)) {
    const int digits = 1 + static_cast<int>(r.below(3));
    int at = 0;
    const int place = static_cast<int>(r.below(static_cast<uint32_t>(digits)));
    for (int i = 0; i < digits; ++i)
      out[at++] = i == place ? static_cast<char>(ch) : static_cast<char>('0' + r.below(10));
    out[at] = '\0';
    return;
  }
  if (ch == ' ' || word == nullptr) {
    if (ch == ' ')
      std::snprintf(out, n, "%s", word != nullptr ? word : "");
    else
      keyGroup(ch, 1 + static_cast<int>(r.below(2)), out);
    if (out[0] == '\0') keyGroup(ch, 1, out);
    return;
  }
  static const char pairs[][3] = {"()", "[]", "{}", "<>", "\"\"", "``"};
  for (const char* pair : pairs) {
    if (ch == static_cast<uint8_t>(pair[0]) || ch == static_cast<uint8_t>(pair[1])) {
      std::snprintf(out, n, "%c%s%c", pair[0], word, pair[1]);
      return;
    }
  }
  if (std::strchr(".,;:!?", ch) != nullptr) {
    std::snprintf(out, n, "%s%c", word, ch);
  } else if (ch == '\'') {
    std::snprintf(out, n, r.below(2) == 0 ? "%s's" : "'%s'", word);
  } else {
    std::snprintf(out, n, "%s%c%s", word, ch, pick(any, r));
  }
}

const char* describe(uint8_t ch, char out[8]) {
  if (ch == ' ') return textOf(TextId::spaceName);
  std::snprintf(out, 8, "%c", ch);
  return out;
}

}  // namespace

void makeWeakKeysLesson(const uint8_t* chars, int16_t count, const WordSource& words, uint16_t seed,
                        GeneratedText& out) {
  if (count > 3) count = 3;
  Random r{seed * 2654435761u + 1u};
  static Pool pools[3];
  static Pool any;
  for (Pool& p : pools) p = Pool{};
  any = Pool{};
  fillPools(words, chars, count, pools, any, r);

  std::memset(out.text, 0, headerSize);
  const char* const title = textOf(TextId::weakKeysTitle);
  std::memcpy(out.text, title, std::strlen(title) < 25 ? std::strlen(title) : 25);
  char description[96];
  std::snprintf(description, sizeof description, "%s", textOf(TextId::weakKeysDescription));
  for (int16_t k = 0; k < count; ++k) {
    char name[8];
    const char* between =
        k == 0 ? " " : textOf(k + 1 == count ? TextId::listAnd : TextId::listComma);
    std::snprintf(description + std::strlen(description),
                  sizeof description - std::strlen(description), "%s%s", between,
                  describe(chars[k], name));
  }
  std::memcpy(out.text + 25, description,
              std::strlen(description) < 80 ? std::strlen(description) : 80);

  Body body{out.text + headerSize, 0, false};
  char t[2 * wordMax + 4];
  // First each key on its own, then in words, then the keys mixed.
  for (int16_t k = 0; k < count; ++k) {
    if (chars[k] != ' ') {
      for (int repeat : {3, 3, 2, 1, 3, 2}) {
        keyGroup(chars[k], repeat, t);
        body.add(t);
      }
    }
    for (int i = 0; i < 12; ++i) {
      token(chars[k], pools[k], any, r, t);
      body.add(t);
    }
  }
  for (int i = 0; i < 60 && !body.full; ++i) {
    const int16_t k = static_cast<int16_t>(r.below(static_cast<uint32_t>(count)));
    token(chars[k], pools[k], any, r, t);
    body.add(t);
  }
  out.size = static_cast<int16_t>(headerSize + body.size);
  out.text[out.size] = '\0';
}

char* readWordList(AppContext& ctx, int32_t* size) {
  *size = 0;
  if (useLibrary(ctx.libLesson, 1) < 0) return nullptr;
  LibraryEntry entry{};
  char* list = nullptr;
  // A missing list is no failure: the lesson then drills the keys alone.
  if (findLibraryMember(&ctx.libLesson.handle, "WORDS.LST", &entry, 0) == 0 && entry.size > 0 &&
      entry.size < (8u << 20)) {
    list = static_cast<char*>(std::malloc(entry.size));
    uint32_t at = 0;
    while (list != nullptr && at < entry.size) {
      const uint32_t left = entry.size - at;
      const uint16_t chunk = static_cast<uint16_t>(left > 60000 ? 60000 : left);
      const int32_t got =
          readLibraryMember(&ctx.libLesson.handle, "WORDS.LST", at, chunk, list + at);
      if (got <= 0) break;
      at += static_cast<uint32_t>(got);
    }
    if (list != nullptr) *size = static_cast<int32_t>(at);
  }
  useLibrary(ctx.libLesson, 0);
  return list;
}
