// The demo executable in a real window under Xvfb, driven with xdotool and seen through xwd: the
// letterboxed picture, P holding it, Escape ending the run, the start-up failures, and the ends
// forced from outside (the X server killed, the window destroyed, signals while a box is up).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: CI machines are slow and the sanitizer build slower still; every wait polls.
constexpr double kStartTimeout = 30.0;
constexpr double kChangeTimeout = 15.0;

const std::string kDemo = std::string(VELMORA_BINARY_DIR) + "/velmora";

// The environment of this process with some variables removed and others set.
std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                         const std::vector<std::string>& removed) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& r : removed) drop = drop || name == r;
    for (const std::string& s : set) drop = drop || name == s.substr(0, s.find('='));
    if (!drop) out.push_back(entry);
  }
  out.insert(out.end(), set.begin(), set.end());
  return out;
}

// Starts argv with the given environment; standard output and error go to the file errors (or are
// discarded), or with errors empty, standard input, output and error are closed. Returns the pid,
// or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& errors = "/dev/null") {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errors.empty()) {
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addclose(&actions, fd);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Waits up to timeout seconds for pid to end; its exit code, 128 + signal, or -1 if still running.
int waitFor(pid_t pid, double timeout) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Runs a command to its end and returns its standard output.
std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where the picture should be on the screenshot, in the display's pixels.
struct PictureArea {
  int x = 0, y = 80, width = 640, height = 320;
};

// The root window's pixels as 0x00RRGGBB, from xwd's dump (a big-endian header of 25 words, the
// window name, the colour map, then rows of pixels in the byte order the header gives).
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  bool rowsAre(int top, int bottom, bool black) const {
    for (int y = top; y <= bottom; ++y) {
      for (int x = 0; x < width; ++x) {
        if ((at(x, y) == 0) != black) return false;
      }
    }
    return true;
  }
  bool samePicture(const Screenshot& other) const { return pixels == other.pixels; }
  bool areaLit(const PictureArea& a) const {
    for (int y = a.y; y < a.y + a.height; ++y) {
      for (int x = a.x; x < a.x + a.width; ++x) {
        if (at(x, y) == 0) return false;
      }
    }
    return true;
  }
  bool blackOutside(const PictureArea& a) const {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        bool inside = x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
        if (!inside && at(x, y) != 0) return false;
      }
    }
    return true;
  }
  bool anyLit(int top, int bottom) const {
    for (int y = top; y <= bottom; ++y) {
      for (int x = 0; x < width; ++x) {
        if (at(x, y) != 0) return true;
      }
    }
    return false;
  }
};

// Which of the 640 x 320 picture's columns (or rows) nearest-neighbour shows at each of the
// area's size display columns: the one under the display pixel's centre.
std::vector<int> pictureIndexes(int pictureSize, int areaSize) {
  std::vector<int> index;
  for (int64_t i = 0; i < areaSize; ++i) index.push_back(int((2 * i + 1) * pictureSize / (2 * int64_t(areaSize))));
  return index;
}

// The picture as the shot shows it: each picture pixel read at the first display pixel that shows
// it.
std::vector<uint32_t> pictureOf(const Screenshot& s, const PictureArea& a) {
  std::vector<int> columns = pictureIndexes(640, a.width), rows = pictureIndexes(320, a.height);
  std::vector<uint32_t> picture(640 * 320, 0xFF000000u);
  for (int y = a.height - 1; y >= 0; --y) {
    for (int x = a.width - 1; x >= 0; --x) picture[size_t(rows[y]) * 640 + columns[x]] = s.at(a.x + x, a.y + y);
  }
  return picture;
}

// Whether the area of the shot is that picture enlarged by nearest-neighbour, every display pixel
// the picture pixel under its centre (at 3 times, every picture pixel a 3 x 3 block).
bool isEnlarged(const Screenshot& s, const PictureArea& a, const std::vector<uint32_t>& picture) {
  std::vector<int> columns = pictureIndexes(640, a.width), rows = pictureIndexes(320, a.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (s.at(a.x + x, a.y + y) != picture[size_t(rows[y]) * 640 + columns[x]]) return false;
    }
  }
  return true;
}

// How many of the picture's columns differ from the next: 0 while the opening shows only its
// row stripes, a check of columns only once there is more.
int changingColumns(const std::vector<uint32_t>& picture) {
  int changes = 0;
  for (int x = 0; x + 1 < 640; ++x) {
    for (int y = 0; y < 320; ++y) {
      if (picture[size_t(y) * 640 + x] != picture[size_t(y) * 640 + x + 1]) {
        ++changes;
        break;
      }
    }
  }
  return changes;
}

uint32_t bigEndian(const std::string& data, size_t offset) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool takeScreenshot(const std::string& display, Screenshot* shot) {
  std::string dump = capture("xwd -root -silent -display " + display + " 2>/dev/null");
  if (dump.size() < 100) return false;
  uint32_t headerSize = bigEndian(dump, 0);
  uint32_t width = bigEndian(dump, 16), height = bigEndian(dump, 20);
  uint32_t byteOrder = bigEndian(dump, 28), bitsPerPixel = bigEndian(dump, 44);
  uint32_t bytesPerLine = bigEndian(dump, 48), colours = bigEndian(dump, 76);
  size_t start = headerSize + size_t(colours) * 12;
  if (bitsPerPixel != 32 || dump.size() < start + size_t(bytesPerLine) * height) return false;
  shot->width = int(width);
  shot->height = int(height);
  shot->pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(dump.data()) + start + y * bytesPerLine + 4 * x;
      uint32_t value = byteOrder == 0 ? uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24
                                      : uint32_t(p[3]) | p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24;
      shot->pixels[size_t(y) * width + x] = value & 0x00FFFFFFu;
    }
  }
  return true;
}

// Polls until predicate(screenshot) holds; false at the deadline.
template <typename Predicate>
bool screenshotUntil(const std::string& display, double timeout, Screenshot* shot, Predicate predicate) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
  while (Clock::now() < deadline) {
    if (takeScreenshot(display, shot) && predicate(*shot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Once P is down, a frame already being drawn at the press may still arrive, and a busy machine
// can leave the window a moment behind the drawing: waits until the picture has stayed the same
// over half a second of looks.
bool waitForStillPicture(const std::string& display, Screenshot* held) {
  if (!takeScreenshot(display, held)) return false;
  auto stillSince = Clock::now();
  Screenshot shot;
  return screenshotUntil(display, kChangeTimeout, &shot, [&](const Screenshot& s) {
    if (!s.samePicture(*held)) {
      *held = s;
      stillSince = Clock::now();
    }
    return Clock::now() - stillSince >= std::chrono::milliseconds(500);
  });
}

bool hasDemoWindow(const std::string& display) {
  return !capture("DISPLAY=" + display + " xdotool search --name '^Velmora$' 2>/dev/null").empty();
}

// xdotool does not find SDL's message box by its name; xwininfo does.
bool hasMessageBox(const std::string& display) {
  std::string command = "xwininfo -display " + display + " -name 'Velmora message' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Presses Return in the box, focused first, since no window manager gives it the keys.
void dismissMessageBox(const std::string& display) {
  std::string id = capture("xwininfo -display " + display +
                           " -name 'Velmora message' 2>/dev/null | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  std::system(("DISPLAY=" + display + " xdotool windowfocus --sync " + id + " key Return").c_str());
}

// Polls until condition() holds; false at the deadline.
template <typename Condition>
bool waitUntil(double timeout, Condition condition) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The pids of pid's child processes.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream list(capture("pgrep -P " + std::to_string(pid)));
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// Gone, or a zombie nobody has reaped yet (its parent is gone too).
bool processGone(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return stat.empty() || close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

void xdotool(const std::string& display, const std::string& arguments) {
  std::string command = "DISPLAY=" + display + " xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One Xvfb server for the test (640 x 480 at 24 bits unless told), on a display number it picks
// itself. -noreset: a server resets when its last client leaves and refuses whoever connects
// meanwhile, which would fail the next step of a test by chance.
class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "640x480x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     screen, "-nolisten", "tcp", "-noreset"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    while (pid_ > 0 && poll(&ready, 1, int(kStartTimeout * 1000)) == 1) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(pid_); }
  const std::string& display() const { return display_; }
  // Kills the server at once, as a crash would.
  void kill() {
    stop(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct DemoWindowTest : testing::Test {
  explicit DemoWindowTest(const std::string& screen = "640x480x24") : xvfb(screen) {}
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo"}) {
      ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
          << tool << " is missing (tools/debian-packages.txt lists it)";
    }
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    errors = testing::TempDir() + "velmora_window_test_" + std::to_string(getpid()) + ".txt";
  }
  void TearDown() override {
    stop(demo);
    std::remove(errors.c_str());
  }

  // Starts the demo on the test's display with the dummy audio driver; with closeStandard, with
  // standard input, output and error closed.
  void startDemo(const std::vector<std::string>& extra = {}, bool closeStandard = false) {
    std::vector<std::string> set = extra;
    set.push_back("DISPLAY=" + xvfb.display());
    // The dummy driver gives an audio device on machines with no sound card.
    bool audioGiven = false;
    for (const std::string& e : extra) audioGiven = audioGiven || e.rfind("SDL_AUDIODRIVER=", 0) == 0;
    if (!audioGiven) set.push_back("SDL_AUDIODRIVER=dummy");
    demo = spawn({kDemo}, environmentWith(set, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
                 closeStandard ? "" : errors);
    ASSERT_GT(demo, 0);
  }

  // Waits for the window and for a picture lit in every pixel of its area (the opening fades in
  // from black: its stripes cover every row by the end of its first four seconds).
  void waitForPicture(Screenshot* shot, const PictureArea& area = {}) {
    waitForScreen(shot, area, [&](const Screenshot& s) { return s.areaLit(area); });
  }
  // Waits for the window and for its first lit frame: the frame loop is running, which is all
  // that a test of keys or of the window's end needs, and comes seconds before the whole picture.
  void waitForFirstFrame(Screenshot* shot) {
    waitForScreen(shot, {}, [](const Screenshot& s) { return s.anyLit(80, 399); });
  }
  template <typename Predicate>
  void waitForScreen(Screenshot* shot, const PictureArea& area, Predicate lit) {
    auto deadline = Clock::now() + std::chrono::duration<double>(kStartTimeout);
    while (!hasDemoWindow(xvfb.display())) {
      ASSERT_LT(Clock::now(), deadline) << "no window named Velmora\n" << readFile(errors);
      ASSERT_EQ(waitFor(demo, 0.05), -1) << "the demo ended early\n" << readFile(errors);
    }
    ASSERT_TRUE(screenshotUntil(xvfb.display(), kStartTimeout, shot, [&](const Screenshot& s) {
      return s.width >= area.x + area.width && s.height >= area.y + area.height && lit(s);
    })) << "no picture lit at " << area.width << " x " << area.height << " from row " << area.y << "\n"
        << readFile(errors);
  }

  Xvfb xvfb;
  pid_t demo = -1;
  std::string errors;
};

}  // namespace

TEST_F(DemoWindowTest, PictureIsLetterboxedHeldByPAndEndedByEscape) {
  startDemo();
  Screenshot first;
  waitForPicture(&first);
  EXPECT_TRUE(first.rowsAre(0, 79, true)) << "rows above the picture are not black";
  EXPECT_TRUE(first.rowsAre(400, 479, true)) << "rows below the picture are not black";
  EXPECT_TRUE(first.rowsAre(80, 399, false)) << "the picture does not fill rows 80-399";

  Screenshot moved;
  EXPECT_TRUE(screenshotUntil(xvfb.display(), kChangeTimeout, &moved,
                              [&](const Screenshot& s) { return !s.samePicture(first); }))
      << "the picture does not move";

  // Held past the auto-repeat delay, P keeps the picture still: repeats must not toggle it back.
  xdotool(xvfb.display(), "keydown p");
  auto pressed = Clock::now();
  Screenshot held, still;
  ASSERT_TRUE(waitForStillPicture(xvfb.display(), &held));
  std::this_thread::sleep_until(pressed + std::chrono::milliseconds(1500));
  ASSERT_TRUE(takeScreenshot(xvfb.display(), &still));
  EXPECT_TRUE(still.samePicture(held)) << "the picture moved while P was held";
  xdotool(xvfb.display(), "keyup p");
  Screenshot resumed;
  EXPECT_TRUE(screenshotUntil(xvfb.display(), kChangeTimeout, &resumed,
                              [&](const Screenshot& s) { return !s.samePicture(held); }))
      << "the picture did not move again after P was released";

  xdotool(xvfb.display(), "key Escape");
  EXPECT_EQ(waitFor(demo, kStartTimeout), 0) << readFile(errors);
  demo = -1;
}

// On wider and larger displays than the screen the picture alone fills what it can: at 1920 x 1080
// three times over, each picture pixel a 3 x 3 block; at 1024 x 768 1.6 times, as the 640 x 480
// screen fitted to the display always showed it.
struct DisplaySize {
  const char* screen;
  PictureArea area;
};

// Names the case in test listings.
void PrintTo(const DisplaySize& size, std::ostream* out) { *out << size.screen; }

struct DemoDisplaySizeTest : DemoWindowTest, testing::WithParamInterface<DisplaySize> {
  DemoDisplaySizeTest() : DemoWindowTest(GetParam().screen) {}
};

TEST_P(DemoDisplaySizeTest, ThePictureFillsItsAreaPixelByPixel) {
  const PictureArea& area = GetParam().area;
  startDemo();
  Screenshot shot;
  ASSERT_NO_FATAL_FAILURE(waitForPicture(&shot, area));
  EXPECT_TRUE(shot.blackOutside(area)) << "lit pixels outside the picture";
  // Once the tunnel's dots are up the picture varies along its columns as well as its rows.
  std::vector<uint32_t> picture;
  ASSERT_TRUE(screenshotUntil(xvfb.display(), kStartTimeout, &shot, [&](const Screenshot& s) {
    picture = pictureOf(s, area);
    return changingColumns(picture) > 320;
  })) << "the picture never varied along its columns";
  EXPECT_TRUE(isEnlarged(shot, area, picture)) << "the picture is not enlarged pixel by pixel";
  EXPECT_TRUE(shot.blackOutside(area)) << "lit pixels outside the picture";
}

INSTANTIATE_TEST_SUITE_P(Displays, DemoDisplaySizeTest,
                         testing::Values(DisplaySize{"1920x1080x24", {0, 60, 1920, 960}},
                                         DisplaySize{"1024x768x24", {0, 128, 1024, 512}}),
                         [](const testing::TestParamInfo<DisplaySize>& info) {
                           return std::string(info.param.screen).substr(0, std::string(info.param.screen).rfind('x'));
                         });

// Processor time in clock ticks of pid's drawing thread: the first thread it starts (the lowest
// thread id after its own), before SDL, the GL driver or the sound start threads of their own.
long drawingThreadTicks(pid_t pid) {
  std::istringstream tasks(capture("ls /proc/" + std::to_string(pid) + "/task"));
  long drawing = 0;
  for (long task; tasks >> task;) {
    if (task != pid && (drawing == 0 || task < drawing)) drawing = task;
  }
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(drawing) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  // After the name: eleven fields, then the user and system times.
  std::string field;
  for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
  long user = 0, system = 0;
  fields >> user >> system;
  return user + system;
}

// While P holds the picture the drawing thread waits for a key rather than spinning, and one
// Escape (no auto-repeat) ends the run at once.
TEST_F(DemoWindowTest, EscapeEndsAHeldPictureAtOnceAndTheHoldLeavesTheProcessorIdle) {
  startDemo();
  Screenshot shot;
  waitForFirstFrame(&shot);
  xdotool(xvfb.display(), "keydown p");
  ASSERT_TRUE(waitForStillPicture(xvfb.display(), &shot));
  const long before = drawingThreadTicks(demo);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double share = double(drawingThreadTicks(demo) - before) / sysconf(_SC_CLK_TCK) / 2.0;
  EXPECT_LT(share, 0.05) << "the held picture keeps a core busy";
  xdotool(xvfb.display(), "key Escape");
  int code = waitFor(demo, kChangeTimeout);
  demo = code == -1 ? demo : -1;
  EXPECT_EQ(code, 0) << readFile(errors);
  xdotool(xvfb.display(), "keyup p");
}

struct ClockLine {
  double timer = -1.0, song = -1.0, heard = -1.0;
};

// The last complete line of the demo's clock log.
ClockLine lastClockLine(const std::string& path) {
  std::string text = readFile(path);
  size_t end = text.rfind('\n');
  ClockLine line;
  if (end == std::string::npos) return line;
  size_t start = text.rfind('\n', end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  std::sscanf(text.c_str() + start, "timer %lf song %lf heard %lf", &line.timer, &line.song, &line.heard);
  return line;
}

// Stopped for 3 s (a debugger, a suspended laptop), the sound picks up where it stopped and the
// picture must come back onto it at once rather than run ahead by the stop.
TEST_F(DemoWindowTest, AProcessStoppedAndContinuedShowsThePictureOfTheSoundHeard) {
  const std::string clockLog = testing::TempDir() + "velmora_clock_" + std::to_string(getpid()) + ".txt";
  startDemo({"VELMORA_CLOCK_LOG=" + clockLog});
  Screenshot shot;
  waitForFirstFrame(&shot);
  ASSERT_TRUE(waitUntil(kStartTimeout, [&] { return lastClockLine(clockLog).song > 1.0; }));
  ASSERT_EQ(kill(demo, SIGSTOP), 0);
  const ClockLine stopped = lastClockLine(clockLog);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(kill(demo, SIGCONT), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const ClockLine after = lastClockLine(clockLog);
  EXPECT_GT(after.timer - stopped.timer, 3.5) << "the stop did not reach the timer";
  EXPECT_LT(std::fabs(after.song - after.heard), 0.1)
      << "picture at " << after.song << " s, sound at " << after.heard << " s";
  // The sound's own report aside, the picture has moved on by the second since, not by the stop.
  EXPECT_GT(after.song - stopped.song, 0.5);
  EXPECT_LT(after.song - stopped.song, 2.0);
  xdotool(xvfb.display(), "key Escape");
  int code = waitFor(demo, kStartTimeout);
  demo = code == -1 ? demo : -1;
  EXPECT_EQ(code, 0) << readFile(errors);
  std::remove(clockLog.c_str());
}

// Started with standard input, output and error closed, the demo must not let its X connection
// take those descriptors: whatever it later writes to standard error would go into the connection.
TEST_F(DemoWindowTest, ClosedStandardDescriptorsAreNullNotTheXConnection) {
  startDemo({}, true);
  Screenshot shot;
  waitForPicture(&shot);
  for (int fd : {0, 1, 2}) {
    char target[256] = {};
    std::string link = "/proc/" + std::to_string(demo) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    EXPECT_EQ(std::string(target, n > 0 ? size_t(n) : 0), "/dev/null") << "descriptor " << fd;
  }
  xdotool(xvfb.display(), "key Escape");
  EXPECT_EQ(waitFor(demo, kStartTimeout), 0);
  demo = -1;
}

// A driver that does not exist, and ALSA with no card to open (which prints lines of its own unless
// told not to). The failure is told in the box, where a viewer with no terminal looks, and in our
// one line on standard error, nothing before it; the demo's window never opens, and dismissing the
// box ends the run with an error.
TEST_F(DemoWindowTest, NoAudioDeviceSaysWhyInABoxWithoutAWindow) {
  const std::vector<std::vector<std::string>> cases = {
      {"SDL_AUDIODRIVER=no-such-driver"},
      {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=VelmoraNoSuchCard"},
  };
  for (const std::vector<std::string>& environment : cases) {
    SCOPED_TRACE(environment[0]);
    startDemo(environment);
    bool windowSeen = false;
    bool boxShown = waitUntil(kStartTimeout, [&] {
      windowSeen = windowSeen || hasDemoWindow(xvfb.display());
      return hasMessageBox(xvfb.display()) || waitFor(demo, 0) != -1;
    }) && hasMessageBox(xvfb.display());
    ASSERT_TRUE(boxShown) << "no message box\n" << readFile(errors);
    EXPECT_EQ(waitFor(demo, 0.5), -1) << "the demo ended with its box still up";
    dismissMessageBox(xvfb.display());
    int code = waitFor(demo, kChangeTimeout);
    if (code != -1) demo = -1;
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "still running after the box was dismissed";
    EXPECT_FALSE(windowSeen || hasDemoWindow(xvfb.display()));
    EXPECT_EQ(readFile(errors),
              "velmora: the sound system did not start (no audio output could be opened)\n");
    stop(demo);
    demo = -1;
  }
}

TEST(DemoStartUp, NoDisplayShowsTheScreenMessageAndFails) {
  std::string errors = testing::TempDir() + "velmora_no_display_" + std::to_string(getpid()) + ".txt";
  std::vector<std::string> env = environmentWith({"SDL_AUDIODRIVER=dummy"},
                                                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  pid_t demo = spawn({kDemo}, env, errors);
  ASSERT_GT(demo, 0);
  int code = waitFor(demo, kStartTimeout);
  if (code == -1) stop(demo);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "still running";
  std::string text = readFile(errors);
  EXPECT_NE(text.find("screen.open() failed\n"), std::string::npos) << text;
  std::remove(errors.c_str());
}

// The demo reads VELMORA_KERNELS before it draws anything: a value naming no level is ignored with
// a warning, ahead of whatever else goes wrong.
TEST(DemoStartUp, AnUnknownKernelLevelIsNamedFirst) {
  std::string errors = testing::TempDir() + "velmora_kernels_" + std::to_string(getpid()) + ".txt";
  std::vector<std::string> env =
      environmentWith({"SDL_AUDIODRIVER=dummy", "VELMORA_KERNELS=sse9"},
                      {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  pid_t demo = spawn({kDemo}, env, errors);
  ASSERT_GT(demo, 0);
  int code = waitFor(demo, kStartTimeout);
  if (code == -1) stop(demo);
  EXPECT_NE(code, -1) << "still running";
  std::string text = readFile(errors);
  EXPECT_EQ(text.find("velmora: VELMORA_KERNELS=sse9 is not scalar, sse2 or avx2; the kernels run "
                      "at "),
            0u)
      << text;
  std::remove(errors.c_str());
}

TEST_F(DemoWindowTest, LosingTheDisplayEndsAtOnceWithOneLineAndExitCode1) {
  startDemo();
  Screenshot shot;
  waitForFirstFrame(&shot);
  xvfb.kill();
  auto killed = Clock::now();
  int code = waitFor(demo, kStartTimeout);
  double seconds = std::chrono::duration<double>(Clock::now() - killed).count();
  if (code != -1) demo = -1;
  EXPECT_EQ(code, 1) << readFile(errors);
  EXPECT_LT(seconds, 2.0);
  EXPECT_EQ(readFile(errors), "velmora: the display was lost\n");
}

// Destroyed while it draws, its next frame's requests fail; destroyed while P holds the picture,
// nothing is drawn and only the window's own end can tell.
TEST_F(DemoWindowTest, AWindowDestroyedFromOutsideEndsWithZeroAndNoErrorDump) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "picture held by P" : "drawing");
    startDemo();
    Screenshot shot;
    waitForFirstFrame(&shot);
    if (held) {
      xdotool(xvfb.display(), "keydown p");
      ASSERT_TRUE(waitForStillPicture(xvfb.display(), &shot));
    }
    xdotool(xvfb.display(), "search --name '^Velmora$' windowclose");
    int code = waitFor(demo, kChangeTimeout);
    if (code != -1) demo = -1;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(errors), "");
    if (held) xdotool(xvfb.display(), "keyup p");
    stop(demo);
    demo = -1;
  }
}

// SDL shows the box from a child process of its own; SIGINT and SIGTERM must end the demo with
// 128 + the signal at once, and the child and its box with it.
TEST(DemoStartUp, ASignalWhileTheErrorBoxIsUpEndsItBoxAndAll) {
  struct Case {
    const char* what;
    const char* screen;
    std::vector<std::string> environment;
    int signal;
  };
  const Case cases[] = {
      {"an 8-bit display", "640x480x8", {}, SIGTERM},
      {"a video driver that does not exist", "640x480x24", {"SDL_VIDEODRIVER=no-such-driver"}, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Xvfb xvfb(c.screen);
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    std::string errors = testing::TempDir() + "velmora_box_" + std::to_string(getpid()) + ".txt";
    std::vector<std::string> set = c.environment;
    set.push_back("DISPLAY=" + xvfb.display());
    set.push_back("SDL_AUDIODRIVER=dummy");
    pid_t demo = spawn({kDemo}, environmentWith(set, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}), errors);
    ASSERT_GT(demo, 0);
    bool boxShown = waitUntil(kStartTimeout, [&] {
      return hasMessageBox(xvfb.display()) || waitFor(demo, 0) != -1;
    }) && hasMessageBox(xvfb.display());
    if (!boxShown) {
      stop(demo);
      FAIL() << "no message box (the box needs the X fonts of xfonts-base)\n" << readFile(errors);
    }
    std::vector<pid_t> children = childrenOf(demo);
    EXPECT_FALSE(children.empty()) << "the box has no child process of its own";

    kill(demo, c.signal);
    int code = waitFor(demo, kChangeTimeout);
    if (code == -1) stop(demo);
    EXPECT_EQ(code, 128 + c.signal) << readFile(errors);
    for (pid_t child : children) {
      EXPECT_TRUE(waitUntil(kChangeTimeout, [&] { return processGone(child); })) << child;
      if (!processGone(child)) kill(child, SIGKILL);
    }
    EXPECT_TRUE(waitUntil(kChangeTimeout, [&] {
      return !hasMessageBox(xvfb.display());
    })) << "the box stayed on screen";
    std::remove(errors.c_str());
  }
}
