// capture_psnr FILE [--from S]: plays the demo on the headless back end at the frame rate of FILE (a
// video written by velmora-capture, from song time S on) and prints, scene by scene, how close the
// file's frames are to the screens the demo drew, over the picture rows only: PSNR in Y'CbCr 4:2:0,
// the reference converted exactly as the encoder's input was, and in RGB as a player shows it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/demo.h"
#include "shared/globals.h"
#include "app/timeline.h"
#include "capture/options.h"
#include "capture/upscale.h"
#include "capture/yuv.h"
#include "platform/headless/headless.h"
#include "platform/xp.h"

namespace {

// The picture's rows on the screen, between the black bars.
constexpr int kPictureTop = (kScreenHeight - kPictureHeight) / 2;
// A scene is a run of neighbouring timeline rows, so there can be no more scenes than rows.
constexpr int kMaxScenes = kTimelineRows;

// Raw sums rather than decibels, so frames and then scenes can be added exactly and turned into
// PSNR once at the end.
struct Errors {
  uint64_t frames = 0;
  uint64_t yuv = 0;  // summed squared differences over every Y', Cb and Cr sample
  uint64_t yuvSamples = 0;
  uint64_t rgb = 0;
  uint64_t rgbSamples = 0;
};

// Filled by openFile(), then carried through the present hook to compare(). The null defaults let
// closeFile() run after an open that stopped halfway.
struct Comparison {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  int stream = -1;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  // Set once the decoder has been told that no more packets follow, so the file is not read again.
  bool drained = false;
  SwsContext* toRgb = nullptr;
  int fps = 0;
  int scale = 1;
  int width = 0;  // of the file's frames
  int height = 0;
  int firstRow = 0;  // the screen's rows the file holds: all of them, or the picture's alone
  int rows = kScreenHeight;
  int64_t firstFrame = 0;
  std::vector<uint32_t> upscaled;  // the reference at the file's size
  std::vector<uint8_t> y, u, v;    // the reference in Y'CbCr 4:2:0
  std::vector<uint8_t> rgb;        // the file's frame as a player converts it
  Errors scenes[kMaxScenes];
  // Timeline row to scene index, counted from 0; main() fills it before the demo runs, since
  // compare() looks scenes up through it.
  int sceneOfRow[kTimelineRows] = {};
  int sceneCount = 0;
  // Tells a frame of the wrong shape from the ordinary end of the file: both stop the run, but
  // this one makes main() return 1.
  bool failed = false;
};

// The next frame the file holds, or false when there is none left.
bool nextFrame(Comparison* c) {
  // Asks the decoder first and feeds it one packet only when it wants more, because a packet may
  // yield no frame yet or release several.
  for (;;) {
    int result = avcodec_receive_frame(c->codec, c->decoded);
    if (result == 0) return true;
    if (result != AVERROR(EAGAIN) || c->drained) return false;
    for (;;) {
      if (av_read_frame(c->format, c->packet) < 0) {
        // A null packet starts draining: frames the decoder still holds back for reordering come
        // out in the following receives.
        avcodec_send_packet(c->codec, nullptr);
        c->drained = true;
        break;
      }
      bool ours = c->packet->stream_index == c->stream;
      if (ours) avcodec_send_packet(c->codec, c->packet);
      // av_read_frame hands over a reference with each packet, so packets of other streams, such
      // as sound, must be released too.
      av_packet_unref(c->packet);
      if (ours) break;
    }
  }
}

// The pitches are separate because a decoder's rows may be padded beyond the width. The sum needs
// 64 bits: 66,052 samples at the full difference of 255 already exceed 32.
uint64_t squaredDifferences(const uint8_t* a, int aPitch, const uint8_t* b, int bPitch, int width,
                            int rows) {
  uint64_t sum = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      int d = int(a[static_cast<size_t>(y) * aPitch + x]) - int(b[static_cast<size_t>(y) * bPitch + x]);
      sum += static_cast<uint64_t>(d * d);
    }
  }
  return sum;
}

// Takes the first row whose end lies after the time, which relies on ascending ends. With ends 10
// and 20, time 10.0 belongs to the second row; times past the last end fall to the last row.
int sceneAt(const Comparison& c, double time) {
  for (int row = 0; row < timeline.count; ++row) {
    if (time < timeline.rows[row].end) return c.sceneOfRow[row];
  }
  return c.sceneOfRow[timeline.count - 1];
}

void compare(Comparison* c, const uint32_t* screen, int pitch, double time) {
  AVFrame* f = c->decoded;
  // Checked for every frame, since a stream may change size midway while the buffers were sized
  // once from its header.
  if (f->format != AV_PIX_FMT_YUV420P || f->width != c->width || f->height != c->height) {
    std::fprintf(stderr, "capture_psnr: the file's frames are not %d x %d Y'CbCr 4:2:0\n", c->width,
                 c->height);
    c->failed = true;
    return;
  }
  const int s = c->scale;
  for (int y = 0; y < c->rows; ++y) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(screen);
    // The pitch counts bytes, so the row is found through a byte pointer before it is read as
    // pixels.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(bytes + static_cast<ptrdiff_t>(pitch) * (c->firstRow + y));
    // Each screen row fills s file rows: at scale 2, y = 3 fills rows 6 and 7 of the reference.
    for (int k = 0; k < s; ++k) {
      upscaleRow(row, kScreenWidth, s, &c->upscaled[static_cast<size_t>(y * s + k) * c->width]);
    }
  }
  convertToYuv420(c->upscaled.data(), c->width * 4, c->width, c->height, c->y.data(), c->width,
                  c->u.data(), c->width / 2, c->v.data(), c->width / 2);
  Errors& e = c->scenes[sceneAt(*c, time)];
  // In a file of the whole screen this skips the upper bar; in a picture-only file firstRow equals
  // kPictureTop and top is 0.
  const int top = (kPictureTop - c->firstRow) * s, rows = kPictureHeight * s;
  const int half = c->width / 2;
  e.yuv += squaredDifferences(c->y.data() + static_cast<size_t>(top) * c->width, c->width,
                              f->data[0] + static_cast<ptrdiff_t>(top) * f->linesize[0],
                              f->linesize[0], c->width, rows);
  // Chroma has half the rows and half the columns, so top, rows and width are all halved.
  e.yuv += squaredDifferences(c->u.data() + static_cast<size_t>(top / 2) * half, half,
                              f->data[1] + static_cast<ptrdiff_t>(top / 2) * f->linesize[1],
                              f->linesize[1], half, rows / 2);
  e.yuv += squaredDifferences(c->v.data() + static_cast<size_t>(top / 2) * half, half,
                              f->data[2] + static_cast<ptrdiff_t>(top / 2) * f->linesize[2],
                              f->linesize[2], half, rows / 2);
  // One luma sample a pixel plus two chroma planes of a quarter each: 640 x 320 pixels give
  // 204,800 + 2 * 51,200 = 307,200 samples.
  e.yuvSamples += static_cast<uint64_t>(c->width) * rows * 3 / 2;

  // RGB24 is packed in a single plane of three bytes a pixel; sws_scale still takes arrays of
  // plane pointers and pitches.
  uint8_t* planes[4] = {c->rgb.data(), nullptr, nullptr, nullptr};
  int pitches[4] = {c->width * 3, 0, 0, 0};
  sws_scale(c->toRgb, f->data, f->linesize, 0, c->height, planes, pitches);
  for (int y = top; y < top + rows; ++y) {
    const uint8_t* decoded = &c->rgb[static_cast<size_t>(y) * c->width * 3];
    const uint32_t* reference = &c->upscaled[static_cast<size_t>(y) * c->width];
    for (int x = 0; x < c->width; ++x) {
      // The reference holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, while the
      // decoded bytes come in the order red, green, blue.
      uint32_t p = reference[x];
      int dr = int(decoded[3 * x]) - int((p >> 16) & 255);
      int dg = int(decoded[3 * x + 1]) - int((p >> 8) & 255);
      int db = int(decoded[3 * x + 2]) - int(p & 255);
      e.rgb += static_cast<uint64_t>(dr * dr + dg * dg + db * db);
    }
  }
  e.rgbSamples += static_cast<uint64_t>(c->width) * rows * 3;
  ++e.frames;
}

Comparison comparison;

// Pairs screens with file frames by order, not by timestamp: screens before firstFrame consume
// nothing from the file, so its first frame meets the screen numbered firstFrame. Returning false
// ends the run.
bool onPresent(const HeadlessFrame& frame, void* user) {
  auto* c = static_cast<Comparison*>(user);
  if (frame.index < c->firstFrame) return true;
  if (!nextFrame(c)) return false;
  compare(c, reinterpret_cast<const uint32_t*>(frame.pixels), frame.pitch, frame.time);
  return !c->failed;
}

// Ten times the logarithm of 255 squared over the mean squared error: a mean error of 1 gives
// 48.13 dB. Identical pictures give infinity, and no samples give 0.
double psnr(uint64_t squared, uint64_t samples) {
  if (samples == 0) return 0.0;
  if (squared == 0) return INFINITY;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / static_cast<double>(squared));
}

bool openFile(Comparison* c, const char* path) {
  // A local file, never a URL.
  std::vector<char> url(std::strlen(path) + 6);
  // The prefix's five characters and the closing zero are the 6 added to the size. Without the
  // prefix, a name with a colon could be taken for a protocol.
  std::snprintf(url.data(), url.size(), "file:%s", path);
  if (avformat_open_input(&c->format, url.data(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(c->format, nullptr) < 0) {
    std::fprintf(stderr, "capture_psnr: cannot read %s\n", path);
    return false;
  }
  const AVCodec* decoder = nullptr;
  c->stream = av_find_best_stream(c->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (c->stream < 0 || !decoder) {
    std::fprintf(stderr, "capture_psnr: %s has no video stream this FFmpeg decodes\n", path);
    return false;
  }
  AVStream* st = c->format->streams[c->stream];
  // The headless back end is given a whole rate, so 30000/1001 is refused here, as is an unknown
  // rate of 0/0.
  if (st->avg_frame_rate.den != 1 || st->avg_frame_rate.num < 1) {
    std::fprintf(stderr, "capture_psnr: %s does not run at a whole number of frames a second\n", path);
    return false;
  }
  c->fps = st->avg_frame_rate.num;
  c->width = st->codecpar->width;
  c->height = st->codecpar->height;
  // Rounds down, and the size test below catches the remainder: a file 1.5 screens wide gives
  // scale 1, but its width is not 1 * kScreenWidth.
  c->scale = c->width / kScreenWidth;
  // A file written with --picture holds the picture's rows alone.
  if (c->scale >= 1 && c->height == kPictureHeight * c->scale) {
    c->firstRow = kPictureTop;
    c->rows = kPictureHeight;
  }
  if (c->scale < 1 || c->width != kScreenWidth * c->scale || c->height != c->rows * c->scale) {
    std::fprintf(stderr,
                 "capture_psnr: %s is %d x %d, neither the screen nor the picture at a whole scale\n",
                 path, c->width, c->height);
    return false;
  }
  c->codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(c->codec, st->codecpar);
  c->codec->thread_count = 4;
  if (avcodec_open2(c->codec, decoder, nullptr) < 0) {
    std::fprintf(stderr, "capture_psnr: cannot open the decoder\n");
    return false;
  }
  c->packet = av_packet_alloc();
  c->decoded = av_frame_alloc();
  size_t pixels = static_cast<size_t>(c->width) * c->height;
  c->upscaled.resize(pixels);
  c->y.resize(pixels);
  c->u.resize(pixels / 4);
  c->v.resize(pixels / 4);
  c->rgb.resize(pixels * 3);
  // What a player does: BT.601 limited range to full-range RGB, chroma interpolated.
  c->toRgb = sws_getContext(c->width, c->height, AV_PIX_FMT_YUV420P, c->width, c->height,
                            AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND,
                            nullptr, nullptr, nullptr);
  const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
  // The 0 and 1 after the tables select limited range in and full range out; the last three leave
  // brightness at 0 and contrast and saturation at 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(c->toRgb, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
  return c->toRgb != nullptr;
}

// The FFmpeg calls used here accept null pointers, so this serves both a finished run and a failed
// open.
void closeFile(Comparison* c) {
  sws_freeContext(c->toRgb);
  av_frame_free(&c->decoded);
  av_packet_free(&c->packet);
  avcodec_free_context(&c->codec);
  avformat_close_input(&c->format);
}

}  // namespace

int main(int argc, char** argv) {
  double from = 0.0;
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--from") == 0)) {
    std::fprintf(stderr, "usage: capture_psnr FILE [--from S]\n");
    return 2;
  }
  if (argc == 4) from = std::atof(argv[3]);
  Comparison* c = &comparison;
  if (!openFile(c, argv[1])) {
    closeFile(c);
    return 1;
  }
  // Needs the rate that openFile() read, because the song time is turned into a frame number at
  // that rate.
  c->firstFrame = firstFrameAtOrAfter(from, c->fps);
  for (int row = 0; row < timeline.count; ++row) {
    // A new scene starts where the row's function differs from the one before: functions A, A, B,
    // A give scenes 0, 0, 1, 2, so a returning function counts anew.
    if (row > 0 && timeline.rows[row].function != timeline.rows[row - 1].function) ++c->sceneCount;
    c->sceneOfRow[row] = c->sceneCount;
  }
  // Turns the last scene's index into the number of scenes.
  ++c->sceneCount;

  // The demo must draw at the file's own rate, or the pairing by order in onPresent() would drift.
  headlessSetFrameRate(c->fps);
  headlessSetPresentHook(onPresent, c);
  int result = xp_main(runDemo);
  headlessSetPresentHook(nullptr, nullptr);
  if (result != 0 || c->failed) {
    closeFile(c);
    return 1;
  }

  std::printf("%s, %d x %d at %d fps, picture rows only\n\n", argv[1], c->width, c->height, c->fps);
  std::printf("| scene | frames | Y'CbCr PSNR (dB) | RGB PSNR (dB) |\n| --- | --- | --- | --- |\n");
  Errors all;
  for (int s = 0; s < c->sceneCount; ++s) {
    const Errors& e = c->scenes[s];
    // Scenes before the start time or after the file's end have no frames and get no line.
    if (e.frames == 0) continue;
    std::printf("| %d | %llu | %.2f | %.2f |\n", s + 1, static_cast<unsigned long long>(e.frames),
                psnr(e.yuv, e.yuvSamples), psnr(e.rgb, e.rgbSamples));
    // The total comes from the summed errors, not from averaging the decibels, so longer scenes
    // weigh more.
    all.frames += e.frames;
    all.yuv += e.yuv;
    all.yuvSamples += e.yuvSamples;
    all.rgb += e.rgb;
    all.rgbSamples += e.rgbSamples;
  }
  std::printf("| all | %llu | %.2f | %.2f |\n", static_cast<unsigned long long>(all.frames),
              psnr(all.yuv, all.yuvSamples), psnr(all.rgb, all.rgbSamples));
  closeFile(c);
  // A run that compared nothing, for example with a start time past the demo's end, counts as a
  // failure.
  return all.frames > 0 ? 0 : 1;
}
