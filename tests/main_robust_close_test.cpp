// SPDX-License-Identifier: GPL-3.0-or-later
// A close at every point where the program waits for the learner, by the window's close
// (the script's "close") and by SIGTERM to the real-time replay: the program ends, saves by
// the rules (an exercise being typed is not counted, a finished one is), exits 0 (1 after a
// failure) and leaves no temporary file. The times from SIGTERM to the end are printed as
// "close-table:" lines for the README.
#include <fcntl.h>

#include "kit/device/replay_script.h"
#include "support/robust_replay.h"

namespace {

using robust::Course;

enum class Saved { Menu, Untyped, Counted, AfterFailure };

struct WaitPoint {
  const char* name;
  bool intro;         // the introduction is shown at start
  bool twoVolumes;    // the volume dialog comes first
  const char* script;  // brings the program to the wait point
  Saved saved;
  bool guided = false;  // Guidance set to Guided
  bool emptyText = false;  // TEXTS holds a file with nothing to type
  bool weakJ = false;      // the journal holds a finished lesson with errors on J
  bool badPreference = false;  // QUILLKEY.INI holds a value not understood: its box at start
};

// Keys from the start; the menu is up after "wait 500". Lesson 1 and the practice are
// "fj jf"; lesson 2 is 400 words "fj", 8 rows of 42 to a page at 640 x 480, so the 337th word
// is the first of the second page; lesson 3 has no text.
const char* const lesson1 = "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\n";
const char* const practice = "wait 500\nkey Down x2\nkey Enter\nkey Enter\nwait 300\n";
// Enter on the Progress pages' Keys page.
const char* const weakKeys =
    "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey Right x2\nwait 300\nkey Enter\nwait 500\n";

std::string words(int n) {
  std::string s = "gap 10\n";
  for (int i = 0; i < n; ++i) s += "type fj\nkey Space\n";
  return s;
}

const std::vector<WaitPoint>& waitPoints() {
  static const std::vector<WaitPoint> points = {
      {"introduction", true, false, "wait 300\n", Saved::Menu},
      {"volume dialog", false, true, "wait 500\n", Saved::Menu},
      {"start-up and main screen", false, false, "", Saved::Menu},
      {"main menu", false, false, "wait 500\n", Saved::Menu},
      {"Option submenu", false, false, "wait 500\nkey Enter\n", Saved::Menu},
      {"StartUp list", false, false, "wait 500\nkey Enter\nkey Enter\n", Saved::Menu},
      {"Video Mode list", false, false, "wait 500\nkey Enter\nkey Down\nkey Enter\n", Saved::Menu},
      {"Type Mode list", false, false, "wait 500\nkey Enter\nkey Down x2\nkey Enter\n", Saved::Menu},
      {"Font list", false, false, "wait 500\nkey Enter\nkey Down x3\nkey Enter\n", Saved::Menu},
      {"Guidance list", false, false, "wait 500\nkey Enter\nkey Down x4\nkey Enter\n", Saved::Menu},
      {"Keyboard list", false, false, "wait 500\nkey Enter\nkey Down x5\nkey Enter\n", Saved::Menu},
      {"Course list", false, false, "wait 500\nkey Enter\nkey Down x6\nkey Enter\n", Saved::Menu},
      {"who is typing (Option, Learner)", false, false,
       "wait 500\nkey Enter\nkey End\nkey Enter\nwait 300\n", Saved::Menu},
      {"new learner's name", false, false,
       "wait 500\nkey Enter\nkey End\nkey Enter\nwait 300\nkey Down\nkey Enter\ntype Be\n",
       Saved::Menu},
      {"help pages", false, false, "wait 500\nkey F1\n", Saved::Menu},
      {"a preference not understood", false, false, "", Saved::Menu, false, false, false, true},
      {"own texts left out", false, false, "wait 500\n", Saved::Menu, false, true},
      {"help pages from a list", false, false, "wait 500\nkey Down\nkey Enter\nkey F1\n",
       Saved::Menu},
      {"Test length list (Guided)", false, false, "wait 500\nkey Down x3\nkey Enter\n",
       Saved::Menu, true},
      {"lesson list", false, false, "wait 500\nkey Down\nkey Enter\n", Saved::Menu},
      {"practice list", false, false, "wait 500\nkey Down x2\nkey Enter\n", Saved::Menu},
      {"About box", false, false, "wait 500\nkey Down x6\nkey Enter\n", Saved::Menu},
      {"error box (lesson without a text)", false, false,
       "wait 500\nkey Down\nkey Enter\nkey Down x2\nkey Enter\nwait 500\n", Saved::AfterFailure},
      {"exercise notice (close as the lesson is chosen)", false, false, "wait 500\nkey Down\nkey Enter\nkey Enter\n", Saved::Untyped},
      {"exercise, before the first key", false, false, lesson1, Saved::Untyped},
      {"mid-line", false, false, "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ntype fj\n", Saved::Untyped},
      {"pause cover (Guided)", false, false,
       "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ntype fj\nkey F2\n", Saved::Untyped,
       true},
      {"leave question (Guided)", false, false,
       "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ntype fj\nkey Esc\n", Saved::Untyped,
       true},
      {"between pages", false, false,
       nullptr, Saved::Untyped},
      {"congratulation", false, false, nullptr, Saved::Counted},
      {"results page", false, false, nullptr, Saved::Counted},
      {"retry question", false, false, nullptr, Saved::Counted},
      {"reinforcement question", false, false, nullptr, Saved::Counted},
      {"overall page", false, false, "wait 500\nkey Down x4\nkey Enter\nwait 500\n", Saved::Menu},
      {"Progress, By day", false, false, "wait 500\nkey Down x5\nkey Enter\nwait 500\n", Saved::Menu},
      {"Progress, Recent exercises", false, false,
       "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey Right\nwait 300\n", Saved::Menu},
      {"Progress, Keys", false, false,
       "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey Right x2\nwait 300\n", Saved::Menu},
      {"Progress, Course", false, false,
       "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey PageUp\nwait 300\n", Saved::Menu},
      {"Progress, reset aim question", false, false,
       "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey r\nwait 300\n", Saved::Menu},
      // After a fast lesson the aim is above 15, so R asks Y/N (at 15 it only says so).
      {"Progress, reset aim question, the aim raised", false, false, nullptr, Saved::Counted},
      {"Weak keys lesson, before the first key", false, false, weakKeys, Saved::Untyped, false,
       false, true},
      {"Weak keys lesson, mid-line", false, false, nullptr, Saved::Untyped, false, false, true},
      {"results page, what you typed (Guided)", false, false, nullptr, Saved::Counted, true},
      {"retry question with the next step (Guided)", false, false, nullptr, Saved::Counted, true},
      {"Progress, own aim entry", false, false,
       "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey a\ntype 4\nwait 300\n", Saved::Menu},
      {"Progress, Keys by speed", false, false,
       "wait 500\nkey Down x5\nkey Enter\nwait 300\nkey Right x2\nwait 300\nkey s\nwait 300\n",
       Saved::Menu},
  };
  return points;
}

// The scripts built from parts.
std::string scriptOf(const WaitPoint& p) {
  const std::string name = p.name;
  // Five keys at 300 ms: about 60 words a minute against an aim of 15.
  const std::string fast = std::string(lesson1) + "gap 300\ntype fj jf\nkey Enter\n";
  if (name == "between pages")
    return "wait 500\nkey Down\nkey Enter\nkey Down\nkey Enter\nwait 300\n" + words(337);
  if (name == "congratulation") return fast + "wait 500\n";
  if (name == "Weak keys lesson, mid-line") return std::string(weakKeys) + "type jjj\n";
  if (name == "results page") return fast + "wait 500\nkey Esc\nwait 500\n";
  if (name == "Progress, reset aim question, the aim raised")
    return fast + "wait 500\nkey Esc\nwait 500\nkey Enter\nwait 300\nkey n\nwait 500\n"
                  "key Down x5\nkey Enter\nwait 300\nkey r\nwait 300\n";
  if (name == "retry question") return fast + "wait 500\nkey Esc\nwait 500\nkey Enter\nwait 300\n";
  // Guided holds the end of the typing for 800 ms before the congratulation.
  if (name == "results page, what you typed (Guided)")
    return fast + "wait 1300\nkey Esc\nwait 500\nkey Right\nwait 300\n";
  if (name == "retry question with the next step (Guided)")
    return fast + "wait 1300\nkey Esc\nwait 500\nkey Right\nkey Enter\nwait 300\n";
  // A refused k where j is expected: every error is on J, so the reinforcement is offered.
  if (name == "reinforcement question")
    return std::string(practice) + "gap 300\ntype fkj jf\nkey Enter\nwait 500\nkey Esc\nwait 500\nkey Enter\nwait 300\n";
  return p.script;
}

void prepare(Course& app, const WaitPoint& p) {
  Settings s = shell::defaults();
  s.showIntro = p.intro ? 1 : 0;
  if (p.emptyText) {
    std::filesystem::create_directories(app.file("TEXTS"));
    fixtures::writeFile(app.file("TEXTS/empty.txt"), {});
  }
  app.writeSettingsFile(s);
  if (p.guided) app.writePreferencesFile("guidance = guided\n");
  if (p.badPreference) app.writePreferencesFile("guidance = sometimes\n");
  if (p.twoVolumes) app.secondVolume();
  if (p.weakJ) {
    static KeyTally tally;
    clearKeyTally(tally);
    for (int i = 0; i < 30; ++i) tallyKey(tally, 'j', i % 3 == 0 ? 'k' : 'j');
    robust::recordLessonOne(app, 30, 10, true, &tally);
  }
}

void checkSaved(const Course& app, const WaitPoint& p, const fixtures::Bytes& settingsBefore) {
  EXPECT_EQ(app.leftovers(), std::vector<std::string>{});
  ASSERT_TRUE(app.exists("USER.DAT"));
  const UserRecord u = app.userFile();
  if (p.saved == Saved::Counted) {
    EXPECT_GT(u.totalKeys, 0u);
  } else {
    EXPECT_EQ(u.totalKeys, 0u);
    EXPECT_EQ(u.totalSeconds, 0u);
  }
  // A close answers the reset question no: the raised aim is kept.
  if (std::string(p.name) == "Progress, reset aim question, the aim raised") {
    EXPECT_GT(u.aimWpm, 15u);
  }
  if (p.saved == Saved::AfterFailure) {
    EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")), settingsBefore);
  }
}

int expectedStatus(const WaitPoint& p) { return p.saved == Saved::AfterFailure ? 1 : 0; }

}  // namespace

TEST(RobustClose, TheWindowClosedAtEveryWaitPoint) {
  for (const WaitPoint& p : waitPoints()) {
    SCOPED_TRACE(p.name);
    Course app;
    prepare(app, p);
    const fixtures::Bytes before = shell::readBytes(app.file("KEYRIX.DAT"));
    // With no script the close comes as the program starts and draws the main screen.
    const std::string script = scriptOf(p);
    shell::Run r = app.run(script + (script.empty() ? "close\n" : "snap at.png\nclose\n"));
    EXPECT_EQ(r.status, expectedStatus(p)) << r.out << r.err;
    checkSaved(app, p, before);
  }
}

// The same points in real time, ended by SIGTERM and more SIGTERMs until the program has gone
// (some of them during the save); the script then holds still far longer than any test runs.
TEST(RobustClose, TerminationSignalAtEveryWaitPoint) {
  for (const WaitPoint& p : waitPoints()) {
    SCOPED_TRACE(p.name);
    Course app;
    prepare(app, p);
    const fixtures::Bytes before = shell::readBytes(app.file("KEYRIX.DAT"));
    std::string script = scriptOf(p);
    // How long the script takes to reach the point, with room to draw what it did.
    uint32_t reach = 0;
    {
      std::vector<ReplayStep> steps;
      std::string error;
      ASSERT_EQ(parseReplayScript(script, &steps, &error), 0) << error;
      uint32_t gap = 150;
      for (const ReplayStep& s : steps) {
        if (s.op == ReplayOp::Wait) reach += s.ms;
        if (s.op == ReplayOp::Gap) gap = s.ms;
        if (s.op == ReplayOp::Key) reach += gap * (s.repeat > 0 ? s.repeat : 1);
        if (s.op == ReplayOp::Click) reach += gap + 50;
      }
    }
    fixtures::writeFile(app.dir.file("script.txt"), fixtures::bytesOf(script + "wait 1000000\n"));
    const pid_t child = robust::startRealtime(app, "/dev/null");
    ASSERT_GE(child, 0);
    if (script.empty()) {
      // During the start-up: as soon as the display is up and the lock taken (a signal before
      // the handlers are in place ends the program before it has touched anything).
      for (int i = 0; i < 5000 && !app.exists("QUILLKEY.LCK"); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(reach + 700));
    }
    const auto sent = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    // More signals every 0.2 ms until it has gone, so that some arrive during the save.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(30)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      kill(child, SIGTERM);
    }
    if (ended != child) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 30 s after SIGTERM";
      continue;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
    EXPECT_EQ(WEXITSTATUS(status), expectedStatus(p));
    checkSaved(app, p, before);
    std::printf("close-table: %s | exit %d | %.0f ms\n", p.name, WEXITSTATUS(status), ms);
  }
}

// Under nohup (SIGHUP ignored when the program starts) a hangup leaves the program running;
// the signals it was not told to ignore still close it.
TEST(RobustClose, ASignalIgnoredAtStartStaysIgnored) {
  Course app;
  Settings s = shell::defaults();
  s.showIntro = 0;
  app.writeSettingsFile(s);
  fixtures::writeFile(app.dir.file("script.txt"), fixtures::bytesOf("wait 1000000\n"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(app.work.c_str()) != 0) _exit(90);
    signal(SIGHUP, SIG_IGN);
    execl((app.bin + "/quillkey-replay").c_str(), "quillkey-replay",
          app.dir.file("script.txt").c_str(), "--realtime", static_cast<char*>(nullptr));
    _exit(91);
  }
  for (int i = 0; i < 5000 && !app.exists("QUILLKEY.LCK"); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(child, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended by the ignored hangup";
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(app.exists("USER.DAT"));
}
