// SPDX-License-Identifier: GPL-3.0-or-later
// The table of preferences and the two files it reads and writes.
#include "data/preferences.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

// The first four rows are the specified Option items and settings bytes; later rows live in
// QUILLKEY.INI. The Option submenu shows the rows with an item in this order.
namespace {
// Each row ties one Preferences field to its place of storage, its allowed codes and its default;
// the functions below walk the rows and reach the field through the member pointer, without naming
// it. Offsets matter only to the two KEYRIX.DAT kinds, so the ini rows carry 0. An empty value
// list, as for the video mode, means that any byte is accepted.
std::vector<PreferenceRow> preferenceTable = {
    {"startup", PreferenceFile::keyrixByte, offsetof(Settings, showIntro),
     {{0, "", TextId::introListOff}, {1, "", TextId::introListOn}}, 1,
     TextId::optionStartUp, TextId::optionStartUpHelp, TextId::introListTitle,
     TextId::listTogglePrompt, &Preferences::showIntro},
    {"video mode", PreferenceFile::keyrixByte, offsetof(Settings, videoMode), {}, 37,
     TextId::optionVideoMode, TextId::optionVideoModeHelp, TextId::videoModeListTitle,
     TextId::videoModeListPrompt, &Preferences::videoMode},
    {"type mode", PreferenceFile::keyrixByte, offsetof(Settings, typeMode),
     {{typeNormal, "", TextId::typeModeNormal}, {typeDrill, "", TextId::typeModeDrill}},
     typeDrill, TextId::optionTypeMode, TextId::optionTypeModeHelp, TextId::typeModeListTitle,
     TextId::listTogglePrompt, &Preferences::typeMode},
    {"font", PreferenceFile::keyrixName, offsetof(Settings, typingFont),
     {{1, "FONT010.GFT", TextId::fontAmericanUncial},
      {2, "FONT011.GFT", TextId::fontAntiqueOlive},
      {3, "FONT012.GFT", TextId::fontArison},
      {4, "FONT013.GFT", TextId::fontBaskerville},
      {5, "FONT014.GFT", TextId::fontBrushScript},
      {6, "FONT015.GFT", TextId::fontCourier},
      {7, "FONT016.GFT", TextId::fontFlora},
      {8, "FONT017.GFT", TextId::fontGaramond},
      {9, "FONT018.GFT", TextId::fontPalacio},
      {10, "FONT019.GFT", TextId::fontParkAvenue},
      {0, "", TextId::fontSystem}},
     2, TextId::optionFont, TextId::optionFontHelp, TextId::fontListTitle,
     TextId::listTogglePrompt, &Preferences::typingFont},
    {guidancePreference, PreferenceFile::ini, 0,
     {{guidanceClassic, "classic", TextId::guidanceClassic},
      {guidanceGuided, "guided", TextId::guidanceGuided}},
     guidanceClassic, TextId::optionGuidance, TextId::optionGuidanceHelp,
     TextId::guidanceListTitle, TextId::listTogglePrompt, &Preferences::guidance},
    {testLengthPreference, PreferenceFile::ini, 0,
     {{1, "1", TextId::testLengthOne}, {3, "3", TextId::testLengthThree},
      {5, "5", TextId::testLengthFive}, {0, "passage", TextId::testLengthPassage}},
     0, TextId::none, TextId::none, TextId::testLengthListTitle, TextId::testLengthPrompt,
     &Preferences::testMinutes},
    // The layouts come from the keyboard library at start (setPreferenceValues); until then
    // only the computer's own.
    {keyboardPreference, PreferenceFile::ini, 0,
     {{0, systemKeyboard, TextId::keyboardSameAsComputer}}, 0, TextId::optionKeyboard,
     TextId::optionKeyboardHelp, TextId::keyboardListTitle, TextId::listTogglePrompt,
     &Preferences::keyboard},
    // The lessons of the keyboard in use: the course in its language (the hand-written one on
    // the US and UK keyboards), or the English course made for it.
    {coursePreference, PreferenceFile::ini, 0,
     {{0, "keyboard", TextId::courseOwnLanguage}, {1, "english", TextId::courseEnglish}}, 0,
     TextId::optionCourse, TextId::optionCourseHelp, TextId::courseListTitle,
     TextId::listTogglePrompt, &Preferences::course},
};
}  // namespace

// This refers to the same vector, so values replaced later by setPreferenceValues show through it
// at once.
const std::vector<PreferenceRow>& preferenceRows = preferenceTable;

void setPreferenceValues(const char* name, std::vector<PreferenceValue> values) {
  // The values are moved into the matching row, so row names must be unique. An unknown name
  // changes nothing. Pointers to the row's earlier values are no longer valid afterwards, and
  // codes already held in a Preferences are not checked against the new list.
  for (PreferenceRow& row : preferenceTable)
    if (std::strcmp(row.name, name) == 0) row.values = std::move(values);
}

const PreferenceRow* findPreference(const char* name) {
  for (const PreferenceRow& row : preferenceRows)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// The pointer leads into the row's own list. A row with an empty list gives nullptr for every
// code.
const PreferenceValue* findPreferenceValue(const PreferenceRow& row, uint8_t code) {
  for (const PreferenceValue& v : row.values)
    if (v.code == code) return &v;
  return nullptr;
}

Preferences defaultPreferences() {
  Preferences p {};
  for (const PreferenceRow& row : preferenceRows) p.*row.field = row.defaultCode;
  return p;
}

const char* typingFontName(const Preferences& p) {
  // The result of findPreference is used unchecked, so the table must keep a row named "font".
  // Code 2 gives "FONT011.GFT"; a code outside the list gives "", the same as the system font.
  const PreferenceValue* v = findPreferenceValue(*findPreference("font"), p.typingFont);
  return v != nullptr ? v->stored : "";
}

uint8_t typingFontCode(const char* name) {
  const PreferenceRow& row = *findPreference("font");
  for (const PreferenceValue& v : row.values)
    if (std::strcmp(v.stored, name) == 0) return v.code;
  return row.defaultCode;
}

void preferencesFromSettings(const Settings& record, Preferences& p) {
  // The offsets count bytes from the start of the record. Its names must already be decoded,
  // because they are compared with plain text.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  for (const PreferenceRow& row : preferenceRows) {
    if (row.file == PreferenceFile::ini) continue;
    uint8_t code = row.defaultCode;
    if (row.file == PreferenceFile::keyrixByte) {
      const uint8_t b = bytes[row.offset];
      // A listed row takes only its own codes: a type mode byte of 7 leaves the default, Drill,
      // while the video mode takes 7 as it is.
      if (row.values.empty() || findPreferenceValue(row, b) != nullptr) code = b;
    } else {
      const char* text = reinterpret_cast<const char*>(bytes + row.offset);
      // Thirteen characters take in the terminator after an 11-character name, so a longer name
      // with the same beginning does not match. An empty field matches the system font's "" and
      // gives code 0.
      for (const PreferenceValue& v : row.values)
        if (std::strncmp(text, v.stored, 13) == 0) code = v.code;
    }
    p.*row.field = code;
  }
}

void preferencesToSettings(const Preferences& p, Settings& record) {
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (const PreferenceRow& row : preferenceRows) {
    if (row.file == PreferenceFile::ini) continue;
    // A byte row stores the code unchecked; a name row whose code is not in its list leaves the
    // field as it was.
    const uint8_t code = p.*row.field;
    if (row.file == PreferenceFile::keyrixByte) {
      bytes[row.offset] = code;
    } else if (const PreferenceValue* v = findPreferenceValue(row, code)) {
      // Bytes after the terminator stay as they were read, as they always did.
      std::snprintf(reinterpret_cast<char*>(bytes + row.offset), 13, "%.12s", v->stored);
    }
  }
}

IniFile parseIniText(const std::string& text) {
  IniFile file;
  if (text.empty()) return file;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // Text left after the last '\n' is a line of its own: "a\nb" gives two lines and finalNewline
    // false, "a\n" one line and true. A '\r' stays at the end of its line.
    if (end == std::string::npos) {
      file.lines.push_back(text.substr(at));
      file.finalNewline = false;
      break;
    }
    file.lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return file;
}

std::string iniText(const IniFile& file) {
  std::string text;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    text += file.lines[i];
    // With the flag deciding only the last line end, text that was parsed and not changed comes
    // back byte for byte.
    if (i + 1 < file.lines.size() || file.finalNewline) text += '\n';
  }
  return text;
}

namespace {

// A trailing '\r' counts as space and goes too, so values from CRLF files compare equal. A blank
// string gives "".
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A byte-order mark that an editor put before the first line.
const std::string byteOrderMark = "\xEF\xBB\xBF";

// The value of `text` in the row, nullptr when it is none of them (case does not matter).
const PreferenceValue* valueOfText(const PreferenceRow& row, const std::string& text) {
  // Only the file's text is lowered, so every stored text of an ini row must be lower case to be
  // found, including those given to setPreferenceValues.
  const std::string t = lowered(text);
  for (const PreferenceValue& v : row.values)
    if (t == v.stored) return &v;
  return nullptr;
}

std::string iniLine(const PreferenceRow& row, uint8_t code, bool carriageReturn) {
  const PreferenceValue* v = findPreferenceValue(row, code);
  return std::string(row.name) + " = " + (v != nullptr ? v->stored : "") +
         (carriageReturn ? "\r" : "");
}

}  // namespace

bool splitIniLine(const std::string& line, std::string& name, std::string& value) {
  std::string text = line;
  // The mark would otherwise become part of the first name, or hide a '#'. Only the copy is cut;
  // the file's line keeps it.
  if (text.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
    text.erase(0, byteOrderMark.size());
  text = trimmed(text);
  if (text.empty() || text[0] == '#') return false;
  // The first '=' divides the line, and later ones belong to the value. "Guidance = Guided" gives
  // "guidance" and "Guided"; a '#' after the value is part of the value.
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  name = lowered(trimmed(text.substr(0, eq)));
  value = trimmed(text.substr(eq + 1));
  return true;
}

int findIniLine(const IniFile& file, const char* name) {
  for (size_t i = 0; i < file.lines.size(); ++i) {
    std::string n, v;
    // Names come back lowered, so the name asked for must be lower case. When several lines set
    // it, the first counts for reading and writing alike.
    if (splitIniLine(file.lines[i], n, v) && n == name) return static_cast<int>(i);
  }
  return -1;
}

int preferencesFromIni(const IniFile& file, Preferences& p) {
  int firstBad = 0;
  for (const PreferenceRow& row : preferenceRows) {
    if (row.file != PreferenceFile::ini) continue;
    // The default goes in first, so a missing line and an unknown value both end with it.
    p.*row.field = row.defaultCode;
    const int at = findIniLine(file, row.name);
    if (at < 0) continue;
    std::string name, text;
    splitIniLine(file.lines[static_cast<size_t>(at)], name, text);
    if (const PreferenceValue* v = valueOfText(row, text)) {
      p.*row.field = v->code;
    } else if (firstBad == 0 || at + 1 < firstBad) {
      firstBad = at + 1;
    }
  }
  return firstBad;
}

bool preferencesToIni(const Preferences& p, IniFile& file) {
  bool changed = false;
  for (const PreferenceRow& row : preferenceRows) {
    if (row.file != PreferenceFile::ini) continue;
    const uint8_t code = p.*row.field;
    const int at = findIniLine(file, row.name);
    if (at < 0) {
      // A default with no line adds nothing, so a first start does not fill the file with
      // defaults.
      if (code == row.defaultCode) continue;
      // A line end like the file's own.
      const bool crlf = !file.lines.empty() && !file.lines.back().empty() &&
                        file.lines.back().back() == '\r';
      file.lines.push_back(iniLine(row, code, crlf));
      // iniText ends the former last line because another now follows it; the flag gives the new
      // line its own end.
      file.finalNewline = true;
      changed = true;
      continue;
    }
    std::string& line = file.lines[static_cast<size_t>(at)];
    std::string name, text;
    splitIniLine(line, name, text);
    const PreferenceValue* was = valueOfText(row, text);
    // An unknown value counts as the default: "guidance = fancy" stays while the code is Classic
    // and becomes "guidance = guided" once Guided is chosen. A known value with the same code
    // keeps the learner's own spacing and capitals.
    if (was != nullptr ? was->code == code : code == row.defaultCode) continue;
    line = iniLine(row, code, !line.empty() && line.back() == '\r');
    changed = true;
  }
  return changed;
}
