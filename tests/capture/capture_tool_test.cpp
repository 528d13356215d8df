// Whole runs of velmora-capture: bad arguments, repeatability, the window's frames and sound, a
// whole demo at low frame rate, video, and an interrupted run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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
};

// Runs the tool with args (no shell: paths go through as they are), standard error captured.
RunResult runTool(const std::vector<std::string>& args, const ScratchDir& dir) {
  std::string errorFile = dir.file("stderr.txt");
  pid_t pid = fork();
  if (pid == 0) {
    FILE* err = std::freopen(errorFile.c_str(), "w", stderr);
    if (!err) _exit(127);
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
  std::ifstream in(errorFile);
  std::stringstream text;
  text << in.rdbuf();
  r.errors = text.str();
  std::remove(errorFile.c_str());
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

TEST(CaptureTool, BadArgumentsFailBeforeAnyWorkAndWriteNothing) {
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
      {{"--wav", dir.file("a.wav"), "--video", dir.file("folder.mp4")}, 1, "Is a directory"},
      {{"--from", "144", "--wav", dir.file("a.wav")}, 2, "past the end of the demo"},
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

TEST(CaptureTool, AnInterruptedRunLeavesNoFinishedLookingFile) {
  ScratchDir dir;
  std::string path = dir.file("long.mkv");
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    execl(VELMORA_CAPTURE_EXE, VELMORA_CAPTURE_EXE, "--video", path.c_str(), "--scale", "2",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the run is under way (its temporary file exists), then interrupt it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(path + ".part") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(listDir(dir.path).empty());
}

}  // namespace
