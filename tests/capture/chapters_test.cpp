// The video's chapters: one per scene in the written window, titled as the README lists them.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/capture/test_support.h"

namespace {

struct Chapter {
  double start;
  double end;
  std::string title;
};

std::vector<Chapter> chaptersOf(const std::string& path) {
  std::vector<Chapter> out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  for (unsigned i = 0; i < format->nb_chapters; ++i) {
    const AVChapter* c = format->chapters[i];
    const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
    out.push_back({c->start * av_q2d(c->time_base), c->end * av_q2d(c->time_base),
                   title ? title->value : ""});
  }
  avformat_close_input(&format);
  return out;
}

}  // namespace

// A window from the middle of the orbiting discs to the first second of the cloud floor: three
// chapters timed from the window's start, the first and last cut to it. Both containers list them.
TEST(CaptureChapters, TheWindowsScenesAreItsChapters) {
  ScratchDir dir;
  for (const char* name : {"window.mp4", "window.mkv"}) {
    SCOPED_TRACE(name);
    std::string path = dir.file(name);
    std::string command = std::string(VELMORA_CAPTURE_EXE) +
                          " --fps 4 --from 45 --to 70 --video " + path + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<Chapter> chapters = chaptersOf(path);
    ASSERT_EQ(chapters.size(), 3u);
    const char* titles[] = {"Orbiting discs", "Trees and tower", "Cloud floor"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(chapters[i].title, titles[i]);
    EXPECT_EQ(chapters[0].start, 0.0);
    EXPECT_EQ(chapters[2].end, 25.0);
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(chapters[i].start, chapters[i - 1].end);
    // The scenes change on the music's beats, a little after 51 s and 69 s.
    EXPECT_NEAR(chapters[1].start, 51.0 - 45.0, 1.0);
    EXPECT_NEAR(chapters[2].start, 69.0 - 45.0, 1.0);
  }
}
