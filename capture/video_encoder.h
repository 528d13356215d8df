// Encodes picture and soundtrack into one file through FFmpeg's libraries: H.264 + AAC in .mp4,
// or FFV1 + FLAC in .mkv (lossless both ways). VideoWriter drives it from two threads, one for
// the picture and one for the sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "capture/options.h"
#include "capture/output_file.h"
#include "capture/yuv.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

// Where the muxer's reads and writes go: a descriptor and a position of its own, so that the
// write stream and the read-back for moving the MP4 index share one file.
struct FileStream {
  int fd = -1;
  int64_t position = 0;
};

// A span of the file's own time, in milliseconds from its start, that players list by title.
struct VideoChapter {
  int64_t startMs;
  int64_t endMs;
  const char* title;
};

struct VideoEncoder {
  VideoKind kind = VideoKind::None;
  OutputFile output;
  FileStream stream;  // the muxer's write stream over output
  int width = 0;   // of the screen; the file's frames are width * scale by height * scale
  int height = 0;
  int scale = 1;
  // Rows outside [changingFirst, changingEnd) of the screen are those of the first frame: the
  // H.264 picture keeps them as the first frame converted them.
  int changingFirst = 0;
  int changingEnd = 0;
  ScaledYuv420 converter;
  AVFormatContext* format = nullptr;
  AVCodecContext* videoCodec = nullptr;
  AVCodecContext* audioCodec = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* sound = nullptr;     // one audio encoder frame, filled a chunk at a time
  int soundFill = 0;            // samples already in sound
  AVPacket* videoPacket = nullptr;  // the picture and the sound may be encoded on two threads
  AVPacket* audioPacket = nullptr;
  int64_t framesWritten = 0;
  int64_t samplesWritten = 0;   // sample frames handed to the audio encoder
  std::mutex lock;                  // taken for the muxer and for the first failure's message
  std::atomic<bool> failed{false};  // raised after error is written
  char error[512] = {};
};

// Picks the codecs for kind, creates the temporary file and writes the container header, so that
// a missing encoder or an unwritable path fails before any frame is rendered. writer is newly
// constructed. path is a file path, never a URL: FFmpeg opens nothing itself.
// chapters (count of them, in order) go into the header as the container's chapter list.
bool encoderOpen(VideoEncoder* writer, const char* path, VideoKind kind, int fps, int width,
                 int height, int scale, char* error, int errorSize,
                 const VideoChapter* chapters = nullptr, int chapterCount = 0);

// Declares that only rows [first, end) of the screens after the first one can differ from it;
// before the first frame. Ignored unless first * scale and end * scale are even.
void encoderSetChangingRows(VideoEncoder* writer, int first, int end);

// A picture in the video encoder's pixel format at the file's size; null when out of memory.
AVFrame* encoderNewPicture(VideoEncoder* writer);

// Puts one width x height 0x00RRGGBB screen (pitch in bytes) into picture: converted to Y'CbCr for
// H.264, widened for FFV1. Unless whole, only the changing rows are put; the others stay as the
// picture's last screen left them. Not on two threads at once. False (and writer->failed) when the
// picture cannot be written.
bool encoderConvertScreen(VideoEncoder* writer, const uint32_t* pixels, int pitch, AVFrame* picture,
                          bool whole);

// Encodes a picture from encoderConvertScreen (or any picture in the video encoder's pixel format
// at the file's size). Failures are remembered in writer->failed and writer->error and end nothing
// by themselves.
void encoderWritePicture(VideoEncoder* writer, AVFrame* picture);

// Encodes frames interleaved left/right 16-bit sample pairs at 44.1 kHz. May run on another thread
// than encoderWritePicture, never on two at once.
void encoderWriteAudio(VideoEncoder* writer, const int16_t* interleaved, int frames);

// With no other call running: flushes both encoders, writes the trailer and closes the file, still
// under its temporary name. On failure the temporary file is gone.
bool encoderFinish(VideoEncoder* writer, char* error, int errorSize);

// Renames the finished file onto its final name.
bool encoderPublish(VideoEncoder* writer, char* error, int errorSize);

// Frees everything and removes the temporary file, if any; also after encoderFinish.
void encoderAbort(VideoEncoder* writer);
