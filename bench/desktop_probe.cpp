// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-desktop-probe: measures the real program in an X server (run it under Xvfb; see
// scripts/bench-desktop.sh).
//
//   quillkey-desktop-probe window [--starts N] [--keys N] [--idle S] -- PROGRAM [ARGS...]
//     Starts PROGRAM N times and times each start to its first painted frame; then, on the
//     last start, measures idle CPU over S seconds, the resident memory, and the time from a
//     key injected with XTest to the first changed pixel of its echo (N keys). --cycle types
//     the keys given in turn (Down,Up in a menu) in place of letters.
//   quillkey-desktop-probe run -- PROGRAM [ARGS...]
//     Runs PROGRAM to its end and prints its wall time and CPU time (precise, from wait4).
//   quillkey-desktop-probe keys -- PROGRAM [ARGS...]
//     Types every printable ASCII character (Shift where the keyboard map needs it) into
//     PROGRAM, which prints each keystroke it reads as "scan char" in hex (quillkey-key-echo),
//     and reports the characters that did not arrive as typed.
//   quillkey-desktop-probe bare
//     A bare X window named like the program (1280x960) that fills one cell per key: run
//     `window -- quillkey-desktop-probe bare` for the figures to read the program's against.
//   quillkey-desktop-probe floor [--idle S] [--period MS]
//     The machine's floor for an idle poll loop: a bare poll() every MS (8) ms for S seconds,
//     to read the idle figures against.
//
// The echo area is found by the probe itself: it types one key and looks where the window
// changed. Results go to stdout as "name: value" lines.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void sleepMs(double ms) {
  long long ns = static_cast<long long>(ms * 1e6);
  timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  nanosleep(&t, nullptr);
}

int xErrors = 0;
int countError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

pid_t launch(char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  return pid;
}

// Asks the program to end as a desktop would (SIGTERM), then insists.
bool stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    sleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// The first viewable window of that name.
Window findWindow(Display* d, Window w, const char* name) {
  char* n = nullptr;
  if (XFetchName(d, w, &n) && n) {
    bool match = std::strcmp(n, name) == 0;
    XFree(n);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(d, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

bool viewable(Display* d, Window w, int* width, int* height) {
  XWindowAttributes a;
  xErrors = 0;
  if (!XGetWindowAttributes(d, w, &a) || xErrors) return false;
  *width = a.width, *height = a.height;
  return a.map_state == IsViewable;
}

// A shared-memory grab of one window rectangle: the cheapest way to read pixels back.
struct Grab {
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  int x = 0, y = 0, w = 0, h = 0;
  size_t bytes() const { return static_cast<size_t>(image->bytes_per_line) * image->height; }
};

bool openGrab(Display* d, Grab& g, int x, int y, int w, int h) {
  int screen = DefaultScreen(d);
  g.image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap,
                            nullptr, &g.shm, w, h);
  if (!g.image) return false;
  g.shm.shmid = shmget(IPC_PRIVATE, g.bytes(), IPC_CREAT | 0600);
  g.shm.shmaddr = g.image->data = static_cast<char*>(shmat(g.shm.shmid, nullptr, 0));
  g.shm.readOnly = False;
  XShmAttach(d, &g.shm);
  XSync(d, False);
  shmctl(g.shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  g.x = x, g.y = y, g.w = w, g.h = h;
  return true;
}

void closeGrab(Display* d, Grab& g) {
  if (!g.image) return;
  XShmDetach(d, &g.shm);
  XDestroyImage(g.image);
  shmdt(g.shm.shmaddr);
  g.image = nullptr;
}

bool grab(Display* d, Window w, Grab& g) {
  xErrors = 0;
  XShmGetImage(d, w, g.image, g.x, g.y, AllPlanes);
  XSync(d, False);
  return xErrors == 0;
}

// Until the window shows anything but black along its middle row and column.
bool painted(Display* d, Window w, int width, int height) {
  Grab row, col;
  if (!openGrab(d, row, 0, height / 2, width, 1)) return false;
  if (!openGrab(d, col, width / 2, 0, 1, height)) return closeGrab(d, row), false;
  bool any = false;
  if (grab(d, w, row) && grab(d, w, col)) {
    for (size_t i = 0; i < row.bytes() && !any; ++i) any = row.image->data[i] != 0;
    for (size_t i = 0; i < col.bytes() && !any; ++i) any = col.image->data[i] != 0;
  }
  closeGrab(d, row);
  closeGrab(d, col);
  return any;
}

// CPU time of every thread of the process, in nanoseconds (schedstat is exact, unlike ticks).
double cpuNs(pid_t pid) {
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(dir.c_str());
  if (!tasks) return -1;
  double total = 0;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r");
    if (!f) continue;
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) == 1) total += static_cast<double>(ns);
    std::fclose(f);
  }
  closedir(tasks);
  return total;
}

// Times the process's threads went to sleep and were woken (voluntary context switches):
// each wait that ends, for an event or a timeout, is one.
long wakes(pid_t pid) {
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(dir.c_str());
  if (!tasks) return -1;
  long total = 0;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    FILE* f = std::fopen((dir + "/" + e->d_name + "/status").c_str(), "r");
    if (!f) continue;
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) total += std::atol(line + 24);
    std::fclose(f);
  }
  closedir(tasks);
  return total;
}

long statusKb(pid_t pid, const char* field) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void key(Display* d, KeySym sym) {
  KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  XFlush(d);
}

struct Started {
  pid_t pid = 0;
  Window window = 0;
  int width = 0, height = 0;
  double ms = 0;
};

bool start(Display* d, char** argv, Started& s) {
  double t0 = nowMs();
  s.pid = launch(argv);
  Window root = DefaultRootWindow(d);
  while (nowMs() - t0 < 10000) {
    // Searched afresh each time: a program may replace its first window (SDL does for GL).
    s.window = findWindow(d, root, "Quillkey");
    if (s.window && viewable(d, s.window, &s.width, &s.height) &&
        painted(d, s.window, s.width, s.height)) {
      s.ms = nowMs() - t0;
      return true;
    }
    if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) return false;
    sleepMs(0.5);
  }
  return false;
}

// Options of the window measurement beyond the counts.
struct WindowPlan {
  std::vector<KeySym> prelude;  // keys pressed first, 400 ms apart (to reach a screen)
  bool edit = false;            // time BackSpace too: 8 letters, then 8 BackSpaces, so a
                                // typed line never fills up
  int fromRow = 0;              // the echo is the first band that changes at or below this row
  std::vector<KeySym> cycle;    // keys typed in turn in place of letters (a menu's Down, Up)
};
WindowPlan plan;

// Where one key's echo lands: the top band of the rows that change when a key is typed.
bool findEchoArea(Display* d, const Started& s, Grab& area) {
  Grab whole[2];
  if (!openGrab(d, whole[0], 0, 0, s.width, s.height) ||
      !openGrab(d, whole[1], 0, 0, s.width, s.height))
    return false;
  grab(d, s.window, whole[0]);
  key(d, plan.cycle.empty() ? XK_q : plan.cycle[0]);
  sleepMs(300);
  grab(d, s.window, whole[1]);
  const XImage* a = whole[0].image;
  const XImage* b = whole[1].image;
  int bpp = a->bits_per_pixel / 8;
  int x0 = s.width, x1 = -1, y0 = -1, y1 = -1;
  for (int y = plan.fromRow; y < s.height; ++y) {
    const char* ra = a->data + static_cast<size_t>(y) * a->bytes_per_line;
    const char* rb = b->data + static_cast<size_t>(y) * b->bytes_per_line;
    bool changed = false;
    for (int x = 0; x < s.width; ++x) {
      if (std::memcmp(ra + x * bpp, rb + x * bpp, bpp) == 0) continue;
      changed = true;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
    }
    if (changed && y0 < 0) y0 = y;
    if (changed) y1 = y;
    if (!changed && y0 >= 0 && y - y1 > 4) break;  // the first band is enough
  }
  closeGrab(d, whole[0]);
  closeGrab(d, whole[1]);
  if (y0 < 0) return false;
  // The cursor moves on with every key: take the band's whole width, plus a margin.
  x0 = std::max(0, x0 - 64), x1 = s.width - 1;
  y0 = std::max(0, y0 - 2), y1 = std::min(s.height - 1, y1 + 2);
  std::printf("echo_area: %dx%d at %d,%d\n", x1 - x0 + 1, y1 - y0 + 1, x0, y0);
  return openGrab(d, area, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}


// "Return,Down,Return": the keys of a prelude by their X names.
bool parseKeys(const char* text, std::vector<KeySym>& out) {
  std::string all = text;
  size_t at = 0;
  while (at <= all.size()) {
    size_t comma = all.find(',', at);
    std::string name = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol) return std::fprintf(stderr, "desktop-probe: no key %s\n", name.c_str()), false;
    out.push_back(sym);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

// Idle CPU and wake-ups of the program over idleS seconds, printed under `prefix`.
void measureIdle(pid_t pid, double idleS, const char* prefix) {
  double c0 = cpuNs(pid), t0 = nowMs();
  long w0 = wakes(pid);
  sleepMs(idleS * 1000);
  double c1 = cpuNs(pid), t1 = nowMs();
  long w1 = wakes(pid);
  std::printf("%sidle_cpu_percent: %.3f\n", prefix, (c1 - c0) / 1e6 / (t1 - t0) * 100);
  std::printf("%sidle_wakes_per_s: %.2f\n", prefix, (w1 - w0) / (t1 - t0) * 1e3);
}

int windowCommand(int starts, int keys, double idleS, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::fprintf(stderr, "desktop-probe: no X display\n"), 1;
  int major, minor;
  Bool pixmaps;
  int ev, er;
  if (!XShmQueryVersion(d, &major, &minor, &pixmaps) ||
      !XTestQueryExtension(d, &ev, &er, &major, &minor))
    return std::fprintf(stderr, "desktop-probe: the X server lacks MIT-SHM or XTEST\n"), 1;
  XSetErrorHandler(countError);

  std::vector<double> startMs;
  Started s;
  for (int i = 0; i < starts; ++i) {
    s = Started{};
    if (!start(d, argv, s)) {
      std::fprintf(stderr, "desktop-probe: %s showed no window\n", argv[0]);
      if (s.pid > 0) stop(s.pid);
      return 1;
    }
    startMs.push_back(s.ms);
    if (i + 1 < starts && !stop(s.pid)) std::printf("warning: SIGTERM did not end the program\n");
  }
  std::printf("window: %dx%d\n", s.width, s.height);
  std::printf("start_ms_median: %.1f\n", percentile(startMs, 0.5));
  std::printf("start_ms_min: %.1f\n", percentile(startMs, 0));
  std::printf("start_ms_max: %.1f\n", percentile(startMs, 1));

  // Without a window manager the focus has to be handed over; XTest keys go to the focus.
  XSetInputFocus(d, s.window, RevertToParent, CurrentTime);
  XWarpPointer(d, None, s.window, 0, 0, 0, 0, s.width / 2, s.height / 2);
  XSync(d, False);
  sleepMs(1000);
  for (KeySym sym : plan.prelude) {
    key(d, sym);
    sleepMs(400);
  }
  if (!plan.prelude.empty()) sleepMs(1500);

  measureIdle(s.pid, idleS, "");

  Grab area;
  if (!findEchoArea(d, s, area)) {
    std::fprintf(stderr, "desktop-probe: a typed key changed nothing in the window\n");
    stop(s.pid);
    return 1;
  }
  std::vector<char> before(area.bytes());
  const KeySym letters[] = {XK_a, XK_s, XK_d, XK_f, XK_j, XK_k, XK_l, XK_e};
  std::vector<double> lat;
  int missed = 0;
  for (int i = 0; i < keys; ++i) {
    sleepMs(20 + (i * 7) % 13);  // spread the presses over the program's wait cycle
    grab(d, s.window, area);
    std::memcpy(before.data(), area.image->data, before.size());
    KeySym sym = plan.edit && i % 16 >= 8 ? XK_BackSpace : letters[i % 8];
    if (!plan.cycle.empty()) sym = plan.cycle[static_cast<size_t>(i + 1) % plan.cycle.size()];
    KeyCode code = XKeysymToKeycode(d, sym);
    double k0 = nowMs();
    XTestFakeKeyEvent(d, code, True, 0);
    XFlush(d);
    bool seen = false;
    while (nowMs() - k0 < 1000) {
      grab(d, s.window, area);
      if (std::memcmp(before.data(), area.image->data, before.size()) != 0) {
        lat.push_back(nowMs() - k0);
        seen = true;
        break;
      }
    }
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
    if (!seen) ++missed;
  }
  // One empty grab: what reading the area back costs, which every figure above includes.
  double g0 = nowMs();
  for (int i = 0; i < 50; ++i) grab(d, s.window, area);
  double grabMs = (nowMs() - g0) / 50;
  std::printf("key_latency_ms_median: %.3f\n", percentile(lat, 0.5));
  std::printf("key_latency_ms_p95: %.3f\n", percentile(lat, 0.95));
  std::printf("key_latency_ms_min: %.3f\n", percentile(lat, 0));
  std::printf("key_latency_ms_max: %.3f\n", percentile(lat, 1));
  std::printf("key_latency_samples: %zu (missed %d)\n", lat.size(), missed);
  std::printf("grab_ms: %.3f\n", grabMs);
  // A pause after typing: whatever must keep changing (a running clock) wakes the program.
  sleepMs(500);
  measureIdle(s.pid, idleS, "typed_");
  std::printf("rss_kb: %ld\n", statusKb(s.pid, "VmRSS"));
  std::printf("rss_peak_kb: %ld\n", statusKb(s.pid, "VmHWM"));
  closeGrab(d, area);
  double e0 = nowMs();
  bool ended = stop(s.pid);
  std::printf("sigterm_exit: %s in %.0f ms\n", ended ? "yes" : "NO", nowMs() - e0);
  XCloseDisplay(d);
  return 0;
}

// One line of the child's output, or false after timeoutMs.
bool readLine(int fd, std::string& pending, std::string& line, double timeoutMs) {
  double t0 = nowMs();
  for (;;) {
    size_t nl = pending.find('\n');
    if (nl != std::string::npos) {
      line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      return true;
    }
    double left = timeoutMs - (nowMs() - t0);
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    pending.append(buf, static_cast<size_t>(n));
  }
}

int keysCommand(char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::fprintf(stderr, "desktop-probe: no X display\n"), 1;
  int ev, er, major, minor;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor))
    return std::fprintf(stderr, "desktop-probe: the X server lacks XTEST\n"), 1;
  XSetErrorHandler(countError);
  int out[2];
  if (pipe(out) != 0) return std::perror("pipe"), 1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  close(out[1]);
  std::string pending, line;
  if (!readLine(out[0], pending, line, 10000) || line != "ready") {
    std::fprintf(stderr, "desktop-probe: %s did not start\n", argv[0]);
    stop(pid);
    return 1;
  }
  Window w = 0;
  int width = 0, height = 0;
  for (double t0 = nowMs(); nowMs() - t0 < 5000 && !w; sleepMs(5)) {
    w = findWindow(d, DefaultRootWindow(d), "Quillkey");
    if (w && !viewable(d, w, &width, &height)) w = 0;
  }
  if (!w) {
    std::fprintf(stderr, "desktop-probe: %s showed no window\n", argv[0]);
    stop(pid);
    return 1;
  }
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  sleepMs(200);
  KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  int right = 0, wrong = 0, untypable = 0;
  for (int c = 0x20; c < 0x7F; ++c) {
    KeySym sym = static_cast<KeySym>(c);  // printable ASCII keysyms are their codes
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) {
      ++untypable;
      continue;
    }
    bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(d, shift, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shifted) XTestFakeKeyEvent(d, shift, False, 0);
    XFlush(d);
    unsigned scan = 0, ch = 0;
    if (!readLine(out[0], pending, line, 1000) ||
        std::sscanf(line.c_str(), "%x %x", &scan, &ch) != 2 || static_cast<int>(ch) != c) {
      ++wrong;
      std::printf("typed '%c'%s: got %s\n", c, shifted ? " with Shift" : "",
                  line.empty() ? "nothing" : line.c_str());
      line.clear();
      continue;
    }
    ++right;
  }
  std::printf("keys_right: %d of %d (%d not on this keyboard map)\n", right, right + wrong,
              untypable);
  close(out[0]);
  stop(pid);
  XCloseDisplay(d);
  return wrong == 0 ? 0 : 1;
}

// The floor the program's figures are read against: a bare Xlib window of the same name and
// size that paints itself grey and, for each key, fills the next 16x24 cell of a text row.
volatile sig_atomic_t bareStop = 0;
void onBareSignal(int) { bareStop = 1; }

int bareCommand(int width, int height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::fprintf(stderr, "desktop-probe: no X display\n"), 1;
  signal(SIGTERM, onBareSignal);
  signal(SIGINT, onBareSignal);
  int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, 0,
                                 0x808080);
  XStoreName(d, w, "Quillkey");
  XSelectInput(d, w, ExposureMask | KeyPressMask);
  XMapWindow(d, w);
  GC gc = XCreateGC(d, w, 0, nullptr);
  int cell = 0;
  unsigned long colours[2] = {0xFFFFFF, 0x000080};
  while (!bareStop) {
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    if (XPending(d) == 0 && poll(&p, 1, -1) <= 0) continue;
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == Expose && e.xexpose.count == 0) {
        XSetForeground(d, gc, 0x808080);
        XFillRectangle(d, w, gc, 0, 0, width, height);
      } else if (e.type == KeyPress) {
        int columns = (width - 64) / 16;
        XSetForeground(d, gc, colours[(cell / columns) % 2]);
        XFillRectangle(d, w, gc, 48 + (cell % columns) * 16, height * 13 / 16, 16, 24);
        ++cell;
      }
    }
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}

int runCommand(char** argv) {
  double t0 = nowMs();
  pid_t pid = launch(argv);
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return std::perror("wait4"), 1;
  double wall = nowMs() - t0;
  double cpu = ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3 + ru.ru_stime.tv_sec * 1e3 +
               ru.ru_stime.tv_usec / 1e3;
  std::printf("wall_ms: %.1f\n", wall);
  std::printf("cpu_ms: %.3f\n", cpu);
  std::printf("cpu_percent: %.3f\n", cpu / wall * 100);
  std::printf("max_rss_kb: %ld\n", ru.ru_maxrss);
  std::printf("wakes_per_s: %.2f\n", ru.ru_nvcsw / wall * 1e3);
  std::printf("exit_status: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}

int floorCommand(double idleS, int periodMs) {
  double t0 = nowMs();
  long wakes = 0;
  while (nowMs() - t0 < idleS * 1000) {
    poll(nullptr, 0, periodMs);
    ++wakes;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  double wall = nowMs() - t0;
  double cpu = ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3 + ru.ru_stime.tv_sec * 1e3 +
               ru.ru_stime.tv_usec / 1e3;
  std::printf("floor_period_ms: %d\n", periodMs);
  std::printf("floor_wakes_per_s: %.1f\n", wakes / wall * 1e3);
  std::printf("floor_cpu_percent: %.3f\n", cpu / wall * 100);
  std::printf("floor_us_per_wake: %.1f\n", cpu * 1e3 / wakes);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: quillkey-desktop-probe window [--starts N] [--keys N] [--idle S] "
               "[--prelude KEY,KEY...] [--edit 1] [--cycle KEY,KEY...] [--from-row Y] -- PROGRAM [ARGS...]\n"
               "       quillkey-desktop-probe run -- PROGRAM [ARGS...]\n"
               "       quillkey-desktop-probe keys -- PROGRAM [ARGS...]\n"
               "       quillkey-desktop-probe bare\n"
               "       quillkey-desktop-probe floor [--idle S] [--period MS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string command = argv[1];
  int starts = 5, keys = 200, period = 8;
  double idle = 5;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--starts") starts = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keys") keys = std::max(1, std::atoi(argv[++i]));
    else if (a == "--idle") idle = std::max(0.1, std::atof(argv[++i]));
    else if (a == "--period") period = std::max(1, std::atoi(argv[++i]));
    else if (a == "--prelude") {
      if (!parseKeys(argv[++i], plan.prelude)) return 2;
    } else if (a == "--cycle") {
      if (!parseKeys(argv[++i], plan.cycle)) return 2;
    } else if (a == "--from-row") {
      plan.fromRow = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--edit") {
      plan.edit = std::atoi(argv[++i]) != 0;
    } else return usage();
  }
  if (command == "floor") return floorCommand(idle, period);
  if (command == "bare") return bareCommand(1280, 960);
  if (i + 1 >= argc) return usage();
  char** program = argv + i + 1;
  if (command == "window") return windowCommand(starts, keys, idle, program);
  if (command == "run") return runCommand(program);
  if (command == "keys") return keysCommand(program);
  return usage();
}
