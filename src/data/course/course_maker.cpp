// SPDX-License-Identifier: GPL-3.0-or-later
// The lessons of a course made from a keyboard layout and a ranked word table, with
// the shape of the hand-written course: the home row first, then two or three new letters a
// lesson in the order of the language's letter use and the fingers (index fingers first),
// the capitals with the Shift of the other hand, the punctuation, the digits, the symbols,
// each dead key and the AltGr characters in lessons of their own, and word and text drills
// at the end; the 26 reinforcement lessons and the Weak keys word list beside them. Every
// line holds only keys taught by its lesson or before, each new key typed at least 50
// times, in everyday words of the table wherever enough of them can be typed. The same
// inputs give the same library, byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "data/course/course_maker.h"

#include "data/course/course_text.h"
#include "data/course/course_wording.h"
#include "data/course/course_words.h"
#include "kit/kit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t bodyGoal = 1100;  // about nine lines of the lesson screen
constexpr size_t bodyCap = 2400;   // well inside the 2,978 the program's buffer holds
constexpr int drillMin = 50;       // each new key at least this often in its lesson
constexpr int reinforceMin = 80;
constexpr int lettersForWords = 5;  // below this, groups of letters stand in for words
constexpr size_t everydayWords = 10000;
constexpr size_t longestWord = 12;
constexpr int maxLessons = 53;  // the lesson list's titles
const uint8_t homeOrder[5][2] = {
    {0x21, 0x24}, {0x20, 0x25}, {0x1F, 0x26}, {0x1E, 0x27}, {0x22, 0x23}};
const char punctuationOrder[] = ".,'?!;:-\"";

struct Press {
  uint8_t scan = 0, layer = 0;
  bool operator<(const Press& o) const { return scan != o.scan ? scan < o.scan : layer < o.layer; }
  bool operator==(const Press& o) const { return scan == o.scan && layer == o.layer; }
};

enum class Kind { home, letters, review, shift, keys, digits, dead, altGr, words, text, reinforce };

struct Plan {
  Kind kind;
  std::vector<Press> presses;
  int reviewOf = 0;  // 1: the first letters, 2: all of them
};

struct Random {
  uint32_t state;
  uint32_t below(uint32_t n) {
    state = state * 1103515245u + 12345u;
    return n == 0 ? 0 : (state >> 8) % n;
  }
};

std::string cp437Of(const std::string& utf8) {
  std::string out;
  utf8ToCp437(utf8, out);
  return out;
}

std::string formatted(const std::string& pattern, const std::string& a, const std::string& b = "") {
  const std::string p = cp437Of(pattern);
  std::string out;
  int filled = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 's') {
      out += filled++ == 0 ? a : b;
      ++i;
    } else {
      out += p[i];
    }
  }
  return out;
}

class Course {
 public:
  Course(const KeyLayout& layout, const CourseWording& wording, std::vector<std::string> words)
      : layout_(layout), w_(wording), words_(std::move(words)) {
    for (int k = 0; k < layout.count; ++k) {
      const LayoutKey& key = layout.keys[k];
      for (uint8_t l = 0; l < layoutLayers; ++l)
        if (key.dead[l] != 0 || key.ch[l] > 32) all_.push_back({key.scan, l});
    }
    std::sort(all_.begin(), all_.end());
    countLetters();
  }

  bool build(Bytes& library, std::string& keys, std::map<std::string, std::string>& sources,
             std::string& error);

 private:
  const LayoutKey& keyOf(Press p) const { return *layoutKey(layout_, p.scan); }
  bool isDead(Press p) const { return keyOf(p).dead[p.layer] != 0; }
  uint8_t charOf(Press p) const { return keyOf(p).ch[p.layer]; }
  bool isLetterKey(Press p) const { return !isDead(p) && cp437IsLetter(charOf(p)); }

  // The presses that type ch (a dead key and a base for a composed letter); empty when the
  // layout cannot type it. Space is always taught and not listed.
  std::vector<Press> pressesOf(uint8_t ch) const {
    KeyPress kp[2];
    const int n = layoutPresses(layout_, ch, kp);
    std::vector<Press> out;
    for (int i = 0; i < n; ++i)
      if (kp[i].key != nullptr) out.push_back({kp[i].key->scan, kp[i].layer});
    if (n == 0) out.push_back({0, 0});  // no key at all: never taught
    return out;
  }
  bool typeable(uint8_t ch) const {
    if (ch == ' ') return true;
    for (Press p : pressesOf(ch))
      if (!taught_.count(p)) return false;
    return true;
  }
  bool typeable(const std::string& word) const {
    for (char c : word)
      if (!typeable(static_cast<uint8_t>(c))) return false;
    return true;
  }
  int lettersKnown() const {
    int n = 0;
    for (Press p : taught_) n += isLetterKey(p) && p.layer == layerPlain ? 1 : 0;
    return n;
  }

  void countLetters();
  std::vector<Plan> plan() const;
  // The composed letters of a dead key that the taught keys can type, and its accent alone.
  std::vector<uint8_t> deadChars(Press p) const;
  std::string pressName(Press p) const;
  std::string namesOf(const std::vector<Press>& presses) const;
  std::string fingerName(Press p) const;
  void titleOf(const Plan& plan, int number, std::string& title, std::string& description) const;
  std::string bodyOf(const Plan& plan, uint32_t seed);

  const KeyLayout& layout_;
  const CourseWording& w_;
  std::vector<std::string> words_;  // code page 437, most used first, leave-outs dropped
  std::vector<Press> all_;
  std::set<Press> taught_;
  double use_[256] = {};  // how much each lower-case letter is used, by the words' ranks
};

void Course::countLetters() {
  for (size_t r = 0; r < words_.size() && r < everydayWords; ++r)
    for (char c : words_[r])
      use_[cp437Lower(static_cast<uint8_t>(c))] += 1.0 / (static_cast<double>(r) + 10.0);
}

std::vector<Plan> Course::plan() const {
  std::vector<Plan> plans;
  std::set<Press> placed;
  auto take = [&](Kind kind, std::vector<Press> presses) {
    std::vector<Press> fresh;
    for (Press p : presses)
      if (placed.insert(p).second) fresh.push_back(p);
    if (!fresh.empty()) plans.push_back({kind, fresh});
  };
  // The home row, by fingers: index, middle, ring, little, then the index fingers' reach.
  for (const auto& pair : homeOrder) {
    std::vector<Press> presses;
    for (uint8_t scan : pair) {
      const LayoutKey* key = layoutKey(layout_, scan);
      if (key != nullptr && key->dead[0] == 0 && key->ch[0] > 32) presses.push_back({scan, 0});
    }
    take(Kind::home, presses);
  }
  // The other letters, the most used first, an index finger's letter counting fullest.
  static const double fingerWeight[10] = {0.55, 0.7, 0.85, 1.0, 0, 0, 1.0, 0.85, 0.7, 0.55};
  std::vector<std::pair<double, Press>> letters;
  for (Press p : all_) {
    if (p.layer != layerPlain || !isLetterKey(p) || placed.count(p)) continue;
    const double score = use_[cp437Lower(charOf(p))] * fingerWeight[keyOf(p).finger % 10];
    letters.push_back({-score, p});
  }
  std::sort(letters.begin(), letters.end());
  const size_t letterLessons = letters.size() / 2;
  for (size_t i = 0, lesson = 0; i < letters.size(); ++lesson) {
    const size_t n = letters.size() - i == 3 ? 3 : 2;
    std::vector<Press> group;
    for (size_t k = 0; k < n && i < letters.size(); ++k) group.push_back(letters[i++].second);
    take(Kind::letters, group);
    if (lesson + 1 == (letterLessons + 1) / 2) plans.push_back({Kind::review, {}, 1});
  }
  plans.push_back({Kind::review, {}, 2});
  // Capitals: the left Shift with the right hand's letters, then the right Shift.
  for (bool rightHand : {true, false}) {
    std::vector<Press> capitals;
    for (Press p : all_) {
      if (p.layer != layerShift || isDead(p) || !cp437IsLetter(charOf(p))) continue;
      const Press plain{p.scan, layerPlain};
      if (!placed.count(plain) || !isLetterKey(plain)) continue;
      if ((keyOf(p).finger >= 5) == rightHand) capitals.push_back(p);
    }
    take(Kind::shift, capitals);
  }
  auto pressOfChar = [&](uint8_t ch, Press& out) {
    for (Press p : all_)
      if (!isDead(p) && charOf(p) == ch && p.layer <= layerShift) {
        out = p;
        return true;
      }
    return false;
  };
  // Punctuation two marks a lesson, in the order of their use.
  std::vector<Press> marks;
  for (const char* c = punctuationOrder; *c != '\0'; ++c) {
    Press p;
    if (pressOfChar(static_cast<uint8_t>(*c), p) && !placed.count(p)) marks.push_back(p);
  }
  for (size_t i = 0; i < marks.size(); i += 2)
    take(Kind::keys,
         std::vector<Press>(marks.begin() + static_cast<long>(i),
                            marks.begin() + static_cast<long>(std::min(i + 2, marks.size()))));
  for (const char* digits : {"12345", "67890"}) {
    std::vector<Press> group;
    for (const char* c = digits; *c != '\0'; ++c) {
      Press p;
      if (pressOfChar(static_cast<uint8_t>(*c), p)) group.push_back(p);
    }
    take(Kind::digits, group);
  }
  // The other characters of the two plain layers, brackets in pairs, three a lesson.
  std::vector<Press> symbols;
  for (const char* c = "()[]{}<>/&%$#@*+=_\\|~^`"; *c != '\0'; ++c) {
    Press p;
    if (pressOfChar(static_cast<uint8_t>(*c), p) && !placed.count(p)) symbols.push_back(p);
  }
  for (Press p : all_)
    if (p.layer <= layerShift && !isDead(p) &&
        std::find(symbols.begin(), symbols.end(), p) == symbols.end() && !placed.count(p))
      symbols.push_back(p);
  for (size_t i = 0; i < symbols.size(); i += 3)
    take(Kind::keys,
         std::vector<Press>(symbols.begin() + static_cast<long>(i),
                            symbols.begin() + static_cast<long>(std::min(i + 3, symbols.size()))));
  for (Press p : all_)
    if (isDead(p)) take(Kind::dead, {p});
  std::vector<Press> altGr;
  for (Press p : all_)
    if (!placed.count(p)) altGr.push_back(p);
  for (size_t i = 0; i < altGr.size(); i += 3)
    take(Kind::altGr,
         std::vector<Press>(altGr.begin() + static_cast<long>(i),
                            altGr.begin() + static_cast<long>(std::min(i + 3, altGr.size()))));
  plans.push_back({Kind::words, {}});
  plans.push_back({Kind::text, {}});
  return plans;
}

std::vector<uint8_t> Course::deadChars(Press p) const {
  std::vector<uint8_t> out;
  const uint16_t accent = keyOf(p).dead[p.layer];
  for (const char* b = "aeiouyn"; *b != '\0'; ++b) {
    const uint8_t composed = composeAccent(accent, static_cast<uint8_t>(*b));
    if (composed != 0 && typeable(composed) &&
        std::find(out.begin(), out.end(), composed) == out.end())
      out.push_back(composed);
  }
  if (charOf(p) > 32 && typeable(charOf(p))) out.push_back(charOf(p));
  return out;
}

std::string Course::pressName(Press p) const {
  if (!isDead(p)) {
    const uint8_t ch = charOf(p);
    // A key is named by its capital (as its cap shows it); a letter of another layer as it is.
    const bool plainLetter = p.layer == layerPlain && cp437IsLetter(ch);
    return std::string(1, static_cast<char>(plainLetter ? cp437Upper(ch) : ch));
  }
  if (charOf(p) > 32) return std::string(1, static_cast<char>(charOf(p)));
  // An accent the code page lacks is named by the letters it makes.
  std::string names;
  for (uint8_t c : deadChars(p)) {
    if (names.size() >= 8) break;
    if (!names.empty()) names += ' ';
    names += static_cast<char>(c);
  }
  return names;
}

std::string Course::namesOf(const std::vector<Press>& presses) const {
  std::string out;
  for (size_t i = 0; i < presses.size(); ++i) {
    if (i > 0) out += i + 1 == presses.size() ? cp437Of(" " + w_("and") + " ") : ", ";
    out += pressName(presses[i]);
  }
  return out;
}

std::string Course::fingerName(Press p) const {
  const int finger = keyOf(p).finger;
  const int which = finger <= 3 ? finger : 9 - finger;
  static const char* const fingerNames[4] = {"little", "ring", "middle", "index"};
  return formatted(finger <= 3 ? w_("left") : w_("right"),
                   cp437Of(w_("finger." + std::string(fingerNames[which]))));
}

void Course::titleOf(const Plan& plan, int number, std::string& title,
                     std::string& description) const {
  const std::string names = namesOf(plan.presses);
  switch (plan.kind) {
    case Kind::home:
    case Kind::letters:
    case Kind::keys: {
      title = formatted(plan.kind == Kind::home ? w_("homeKeys") : w_("keys"), names);
      // The keys with their fingers where that fits the line, else the keys alone.
      std::string withFingers;
      for (size_t i = 0; i < plan.presses.size(); ++i) {
        if (i > 0)
          withFingers += i + 1 == plan.presses.size() ? cp437Of(" " + w_("and") + " ") : ", ";
        withFingers += pressName(plan.presses[i]) + " (" + fingerName(plan.presses[i]) + ")";
      }
      description = formatted(w_("newKeys"), withFingers);
      if (description.size() > exerciseDescriptionWidth)
        description = formatted(w_("newKeys"), names);
      break;
    }
    case Kind::review:
      title = cp437Of(plan.reviewOf == 1 ? w_("reviewFirst") : w_("reviewAll"));
      description = cp437Of(w_("reviewText"));
      break;
    case Kind::shift: {
      title = cp437Of(keyOf(plan.presses[0]).finger >= 5 ? w_("shiftLeft") : w_("shiftRight"));
      std::string list;
      for (Press p : plan.presses) list += (list.empty() ? "" : " ") + pressName(p);
      description = formatted(w_("shiftText"), list);
      if (description.size() > exerciseDescriptionWidth)
        description = formatted(w_("shiftText"), "A-Z");
      break;
    }
    case Kind::digits: {
      const std::string range =
          pressName(plan.presses.front()) + "-" + pressName(plan.presses.back());
      title = formatted(w_("digits"), range);
      description = formatted(w_("newKeys"), names);
      break;
    }
    case Kind::dead: {
      title = formatted(w_("deadKey"), pressName(plan.presses[0]));
      std::string made;
      for (uint8_t c : deadChars(plan.presses[0]))
        made += std::string(made.empty() ? "" : " ") + static_cast<char>(c);
      description = formatted(w_("deadText"), fingerName(plan.presses[0]), made);
      break;
    }
    case Kind::altGr:
      title = formatted(w_("altGr"), names);
      description = formatted(w_("altGrText"), names);
      break;
    case Kind::words:
      title = cp437Of(w_("wordDrill"));
      description = cp437Of(w_("wordText"));
      break;
    case Kind::text:
      title = cp437Of(w_("textDrill"));
      description = cp437Of(w_("textText"));
      break;
    case Kind::reinforce:
      title = formatted(w_("reinforce"), names);
      description = formatted(w_("reinforceText"), names);
      break;
  }
  if (title.size() > exerciseTitleWidth) title = formatted(w_("keys"), std::to_string(number));
  if (description.size() > exerciseDescriptionWidth) description.resize(exerciseDescriptionWidth);
}

// A lesson's text: the new keys alone, then words (or, with too few letters known, groups of
// letters) until each new key has its count, in the order of use of the table.
std::string Course::bodyOf(const Plan& plan, uint32_t seed) {
  Random r{seed};
  std::string body;
  std::map<Press, int> count;
  auto add = [&](const std::string& token) {
    if (token.empty() || body.size() + token.size() + 1 > bodyCap) return false;
    if (!body.empty()) body += ' ';
    body += token;
    for (char c : token)
      for (Press p : pressesOf(static_cast<uint8_t>(c))) ++count[p];
    return true;
  };
  const std::vector<Press>& fresh = plan.presses;
  // What drills each new press: its character, or a dead key's letters.
  std::map<Press, std::vector<uint8_t>> drills;
  for (Press p : fresh) drills[p] = isDead(p) ? deadChars(p) : std::vector<uint8_t>{charOf(p)};

  // The words that can be typed now, most used first; the everyday ones only while enough
  // of them fit.
  std::vector<const std::string*> fit;
  for (int pass = 0; pass < 2 && fit.size() < 40; ++pass) {
    fit.clear();
    const size_t limit = pass == 0 ? std::min(everydayWords, words_.size()) : words_.size();
    for (size_t i = 0; i < limit; ++i)
      if (words_[i].size() <= longestWord && typeable(words_[i])) fit.push_back(&words_[i]);
  }
  const bool withWords = lettersKnown() >= lettersForWords && fit.size() >= 8;
  // The letters known, for groups while there are too few words.
  std::vector<uint8_t> letters;
  for (Press p : taught_)
    if (p.layer == layerPlain && isLetterKey(p)) letters.push_back(charOf(p));

  auto anyWord = [&]() -> std::string {
    if (!withWords) {
      std::string g;
      const uint32_t n = 2 + r.below(4);
      for (uint32_t i = 0; i < n; ++i)
        g += static_cast<char>(letters[r.below(static_cast<uint32_t>(letters.size()))]);
      return g;
    }
    const uint32_t top = static_cast<uint32_t>(std::min<size_t>(fit.size(), 200));
    return *fit[r.below(top)];
  };
  auto capitalised = [&](std::string word) {
    const uint8_t up = cp437Upper(static_cast<uint8_t>(word[0]));
    if (typeable(up)) word[0] = static_cast<char>(up);
    return word;
  };
  // A token holding ch: a word with it where one fits, else a group or the character set in
  // its place beside a word.
  auto tokenFor = [&](uint8_t ch) -> std::string {
    const char c = static_cast<char>(ch);
    if (cp437IsLetter(ch)) {
      const bool capital = cp437Lower(ch) != ch;
      std::vector<const std::string*> with;
      for (const std::string* wd : fit) {
        const bool holds = capital ? cp437Lower(static_cast<uint8_t>((*wd)[0])) == cp437Lower(ch)
                                   : wd->find(c) != std::string::npos;
        if (holds) with.push_back(wd);
        if (with.size() >= 60) break;
      }
      if (withWords && !with.empty()) {
        std::string wd = *with[r.below(static_cast<uint32_t>(with.size()))];
        return capital ? capitalised(wd) : wd;
      }
      // A letter of a dead key, or a capital, that no word fitting yet holds is typed alone.
      if (plan.kind == Kind::dead || capital) return std::string(1 + r.below(2), c);
      std::string g(1, c);
      const uint32_t n = 1 + r.below(3);
      // The letter drawn before its place, each in a statement of its own: the order of a
      // call's arguments is the compiler's, and the page's compiler must give these bytes too.
      for (uint32_t i = 0; i < n && !letters.empty(); ++i) {
        const auto letter =
            static_cast<char>(letters[r.below(static_cast<uint32_t>(letters.size()))]);
        const uint32_t at = r.below(static_cast<uint32_t>(g.size() + 1));
        g.insert(g.begin() + static_cast<long>(at), letter);
      }
      if (capital) g[0] = c;
      return g;
    }
    if (ch >= '0' && ch <= '9') {
      std::string digits;
      for (Press p : taught_)
        if (!isDead(p) && charOf(p) >= '0' && charOf(p) <= '9')
          digits += static_cast<char>(charOf(p));
      std::string number(1, c);
      const uint32_t n = r.below(3);
      for (uint32_t i = 0; i < n; ++i) {
        const char digit = digits[r.below(static_cast<uint32_t>(digits.size()))];
        const uint32_t at = r.below(static_cast<uint32_t>(number.size() + 1));
        number.insert(number.begin() + static_cast<long>(at), digit);
      }
      return number;
    }
    const std::string wd = anyWord();
    static const char* const pairs[] = {"()", "[]", "{}", "<>", "\"\"", "\xae\xaf"};
    for (const char* pair : pairs)
      if (ch == static_cast<uint8_t>(pair[0]) || ch == static_cast<uint8_t>(pair[1])) {
        const bool both =
            typeable(static_cast<uint8_t>(pair[0])) && typeable(static_cast<uint8_t>(pair[1]));
        return both ? pair[0] + wd + pair[1]
                    : std::string(ch == static_cast<uint8_t>(pair[0]) ? c + wd : wd + c);
      }
    if (std::strchr(".,;:!?%\xfd\xf8\xe6", c) != nullptr) return wd + c;
    if (ch == 0xA8 || ch == 0xAD) return c + wd;  // the Spanish opening marks
    if (std::strchr("@#$\x9c", c) != nullptr) return c + wd;
    if (ch == '\'') return r.below(2) == 0 && w_.language == "en" ? wd + "'s" : "'" + wd + "'";
    return wd + c + anyWord();
  };

  // The new keys alone first, as the hand-written lessons begin.
  if (plan.kind != Kind::shift) {
    for (Press p : fresh) {
      for (uint8_t ch : drills[p]) {
        if (ch == ' ') continue;
        for (int repeat : {3, 3, 2, 1})
          add(std::string(static_cast<size_t>(repeat), static_cast<char>(ch)));
      }
    }
  }
  // Then until every new key has its count (and the text its length): a token for the key
  // drilled least, now and then a word of any keys known between.
  const int goal = plan.kind == Kind::reinforce ? reinforceMin : drillMin;
  int capitals = 0;
  for (int guard = 0; guard < 4000; ++guard) {
    Press least{};
    int leastCount = 1 << 30;
    for (Press p : fresh) {
      const int n = count[p];
      if (n < leastCount) leastCount = n, least = p;
    }
    const bool keysDone =
        fresh.empty() ||
        (plan.kind == Kind::shift ? capitals >= goal && leastCount >= 3 : leastCount >= goal);
    if (keysDone && body.size() >= (withWords ? bodyGoal : bodyGoal / 2)) break;
    std::string token;
    if (!keysDone) {
      const std::vector<uint8_t>& ds = drills[least];
      token = ds.empty() ? std::string() : tokenFor(ds[r.below(static_cast<uint32_t>(ds.size()))]);
      if (plan.kind == Kind::shift) ++capitals;
    } else if (plan.kind == Kind::text) {
      std::string sentence = capitalised(anyWord());
      const uint32_t n = 3 + r.below(6);
      for (uint32_t i = 0; i < n; ++i) {
        std::string wd = anyWord();
        if (typeable(',') && r.below(6) == 0) sentence += ',';
        if (r.below(8) == 0) {
          wd = tokenFor(static_cast<uint8_t>('0' + r.below(10)));
          if (!typeable(wd)) wd = anyWord();
        }
        sentence += ' ' + wd;
      }
      const char end = ".?!"[r.below(6) < 4 ? 0 : 1 + r.below(2)];
      sentence += typeable(static_cast<uint8_t>(end)) ? end : '.';
      // Spanish opens a question and an exclamation with their turned marks.
      const uint8_t opening = sentence.back() == '?' ? 0xA8 : sentence.back() == '!' ? 0xAD : 0;
      if (w_.language == "es" && opening != 0 && typeable(opening))
        sentence.insert(sentence.begin(), static_cast<char>(opening));
      token = sentence;
    } else if (!fresh.empty() && r.below(3) != 0) {
      const Press p = fresh[r.below(static_cast<uint32_t>(fresh.size()))];
      const std::vector<uint8_t>& ds = drills[p];
      if (!ds.empty()) token = tokenFor(ds[r.below(static_cast<uint32_t>(ds.size()))]);
      if (plan.kind == Kind::shift) ++capitals;
    } else {
      token = anyWord();
    }
    if (!typeable(token) || !add(token)) {
      if (body.size() + 12 > bodyCap) break;
    }
  }
  return body;
}

// The exercise member: the 117-byte header, then the text.
Bytes exerciseMember(const std::string& title, const std::string& description,
                     const std::string& body) {
  Bytes m(exerciseHeaderSize + body.size(), 0);
  std::memcpy(m.data(), title.data(), std::min(title.size(), exerciseTitleWidth));
  std::memcpy(m.data() + exerciseTitleWidth, description.data(),
              std::min(description.size(), exerciseDescriptionWidth));
  if (!body.empty()) std::memcpy(m.data() + exerciseHeaderSize, body.data(), body.size());
  return m;
}

// The source form of a member, in UTF-8 with lines of about 64 characters, to look at.
std::string sourceText(const std::string& title, const std::string& description,
                       const std::string& body) {
  auto utf8 = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      char b[8];
      const int n = utf8FromCp437(static_cast<uint8_t>(c), b);
      out.append(b, static_cast<size_t>(n));
    }
    return out;
  };
  std::string out = utf8(title) + "\n" + utf8(description) + "\n\n";
  size_t column = 0;
  size_t at = 0;
  while (at < body.size()) {
    size_t end = body.find(' ', at);
    if (end == std::string::npos) end = body.size();
    const std::string word = body.substr(at, end - at);
    if (column > 0 && column + 1 + word.size() > 64) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += utf8(word);
    column += word.size();
    at = end + 1;
  }
  return out + "\n";
}

bool Course::build(Bytes& library, std::string& keys, std::map<std::string, std::string>& sources,
                   std::string& error) {
  const std::vector<Plan> plans = plan();
  if (plans.size() > static_cast<size_t>(maxLessons)) {
    error = "the course needs " + std::to_string(plans.size()) + " lessons, the list shows " +
            std::to_string(maxLessons);
    return false;
  }
  std::vector<std::pair<std::string, Bytes>> members;
  std::string ini = "[lesson]";
  ini.resize(iniLineWidth, ' ');
  ini += "\r\n";
  int lessonOf[256] = {};
  uint32_t seed = 2166136261u;
  for (const char* c = layout_.id; *c != '\0'; ++c)
    seed = (seed ^ static_cast<uint8_t>(*c)) * 16777619u;
  auto emit = [&](const std::string& name, const Plan& p, int number) {
    for (Press press : p.presses) taught_.insert(press);
    std::string title, description;
    titleOf(p, number, title, description);
    const std::string body = bodyOf(p, seed + static_cast<uint32_t>(number) * 7919u);
    members.push_back({name, exerciseMember(title, description, body)});
    sources[name] = sourceText(title, description, body);
    return title;
  };
  for (size_t n = 0; n < plans.size(); ++n) {
    const int number = static_cast<int>(n) + 1;
    char name[24];
    std::snprintf(name, sizeof name, "LES%03d.TXT", number % 1000);
    std::string title = emit(name, plans[n], number);
    title.resize(iniLineWidth, ' ');
    ini += title + "\r\n";
    // The lesson by which each character can be typed, for the Weak keys words.
    for (int ch = 33; ch < 256; ++ch)
      if (lessonOf[ch] == 0 && typeable(static_cast<uint8_t>(ch))) lessonOf[ch] = number;
    const char* kinds[] = {"home", "letters", "review", "shift", "keys",     "digits",
                           "dead", "altgr",   "words",  "text",  "reinforce"};
    keys += std::string(name) + "\t" + kinds[static_cast<int>(plans[n].kind)] + "\t";
    for (size_t i = 0; i < plans[n].presses.size(); ++i) {
      const Press p = plans[n].presses[i];
      char b[8];
      if (i > 0) keys += ' ';
      if (isDead(p)) {
        const uint32_t accent = keyOf(p).dead[p.layer];
        // The accent in UTF-8 and a star, as the layout files write a dead key.
        if (accent < 0x80)
          keys += static_cast<char>(accent);
        else if (accent < 0x800)
          keys +=
              {static_cast<char>(0xC0 | (accent >> 6)), static_cast<char>(0x80 | (accent & 0x3F))};
        keys += '*';
      } else {
        keys.append(b, static_cast<size_t>(utf8FromCp437(charOf(p), b)));
      }
    }
    keys += "\n";
  }
  members.insert(members.begin(), {"INFO.INI", Bytes(ini.begin(), ini.end())});
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::vector<Press> presses = pressesOf(static_cast<uint8_t>(letter));
    char name[24];
    std::snprintf(name, sizeof name, "CLES%03d.TXT", (letter - 'a' + 1) % 1000);
    emit(name, Plan{Kind::reinforce, {presses.back()}}, letter - 'a' + 1);
  }
  Bytes list = wordListOf(words_, lessonOf, LeftOut{});
  if (list.empty()) {
    error = "no word of the table can be typed with the course";
    return false;
  }
  members.push_back({"WORDS.LST", list});

  std::vector<LibraryMemberSource> sourcesOut(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    std::string stored;
    if (!dosStoredName(members[i].first, stored, error)) return false;
    std::memcpy(sourcesOut[i].stored, stored.data(), 12);
    sourcesOut[i].bytes = members[i].second.data();
    sourcesOut[i].size = static_cast<uint32_t>(members[i].second.size());
    // A fixed stamp, so that the same inputs give the same bytes.
    sourcesOut[i].date = static_cast<uint16_t>(((2026 - 1980) << 9) | (1 << 5) | 1);
    sourcesOut[i].time = 0;
  }
  return buildLibrary(sourcesOut.data(), sourcesOut.size(), library) == 0;
}

}  // namespace

bool makeCourse(const KeyLayout& layout, const CourseInputs& in, MadeCourse& out,
                std::string& error) {
  LeftOut leftOut;
  if (!parseLeftOut(in.leaveOutName, in.leaveOut, leftOut, error)) return false;
  CourseWording wording;
  if (!parseCourseWording(in.wordingName, in.wording, in.language, wording, error)) return false;
  std::vector<std::string> words;
  for (const std::string& w : parseRankedWords(in.words))
    if (!leftOut.has(w)) words.push_back(w);
  Course course(layout, wording, words);
  out = MadeCourse{};
  if (!course.build(out.library, out.keys, out.sources, error)) {
    error = in.layoutName + ": " + error;
    return false;
  }
  return true;
}
