// Whole runs of velmora-capture: bad arguments, repeatability, the window's frames and sound, a
// whole demo at low frame rate, video, an interrupted run, and what reaches the disk when.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "decode_support.h"
#include "test_support.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string errors;  // standard error
  std::string output;  // standard output
};

// How the tool is started: in which folder, with a cap on the size of any file it writes, and
// with VELMORA_KERNELS set.
struct RunSetup {
  std::string workingDir;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  const char* kernels = nullptr;
};

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the tool with args (no shell: paths go through as they are), standard error and output
// captured in files beside dir that are gone again when it returns.
RunResult runTool(const std::vector<std::string>& args, const ScratchDir& dir, const RunSetup& setup = {}) {
  std::string errorFile = dir.path.string() + ".stderr";
  std::string outputFile = dir.path.string() + ".stdout";
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(errorFile.c_str(), "w", stderr) || !std::freopen(outputFile.c_str(), "w", stdout)) _exit(127);
    if (!setup.workingDir.empty() && chdir(setup.workingDir.c_str()) != 0) _exit(127);
    if (setup.kernels != nullptr && setenv("VELMORA_KERNELS", setup.kernels, 1) != 0) _exit(127);
    if (setup.fileSizeLimit != RLIM_INFINITY) {
      // Past the limit a write fails with EFBIG instead of killing the process.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {setup.fileSizeLimit, setup.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VELMORA_CAPTURE_EXE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELMORA_CAPTURE_EXE, argv.data());
    _exit(127);
  }
  RunResult r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.errors = readText(errorFile);
  r.output = readText(outputFile);
  std::remove(errorFile.c_str());
  std::remove(outputFile.c_str());
  return r;
}

std::vector<int16_t> wavSamples(const std::string& path) {
  std::vector<uint8_t> bytes = readBytes(path);
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return samples;
}

std::vector<std::string> frameNames(int64_t first, int64_t end) {
  std::vector<std::string> names;
  char name[32];
  for (int64_t k = first; k < end; ++k) {
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(k));
    names.push_back(name);
  }
  return names;
}

TEST(CaptureTool, HelpListsTheOptions) {
  ScratchDir dir;
  std::string out = dir.file("help.txt");
  std::string command = std::string(VELMORA_CAPTURE_EXE) + " --help > " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  for (const char* option :
       {"--fps", "--from", "--to", "--png", "--wav", "--video", "--scale", "--kernels"}) {
    EXPECT_NE(text.str().find(option), std::string::npos) << option;
  }
}

TEST(CaptureTool, BadArgumentsAndEmptyWindowsFailAndWriteNothing) {
  ScratchDir dir;
  std::string blocker = dir.file("not-a-directory");
  { std::ofstream(blocker) << "x"; }
  std::filesystem::create_directory(dir.file("folder.mp4"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--fps", "sixty", "--wav", dir.file("a.wav")}, 2, "--fps needs a whole number"},
      {{"--from", "3", "--to", "2", "--wav", dir.file("a.wav")}, 2, "--from 3 is after --to 2"},
      {{"--video", dir.file("a.webm")}, 2, "unknown extension"},
      {{"--wav", dir.file("missing/a.wav")}, 1, "cannot write sound to"},
      {{"--png", blocker + "/frames"}, 1, "cannot write frames to"},
      {{"--wav", dir.file("a.wav"), "--video", dir.file("folder.mp4")}, 2,
       "folder.mp4: a directory, not a regular file"},
      {{"--from", "144", "--wav", dir.file("a.wav")}, 2, "past the end of the demo"},
      // 143.999 is inside the demo, but at 60 fps its first frame would be the one at 144.
      {{"--from", "143.999", "--wav", dir.file("a.wav")}, 2,
       "no frame lies between --from 143.999 and the end of the demo (144 s) at 60 fps"},
      // On the irregular clock an empty window shows only once drawn: still an error, not success.
      {{"--irregular-clock", "1", "--from", "10", "--to", "10.001", "--wav", dir.file("a.wav")}, 2,
       "no frame was drawn between --from 10 and --to 10.001 on the irregular clock (seed 1)"},
      // However long the path, the reason survives.
      {{"--wav", dir.file("missing/") + std::string(900, 'x') + ".wav"}, 1, ": No such file or directory"},
  };
  for (const Case& c : cases) {
    RunResult r = runTool(c.args, dir);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    // Nothing rendered, so no summary; nothing left on disk.
    EXPECT_EQ(r.errors.find("rendered"), std::string::npos) << r.errors;
    EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"folder.mp4", "not-a-directory"}))
        << c.args[0];
  }
}

// VELMORA_KERNELS caps the level --kernels may ask for; a value that names no level is ignored,
// with a warning.
TEST(CaptureTool, VelmoraKernelsCapsTheLevel) {
  ScratchDir dir;
  const std::vector<std::string> window = {"--to", "0.05", "--wav", dir.file("a.wav")};
  std::vector<std::string> args = {"--kernels", "sse2"};
  args.insert(args.end(), window.begin(), window.end());
  RunResult capped = runTool(args, dir, {"", RLIM_INFINITY, "scalar"});
  EXPECT_EQ(capped.exitCode, 2) << capped.errors;
  EXPECT_NE(capped.errors.find("--kernels needs scalar, sse2, avx2 or auto, a level this "
                               "machine runs, not \"sse2\""),
            std::string::npos)
      << capped.errors;
  args[1] = "scalar";
  RunResult unknown = runTool(args, dir, {"", RLIM_INFINITY, "fastest"});
  EXPECT_EQ(unknown.exitCode, 0) << unknown.errors;
  EXPECT_EQ(unknown.errors.find("velmora: VELMORA_KERNELS=fastest is not scalar, sse2 or avx2"),
            0u)
      << unknown.errors;
}

// Two runs of one window, and a longer run from the start: the same bytes every time, frames
// named by their index from song time 0, and the sound cut at the window's samples exactly.
TEST(CaptureTool, WindowsAreRepeatableAndCutAtTheirFramesAndSamples) {
  ScratchDir dir;
  for (const char* run : {"a", "b"}) {
    std::string png = dir.file(run);
    RunResult r = runTool({"--from", "1", "--to", "1.25", "--png", png, "--wav", png + ".wav"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.errors.find("wrote 15 frames and their sound (1.000 s to 1.250 s)"), std::string::npos) << r.errors;
  }
  RunResult whole = runTool({"--to", "1.25", "--png", dir.file("whole"), "--wav", dir.file("whole.wav")}, dir);
  ASSERT_EQ(whole.exitCode, 0) << whole.errors;

  // At 60 fps, frames 60..74 are the window [1, 1.25).
  ASSERT_EQ(listDir(dir.path / "a"), frameNames(60, 75));
  ASSERT_EQ(listDir(dir.path / "b"), frameNames(60, 75));
  ASSERT_EQ(listDir(dir.path / "whole"), frameNames(0, 75));
  // Each frame records the clock reading it was drawn at: frame k at k / 60.
  for (int k : {0, 1, 59, 74}) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.6f s", k / 60.0);
    EXPECT_EQ(pngSongTime((dir.path / "whole" / frameNames(k, k + 1)[0]).string()), expected);
  }
  for (const std::string& name : frameNames(60, 75)) {
    std::vector<uint8_t> a = readBytes((dir.path / "a" / name).string());
    EXPECT_GT(a.size(), 100u);
    EXPECT_TRUE(a == readBytes((dir.path / "b" / name).string())) << name;
    // Frames before the window were drawn, not skipped: frame k is the same from either run.
    EXPECT_TRUE(a == readBytes((dir.path / "whole" / name).string())) << name;
  }
  std::vector<int16_t> a = wavSamples(dir.file("a.wav"));
  EXPECT_TRUE(a == wavSamples(dir.file("b.wav")));
  EXPECT_TRUE(readBytes(dir.file("a.wav")) == readBytes(dir.file("b.wav")));
  // 735 stereo samples a frame at 60 fps, to the sample, and the window's part of the song.
  ASSERT_EQ(a.size(), 15u * 735 * 2);
  std::vector<int16_t> w = wavSamples(dir.file("whole.wav"));
  ASSERT_EQ(w.size(), 75u * 735 * 2);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), w.begin() + 60 * 735 * 2));
}

// The whole demo at 5 fps, as CI runs it: it ends by itself, even with a window reaching past its
// end, and the sound lasts all of it.
TEST(CaptureTool, TheWholeDemoAtFiveFps) {
  ScratchDir dir;
  RunResult r = runTool({"--fps", "5", "--to", "1000", "--wav", dir.file("demo.wav")}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.errors.find("rendered 720 frames"), std::string::npos) << r.errors;
  EXPECT_EQ(wavSamples(dir.file("demo.wav")).size(), 144u * 44100 * 2);
}

TEST(CaptureTool, VideoHoldsTheWindowsFramesAndSound) {
  ScratchDir dir;
  std::string path = dir.file("clip.mp4");
  RunResult r = runTool({"--fps", "30", "--from", "2", "--to", "3", "--video", path}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  DecodedFile d = decodeFile(path);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.videoCodec, AV_CODEC_ID_H264);
  EXPECT_EQ(d.audioCodec, AV_CODEC_ID_AAC);
  EXPECT_EQ(d.width, 640);
  EXPECT_EQ(d.height, 480);
  EXPECT_EQ(d.frames.size(), 30u);
  EXPECT_NEAR(static_cast<double>(d.sampleFrames), 44100.0, 1024.0);
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"clip.mp4"});
}

// --picture writes the picture's rows of the screen and nothing else, at any scale: its PNG and
// lossless video frames are rows 80..399 of the full screens, byte for byte, scaled alike.
TEST(CaptureTool, PictureFramesAreThePictureRowsOfTheScreen) {
  ScratchDir dir;
  const std::vector<std::string> window = {"--fps", "30", "--from", "6", "--to", "6.1"};
  for (int scale : {1, 3}) {
    const std::string s = std::to_string(scale);
    for (const char* run : {"screen", "picture"}) {
      std::vector<std::string> args = window;
      args.insert(args.end(), {"--scale", s, "--png", dir.file(run) + s, "--video", dir.file(run) + s + ".mkv"});
      if (std::string(run) == "picture") args.push_back("--picture");
      RunResult r = runTool(args, dir);
      ASSERT_EQ(r.exitCode, 0) << run << " " << s << ": " << r.errors;
    }
    const int width = 640 * scale, top = 80 * scale, height = 320 * scale;
    const size_t rowsBefore = static_cast<size_t>(width) * top;
    const size_t pictureSize = static_cast<size_t>(width) * height;
    auto sameAsPictureRows = [&](const std::vector<uint32_t>& screen, const std::vector<uint32_t>& picture) {
      if (screen.size() != static_cast<size_t>(width) * 480 * scale || picture.size() != pictureSize) return false;
      return std::equal(picture.begin(), picture.end(), screen.begin() + rowsBefore);
    };
    const std::vector<std::string> names = frameNames(180, 183);
    ASSERT_EQ(listDir(dir.path / ("picture" + s)), names);
    for (const std::string& name : names) {
      std::vector<uint32_t> screen = readScreen(dir.file("screen") + s + "/" + name, width, 480 * scale);
      std::vector<uint32_t> picture = readScreen(dir.file("picture") + s + "/" + name, width, height);
      EXPECT_TRUE(sameAsPictureRows(screen, picture)) << s << " " << name;
      // A black frame would equal any rows of the bars.
      EXPECT_TRUE(std::any_of(picture.begin(), picture.end(), [](uint32_t p) { return p != 0; })) << name;
    }
    DecodedFile screen = decodeFile(dir.file("screen") + s + ".mkv");
    DecodedFile picture = decodeFile(dir.file("picture") + s + ".mkv");
    ASSERT_TRUE(screen.ok && picture.ok) << s;
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    ASSERT_EQ(picture.frames.size(), 3u);
    ASSERT_EQ(screen.frames.size(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(sameAsPictureRows(screen.frames[k], picture.frames[k])) << s << " " << k;
    EXPECT_TRUE(screen.samples == picture.samples) << s;
  }
  // The size for uploading, in the format for uploading.
  std::string upload = dir.file("upload.mp4");
  RunResult r = runTool({"--fps", "30", "--from", "6", "--to", "6.1", "--picture", "--scale", "3", "--video", upload}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  DecodedFile d = decodeFile(upload);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.videoCodec, AV_CODEC_ID_H264);
  EXPECT_EQ(d.width, 1920);
  EXPECT_EQ(d.height, 960);
  EXPECT_EQ(d.frames.size(), 3u);
}

// The quality measurement pairs each of the file's frames with the screen drawn for it: told the
// right start it finds the encoder's small loss, told one a few frames off it finds a far larger one.
// A file of the picture alone is measured over the same rows.
TEST(CaptureTool, PsnrMeasurementPairsTheFramesOfTheWindow) {
  ScratchDir dir;
  std::string clip = dir.file("clip.mp4"), picture = dir.file("picture.mp4");
  RunResult r = runTool({"--fps", "30", "--from", "40", "--to", "41", "--video", clip}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  r = runTool({"--fps", "30", "--from", "40", "--to", "41", "--picture", "--video", picture}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  auto measure = [&](const std::string& file, const char* from) {
    std::string out = dir.file("psnr.txt");
    std::string command =
        std::string(CAPTURE_PSNR_EXE) + " " + file + " --from " + from + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // "| all | frames | Y'CbCr | RGB |"
    std::string text = readText(out);
    size_t at = text.find("| all | ");
    EXPECT_NE(at, std::string::npos) << text;
    int frames = 0;
    double yuv = 0.0, rgb = 0.0;
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "| all | %d | %lf | %lf |", &frames, &yuv, &rgb);
    EXPECT_EQ(frames, 30) << text;
    return yuv;
  };
  double aligned = measure(clip, "40");
  double shifted = measure(clip, "40.1");
  EXPECT_GT(aligned, 42.0);
  EXPECT_LT(shifted, aligned - 10.0);
  double pictureAligned = measure(picture, "40");
  EXPECT_GT(pictureAligned, 42.0);
  EXPECT_LT(measure(picture, "40.1"), pictureAligned - 10.0);
}

// Each signal that ends a terminal session or asks a program to stop: the run removes everything
// it started (the frame folder it made included) and exits as a shell reports that signal.
TEST(CaptureTool, InterruptingSignalsRemoveEveryUnfinishedOutput) {
  const struct {
    int signal;
    int exitCode;
  } cases[] = {{SIGHUP, 129}, {SIGINT, 130}, {SIGQUIT, 131}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string frames = dir.file("frames"), wav = dir.file("long.wav"), video = dir.file("long.mkv");
    pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
      execl(VELMORA_CAPTURE_EXE, VELMORA_CAPTURE_EXE, "--png", frames.c_str(), "--wav", wav.c_str(),
            "--video", video.c_str(), "--scale", "2", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait until the run is under way (its temporary files exist), then interrupt it.
    auto started = [&] {
      for (const std::string& name : listDir(dir.path)) {
        if (isTemporaryName(name, "long.mkv")) return true;
      }
      return false;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!started() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, c.signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(c.signal);
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << strsignal(c.signal);
    EXPECT_TRUE(listDir(dir.path).empty()) << strsignal(c.signal);
  }
}

// Outputs that name something a new file must not replace are refused before any work, and left
// as they were: a FIFO, a device node, a link to a FIFO (as /dev/stdout may be), a directory.
TEST(CaptureTool, OutputsThatAreNotRegularFilesAreRefused) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", dir.file("link-to-fifo.mkv").c_str()), 0);
  std::filesystem::create_directory(dir.file("folder.wav"));
  // Making a device node needs privileges; without them the FIFO cases stand for it.
  bool device = mknod(dir.file("null.wav").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  std::vector<Case> cases = {
      {{"--wav", dir.file("fifo")}, "fifo: a FIFO, not a regular file"},
      {{"--video", dir.file("link-to-fifo.mkv")}, "link-to-fifo.mkv: a FIFO, not a regular file"},
      {{"--wav", dir.file("folder.wav")}, "folder.wav: a directory, not a regular file"},
  };
  if (device) cases.push_back({{"--wav", dir.file("null.wav")}, "null.wav: a character device, not a regular file"});
  std::vector<std::string> before = listDir(dir.path);
  for (const Case& c : cases) {
    RunResult r = runTool(c.args, dir);
    EXPECT_EQ(r.exitCode, 2) << c.args[1] << " " << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(listDir(dir.path), before) << c.args[1];
  }
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (device) {
    ASSERT_EQ(lstat(dir.file("null.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

TEST(CaptureTool, TwoOutputsNamingOneFileAreRefused) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  const std::vector<std::vector<std::string>> cases = {
      {"--wav", "same.mkv", "--video", "same.mkv"},
      {"--wav", "sub/../same.mkv", "--video", dir.file("same.mkv")},
      {"--png", "out", "--wav", "./out/"},
  };
  for (const auto& args : cases) {
    RunResult r = runTool(args, dir, {dir.path.string()});
    EXPECT_EQ(r.exitCode, 2) << args[1] << " " << r.errors;
    EXPECT_NE(r.errors.find(" both name "), std::string::npos) << r.errors;
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"sub"}) << args[1];
  }
}

// Links planted where the tool once put its temporary files, or at the final name, never lead it
// to write anywhere else: the victim keeps its bytes and the output is a file of its own.
TEST(CaptureTool, PlantedLinksAreNeverFollowed) {
  struct Case {
    std::vector<std::string> outputs;
    const char* link;    // planted, pointing at the victim
    const char* output;  // a regular file afterwards
  };
  const Case cases[] = {
      {{"--wav", "out.wav"}, "out.wav.part", "out.wav"},
      {{"--video", "out.mkv"}, "out.mkv.part", "out.mkv"},
      {{"--png", "frames"}, "frames/frame-000060.png.part", "frames/frame-000060.png"},
      {{"--wav", "out.wav"}, "out.wav", "out.wav"},
  };
  const mode_t mask = umask(0);
  umask(mask);
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("frames"));
    std::string victim = dir.file("victim");
    { std::ofstream(victim) << "victim"; }
    ASSERT_EQ(symlink(victim.c_str(), dir.file(c.link).c_str()), 0);
    std::vector<std::string> args = {"--from", "1", "--to", "1.05"};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    RunResult r = runTool(args, dir, {dir.path.string()});
    ASSERT_EQ(r.exitCode, 0) << c.link << " " << r.errors;
    EXPECT_EQ(readText(victim), "victim") << c.link;
    struct stat st {};
    ASSERT_EQ(lstat(dir.file(c.output).c_str(), &st), 0) << c.output;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.output;
    EXPECT_GT(st.st_size, 1000) << c.output;
    // The mode a plain create gives, not the private one of an exclusively made temporary file.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << c.output;
  }
}

// A video path is a file path, whatever it looks like: nothing goes to standard output or
// anywhere but the file of that name.
TEST(CaptureTool, VideoPathsThatLookLikeUrlsAreLocalFiles) {
  for (const char* name : {"pipe:1.mkv", "file:c.mkv", "a:b.mp4"}) {
    ScratchDir dir;
    RunResult r = runTool({"--from", "1", "--to", "1.05", "--video", name}, dir, {dir.path.string()});
    ASSERT_EQ(r.exitCode, 0) << name << " " << r.errors;
    EXPECT_TRUE(r.output.empty()) << name;
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{name});
    DecodedFile d = decodeFile("file:" + dir.file(name));
    ASSERT_TRUE(d.ok) << name;
    EXPECT_EQ(d.frames.size(), 3u) << name;
  }
}

// The video fails at its very end (the file may not grow to its full size) after the sound and
// the frames are complete: nothing is published, older files keep their bytes, and the frame
// folder the run made is gone.
TEST(CaptureTool, AFailureAtTheLastOutputKeepsEveryOlderFile) {
  ScratchDir dir;
  const std::vector<std::string> args = {"--fps", "30", "--from", "10", "--to", "11", "--scale", "3",
                                         "--png", "frames", "--wav", "a.wav", "--video", "a.mp4"};
  // A first run in a folder of its own gives the sizes the files reach.
  std::filesystem::create_directory(dir.file("sizes"));
  RunResult sizes = runTool(args, dir, {dir.file("sizes")});
  ASSERT_EQ(sizes.exitCode, 0) << sizes.errors;
  uintmax_t videoSize = std::filesystem::file_size(dir.file("sizes/a.mp4"));
  uintmax_t largest = std::filesystem::file_size(dir.file("sizes/a.wav"));
  for (const std::string& name : listDir(dir.path / "sizes" / "frames")) {
    largest = std::max<uintmax_t>(largest, std::filesystem::file_size(dir.path / "sizes" / "frames" / name));
  }
  ASSERT_GT(videoSize, largest + 1);
  std::filesystem::remove_all(dir.file("sizes"));

  { std::ofstream(dir.file("a.wav")) << "older sound"; }
  { std::ofstream(dir.file("a.mp4")) << "older video"; }
  RunResult r = runTool(args, dir, {dir.path.string(), static_cast<rlim_t>(videoSize - 1)});
  EXPECT_EQ(r.exitCode, 1) << r.errors;
  EXPECT_NE(r.errors.find("cannot write video a.mp4"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("File too large"), std::string::npos) << r.errors;
  EXPECT_EQ(listDir(dir.path), (std::vector<std::string>{"a.mp4", "a.wav"}));
  EXPECT_EQ(readText(dir.file("a.wav")), "older sound");
  EXPECT_EQ(readText(dir.file("a.mp4")), "older video");
}

// Every output reaches the disk before the rename that publishes it, and its folder after: read from
// the system calls of a run under strace (-y names each descriptor's file).
TEST(CaptureTool, EveryOutputIsOnTheDiskBeforeItsRenameAndItsFolderAfter) {
  ScratchDir scratch;
  const std::string dir = std::filesystem::canonical(scratch.path).string();
  const std::string trace = dir + "/trace.txt";
  // A folder this run makes, and one that holds older frames.
  const std::string frames = dir + "/new/frames";
  std::filesystem::create_directory(dir + "/new");
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    // The leak check cannot run under a tracer; the other runs of the tool keep it.
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    execlp("strace", "strace", "-f", "-y", "-qq", "-e",
           "trace=fsync,fdatasync,syncfs,rename,renameat,renameat2", "-o", trace.c_str(), VELMORA_CAPTURE_EXE, "--fps", "30", "--from", "10", "--to", "10.2",
           "--png", frames.c_str(), "--wav", (dir + "/a.wav").c_str(), "--video",
           (dir + "/a.mkv").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "strace or the run failed: " << status;

  // Each line: "PID call(args) = result"; a descriptor comes as N<path>, a name as "name".
  // fields(line, marks) returns the texts between the marks, in order: '<' for paths, '"' for names.
  auto fields = [](const std::string& line, const std::string& marks) {
    std::vector<std::string> out;
    size_t at = line.find('(');
    for (char mark : marks) {
      char close = mark == '<' ? '>' : '"';
      size_t open = line.find(mark, at);
      size_t end = open == std::string::npos ? open : line.find(close, open + 1);
      if (end == std::string::npos) return std::vector<std::string>{};
      out.push_back(line.substr(open + 1, end - open - 1));
      at = end + 1;
    }
    return out;
  };
  // strace pads the process id to five columns.
  auto call = [](const std::string& line) {
    size_t space = line.find(' ');
    size_t start = line.find_first_not_of(' ', space);
    size_t paren = line.find('(');
    if (start == std::string::npos || paren == std::string::npos || paren < start) return std::string();
    return line.substr(start, paren - start);
  };
  std::set<std::string> synced;
  std::map<std::string, int> lastRenameInto;  // folder -> line of its last rename
  std::map<std::string, int> lastSyncOf;      // folder or file -> line of its last flush
  std::ifstream in(trace);
  std::string line;
  int number = 0;
  int renames = 0;
  auto folderOf = [](const std::string& path) { return path.substr(0, path.rfind('/')); };
  while (std::getline(in, line)) {
    ++number;
    if (line.size() < 4 || line.compare(line.size() - 4, 4, " = 0") != 0) continue;
    const std::string name = call(line);
    std::vector<std::string> f;
    std::string from, to;
    if (name == "fsync" || name == "fdatasync") {
      f = fields(line, "<");
      ASSERT_EQ(f.size(), 1u) << line;
      synced.insert(f[0]);
      lastSyncOf[f[0]] = number;
      continue;
    }
    if (name == "renameat" || name == "renameat2") {
      f = fields(line, "<\"<\"");
      ASSERT_EQ(f.size(), 4u) << line;
      from = f[0] + "/" + f[1];
      to = f[2] + "/" + f[3];
    } else if (name == "rename") {
      f = fields(line, "\"\"");
      ASSERT_EQ(f.size(), 2u) << line;
      from = f[0];
      to = f[1];
    } else {
      continue;
    }
    ++renames;
    EXPECT_TRUE(synced.count(from)) << "renamed before it was flushed: " << line;
    lastRenameInto[folderOf(to)] = number;
  }
  // Six frames, the sound and the video.
  EXPECT_EQ(renames, 8);
  EXPECT_EQ(lastRenameInto.size(), 2u);
  for (const auto& [folder, at] : lastRenameInto) {
    EXPECT_GT(lastSyncOf[folder], at) << folder << " not flushed after its renames";
  }
  // The new frame folder's own entry, in the folder that holds it.
  EXPECT_GT(lastSyncOf[dir + "/new"], 0);
}

// A run killed outright leaves its temporary files; the next run of the same outputs removes them and
// says so in one line, keeps the older outputs until it replaces them, and leaves alone what a live
// run is writing beside them and what is not a capture's.
TEST(CaptureTool, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
  ScratchDir dir;
  const std::string frames = dir.file("frames");
  std::filesystem::create_directory(frames);
  { std::ofstream(dir.file("a.wav")) << "older sound"; }
  { std::ofstream(frames + "/frame-000000.png") << "older frame"; }
  pid_t killed = fork();
  if (killed == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    execl(VELMORA_CAPTURE_EXE, VELMORA_CAPTURE_EXE, "--png", frames.c_str(), "--wav",
          dir.file("a.wav").c_str(), "--video", dir.file("a.mkv").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until its first frames are in its folder.
  std::string staging;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : listDir(frames)) {
      if (name.rfind(".velmora-capture-", 0) == 0) staging = name;
    }
    if (!staging.empty() && listDir(std::filesystem::path(frames) / staging).size() >= 10) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(killed, SIGKILL);
  // Dead but not collected yet, as a run whose parent is slow to look stays for a while.
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(killed), &info, WEXITED | WNOWAIT);
  ASSERT_FALSE(staging.empty());
  EXPECT_EQ(staging.find(".velmora-capture-" + std::to_string(killed) + "-"), 0u) << staging;
  std::vector<std::string> left = listDir(dir.path);
  ASSERT_EQ(left.size(), 4u);  // a.mkv's and a.wav's temporaries, a.wav, frames
  EXPECT_TRUE(isTemporaryName(left[0], "a.mkv")) << left[0];
  EXPECT_TRUE(isTemporaryName(left[2], "a.wav")) << left[2];
  EXPECT_EQ(readText(dir.file("a.wav")), "older sound");

  // What a live writer (this test) has beside them, and names that are not a capture's.
  const std::string live = std::to_string(getpid());
  const std::vector<std::string> kept = {"a.wav." + live + ".Live01.part", "b.wav." + std::to_string(killed) + ".Other1.part",
                                         "a.wav.Old001.part"};
  for (const std::string& name : kept) std::ofstream(dir.file(name.c_str())) << "x";
  const std::string liveFolder = frames + "/.velmora-capture-" + live + "-Live01";
  std::filesystem::create_directory(liveFolder);
  { std::ofstream(liveFolder + "/frame-000001.png") << "x"; }

  RunResult r = runTool({"--fps", "30", "--from", "10", "--to", "10.2", "--png", "frames", "--wav", "a.wav",
                         "--video", "a.mkv"},
                        dir, {dir.path.string()});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  // One line, naming all three.
  std::string prefix = "velmora-capture: removed what a run that did not finish left behind: ";
  size_t at = r.errors.find(prefix);
  ASSERT_NE(at, std::string::npos) << r.errors;
  std::string said = r.errors.substr(at, r.errors.find('\n', at) - at);
  for (const std::string& name : {left[0], left[2], "frames/" + staging}) {
    EXPECT_NE(said.find(name), std::string::npos) << name << " in " << said;
  }
  EXPECT_NE(said.find(" frames)"), std::string::npos) << said;
  std::vector<std::string> now = listDir(dir.path);
  std::vector<std::string> expected = {"a.mkv", "a.wav", "frames"};
  expected.insert(expected.end(), kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(now, expected);
  std::vector<std::string> framesNow = listDir(frames);
  EXPECT_EQ(framesNow.front(), ".velmora-capture-" + live + "-Live01");
  EXPECT_EQ(framesNow.size(), 1u + 1u + 6u);  // the live folder, the older frame 0, frames 300 to 305
  EXPECT_EQ(readText(frames + "/frame-000000.png"), "older frame");
  EXPECT_EQ(listDir(liveFolder), (std::vector<std::string>{"frame-000001.png"}));
  waitpid(killed, nullptr, 0);
}

// What an interrupted run cannot remove of its own it names: here a folder someone made inside its
// private frame folder, which keeps that folder from going.
TEST(CaptureTool, AnInterruptedRunNamesWhatItCouldNotRemove) {
  ScratchDir dir;
  const std::string frames = dir.file("frames");
  const std::string errors = dir.file("errors.txt");
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(errors.c_str(), "w", stderr)) _exit(127);
    execl(VELMORA_CAPTURE_EXE, VELMORA_CAPTURE_EXE, "--png", frames.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string staging;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (staging.empty() && std::chrono::steady_clock::now() < deadline) {
    std::error_code missing;
    if (std::filesystem::is_directory(frames, missing)) {
      for (const std::string& name : listDir(frames)) staging = name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(staging.empty());
  std::filesystem::create_directory(std::filesystem::path(frames) / staging / "someone-elses");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
  std::string text = readText(errors);
  EXPECT_NE(text.find("interrupted by Terminated; could not remove " + frames + "/" + staging +
                      " (Directory not empty)"),
            std::string::npos)
      << text;
  EXPECT_EQ(listDir(frames), (std::vector<std::string>{staging}));
}

}  // namespace
