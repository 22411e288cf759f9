// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's preferences: one value the program reads while it runs, and one table that
// describes each preference once (where it is stored, its values and their labels, its
// default, its Option item). Reading and writing both settings files and building the Option
// submenu all walk the table; adding a preference is one row plus the code that uses it
// (docs/preferences.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/texts.h"
#include "data/settings.h"

// Normal: a line is typed to its end, errors and all; Drill: every key must be right.
enum TypeMode : uint8_t { typeNormal = 0, typeDrill = 1 };
// Classic: the rules as they always were; Guided: help while typing.
enum Guidance : uint8_t { guidanceClassic = 0, guidanceGuided = 1 };

// What the program reads at run time. Every field is one row's value (a code of its row); all
// zeros is the plainest program (no introduction, Normal, the system font, Classic, whole
// passages), as a context zeroed at load always was.
struct Preferences {
  uint8_t showIntro;    // 1 shows the introduction at start-up
  uint8_t videoMode;    // the kit display type the next start asks for
  uint8_t typeMode;     // a TypeMode
  uint8_t typingFont;   // 1..10: "FONT010.GFT".."FONT019.GFT"; 0: the system font
  uint8_t guidance;     // a Guidance
  uint8_t testMinutes;  // a Guided Test: 1, 3 or 5 minutes; 0 the whole passage
  uint8_t keyboard;     // 0 the computer's own layout; n the n-th layout the program knows
  uint8_t course;       // 0 the keyboard's own course; 1 the English course made for it
};

// One value of a preference: the code its field holds, its text in the file (a QUILLKEY.INI
// value, or the text of a KEYRIX.DAT name field) and its row in the Option list.
struct PreferenceValue {
  uint8_t code;
  const char* stored;
  TextId label;
  const char* named = nullptr;  // a label made at run time (a keyboard's name), shown instead
};
// The text of a value's row in its list.
inline const char* valueLabel(const PreferenceValue& v) {
  return v.named != nullptr ? v.named : textOf(v.label);
}

// Where a preference is kept: a byte of KEYRIX.DAT (the byte is the code), a name field of
// KEYRIX.DAT (the value's `stored` text), or a "name = value" line of QUILLKEY.INI.
enum class PreferenceFile : uint8_t { keyrixByte, keyrixName, ini };

struct PreferenceRow {
  const char* name;  // the QUILLKEY.INI name (also a handle for the KEYRIX.DAT rows)
  PreferenceFile file;
  size_t offset;  // KEYRIX.DAT: the byte, or the name field's first byte, in a Settings record
  // The values; empty for a byte that takes any value (the video mode: the list shows the
  // modes this machine has).
  std::vector<PreferenceValue> values;
  uint8_t defaultCode;  // also what a value that cannot be read gives
  // Its item in the Option submenu (the submenu lists the rows that have one, in table
  // order), the help line under it, and its list's title and prompt, all in the catalogue. A
  // row without an item (TextId::none) keeps its title for a list shown elsewhere (the Test
  // length, asked at a Guided Test).
  TextId optionItem;
  TextId optionHelp;
  TextId listTitle;
  TextId listPrompt;
  uint8_t Preferences::*field;
};

// The names of the rows the screens ask for by name.
constexpr const char* guidancePreference = "guidance";
constexpr const char* testLengthPreference = "test length";
constexpr const char* keyboardPreference = "keyboard";
constexpr const char* coursePreference = "course";
constexpr const char* systemKeyboard = "system";  // its value for this computer's own keyboard

// The table, in the order of the Option submenu.
extern const std::vector<PreferenceRow>& preferenceRows;
// The values of a row the program learns only at start (the keyboard layouts of the
// library): replaces the row's values; their texts must stay valid.
void setPreferenceValues(const char* name, std::vector<PreferenceValue> values);
// The row of this name, nullptr when there is none.
const PreferenceRow* findPreference(const char* name);
// The value of `code` in the row, nullptr when it is not one of its values.
const PreferenceValue* findPreferenceValue(const PreferenceRow& row, uint8_t code);

// Every field at its row's default: a first start.
Preferences defaultPreferences();
// The typing font's member name: "FONT010.GFT".."FONT019.GFT", or "" for the system font.
const char* typingFontName(const Preferences& p);
// The code of a typing font's member name ("" the system font); the default for another name.
uint8_t typingFontCode(const char* name);

// The KEYRIX.DAT rows out of a settings record and back in. Only the rows' own bytes are
// written, so the rest of the record (the reserved field, the volume) stays as it was read.
void preferencesFromSettings(const Settings& record, Preferences& p);
void preferencesToSettings(const Preferences& p, Settings& record);

// QUILLKEY.INI as it was read: its lines, without their line ends, kept as they are so that
// comments and lines the program does not know are written back unchanged.
struct IniFile {
  std::vector<std::string> lines;
  bool finalNewline = true;  // the last line had its line end
};
IniFile parseIniText(const std::string& text);
std::string iniText(const IniFile& file);
// The name and value of a "name = value" line, both trimmed (the name lowercased); false for
// a comment ('#'), a blank line and a line without '='.
bool splitIniLine(const std::string& line, std::string& name, std::string& value);
// The index of the first line that sets `name`, -1 when none does.
int findIniLine(const IniFile& file, const char* name);
// The QUILLKEY.INI rows' values out of the file: a row without a line keeps its default; a
// line whose value is not one of the row's gives the default too. The file's line number
// (from 1) of the first such line, 0 when every value was read.
int preferencesFromIni(const IniFile& file, Preferences& p);
// The QUILLKEY.INI rows' values into the file: a line whose value differs is rewritten
// ("name = value", its '\r' kept), a value other than the default with no line gets one at
// the end; a line whose value could not be read stays while the value is the default. Every
// other line is left alone. True when a line changed.
bool preferencesToIni(const Preferences& p, IniFile& file);
