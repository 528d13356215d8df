// The capture tool's work around the H.264 encoder, in process CPU time: the same screens written
// through the video writer (queue, conversion, encoding) or, converted beforehand, handed to the
// same encoder alone. Run the two modes in turn and compare the medians.
//
//   capture_overhead capture|alone FOLDER [--scale N] [--repeat R] [--all-rows] [--out FILE]
//
// FOLDER holds the capture tool's PNG frames (velmora-capture --png FOLDER), read before the clock
// starts; --repeat writes them R times over. --all-rows converts every row of every screen, as if
// the letterbox bars could change. Both modes give the same file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/video_encoder.h"
#include "capture/video_writer.h"
#include "capture/yuv.h"
#include "shared/globals.h"

namespace {

constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kScreenHeight;
// The letterbox bars never change; only the picture's rows between them do.
constexpr int kPictureTop = (kScreenHeight - kPictureHeight) / 2;
constexpr int kPictureEnd = kPictureTop + kPictureHeight;
constexpr int kFps = 60;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool readScreen(const std::string& path, std::vector<uint32_t>* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  if (image.width != kWidth || image.height != kHeight) {
    png_image_free(&image);
    return false;
  }
  pixels->resize(size_t(kWidth) * kHeight);
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return false;
  for (uint32_t& p : *pixels) p &= 0xFFFFFF;
  return true;
}

int fail(const char* what, const char* detail) {
  std::fprintf(stderr, "capture_overhead: %s%s%s\n", what, detail[0] ? ": " : "", detail);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: capture_overhead capture|alone FOLDER [--scale N] [--repeat R] "
                         "[--all-rows] [--out FILE]\n");
    return 2;
  }
  const bool alone = std::strcmp(argv[1], "alone") == 0;
  if (!alone && std::strcmp(argv[1], "capture") != 0) return fail("unknown mode", argv[1]);
  int scale = 1, repeat = 1;
  bool allRows = false;
  std::string out = "capture_overhead.mp4";
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (a == "--all-rows") {
      allRows = true;
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      return fail("unknown option", argv[i]);
    }
  }
  if (scale < 1 || scale > 8 || repeat < 1) return fail("bad --scale or --repeat", "");

  std::vector<std::string> names;
  std::error_code listed;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2], listed)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().string());
  }
  if (listed || names.empty()) return fail("no PNG frames in", argv[2]);
  std::sort(names.begin(), names.end());
  std::vector<std::vector<uint32_t>> screens(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!readScreen(names[i], &screens[i])) {
      return fail("cannot read a 640 x 480 PNG", names[i].c_str());
    }
  }

  // The encoder alone gets every picture converted beforehand, in frames of its own pixel format.
  std::vector<AVFrame*> pictures;
  if (alone) {
    ScaledYuv420 converter;
    scaledYuv420Init(&converter, kWidth, scale);
    for (const std::vector<uint32_t>& screen : screens) {
      AVFrame* f = av_frame_alloc();
      if (!f) return fail("out of memory", "");
      f->format = AV_PIX_FMT_YUV420P;
      f->width = kWidth * scale;
      f->height = kHeight * scale;
      if (av_frame_get_buffer(f, 0) < 0) return fail("out of memory", "");
      convertScaledToYuv420(&converter, screen.data(), kWidth * 4, 0, kHeight, f->data[0],
                            f->linesize[0], f->data[1], f->linesize[1], f->data[2], f->linesize[2]);
      pictures.push_back(f);
    }
  }

  char error[512] = {};
  const int64_t frames = int64_t(screens.size()) * repeat;
  double cpu0 = cpuSeconds();
  auto wall0 = std::chrono::steady_clock::now();
  bool ok;
  if (alone) {
    auto* encoder = new VideoEncoder;
    ok = encoderOpen(encoder, out.c_str(), VideoKind::Mp4, kFps, kWidth, kHeight, scale, error,
                     sizeof error);
    for (int64_t k = 0; ok && k < frames; ++k) {
      encoderWritePicture(encoder, pictures[size_t(k % int64_t(pictures.size()))]);
    }
    // A failed open or finish cleans up after itself.
    ok = ok && encoderFinish(encoder, error, sizeof error) &&
         encoderPublish(encoder, error, sizeof error);
    delete encoder;
  } else {
    VideoWriter writer;
    ok = videoOpen(&writer, out.c_str(), VideoKind::Mp4, kFps, kWidth, kHeight, scale, error,
                   sizeof error);
    if (ok) {
      if (!allRows) videoSetChangingRows(&writer, kPictureTop, kPictureEnd);
      for (int64_t k = 0; k < frames; ++k) {
        videoWriteFrame(&writer, screens[size_t(k % int64_t(screens.size()))].data(), kWidth * 4);
      }
      ok = videoFinish(&writer, error, sizeof error);
      if (ok) {
        ok = videoPublish(&writer, error, sizeof error);
      } else {
        videoAbort(&writer);
      }
    }
  }
  double cpu = cpuSeconds() - cpu0;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  for (AVFrame*& f : pictures) av_frame_free(&f);
  if (!ok) return fail("writing failed", error);
  std::printf("%s scale %d: %lld frames, cpu %.3f s (%.3f ms a frame), wall %.3f s\n", argv[1],
              scale, static_cast<long long>(frames), cpu, cpu * 1e3 / double(frames), wall);
  return 0;
}
