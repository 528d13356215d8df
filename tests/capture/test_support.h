// Shared helpers of the capture tests: scratch directories and synthetic screens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed by the destructor.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  std::string file(const char* name) const { return (path / name).string(); }
};

// A 640 x 480 0x00RRGGBB screen whose every pixel depends on x, y and the frame number, so that a
// swapped, shifted or repeated row or frame shows.
std::vector<uint32_t> syntheticScreen(int frame, int width = 640, int height = 480);

std::vector<uint8_t> readBytes(const std::string& path);

// A PNG the capture tool wrote, as 0x00RRGGBB words; empty when it cannot be read or is not
// width x height.
std::vector<uint32_t> readScreen(const std::string& path, int width, int height);

// The "Song time" text of a PNG file, empty when it has none or cannot be read.
std::string pngSongTime(const std::string& path);

// Whether name is a temporary name of an output called final: "final.PID.XXXXXX.part", the
// writer's process id and six letters or digits in the middle.
bool isTemporaryName(const std::string& name, const std::string& final);

// Names in dir, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);
