// Video encoding over libavformat and libavcodec: one video and one audio stream into one file.
#include "capture/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "capture/upscale.h"
#include "capture/yuv.h"
#include "capture/wav_writer.h"

namespace {

// x264's "veryfast" keeps pace with the renderer at 640 x 480 on a few cores. CRF 13 is the
// highest that keeps every scene's picture at 44 dB PSNR or more in Y'CbCr at scale 1 (the opening
// scene's small dots and stripes are the hardest); docs/capture.md has the measurements. Without
// B-frames the file is about a tenth larger at the same quality and the encoder needs about a
// fifth less time.
constexpr const char* kH264Preset = "veryfast";
constexpr const char* kH264Crf = "13";
constexpr int kH264Threads = 6;
constexpr int64_t kAacBitRate = 256000;

// The first failure's message is kept; it is written before the flag is raised.
void setMessage(VideoEncoder* writer, const char* message) {
  std::lock_guard<std::mutex> guard(writer->lock);
  if (writer->failed.load(std::memory_order_relaxed)) return;
  formatPathMessage(writer->error, sizeof writer->error, "cannot write video", writer->output.path,
                    message);
  writer->failed.store(true, std::memory_order_release);
}

void setError(VideoEncoder* writer, const char* what, int averror) {
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, reason, sizeof reason);
  char message[AV_ERROR_MAX_STRING_SIZE + 64];
  formatMessage(message, sizeof message, "%s: %s", what, reason);
  setMessage(writer, message);
}

// Hands a frame (or null, to flush) to the encoder and writes whatever packets come out. The
// picture and the sound may be encoded on two threads; the muxer is shared and taken in turn.
void encode(VideoEncoder* writer, AVCodecContext* codec, AVStream* stream, AVFrame* frame,
            AVPacket* packet) {
  if (writer->failed.load(std::memory_order_relaxed)) return;
  int result = avcodec_send_frame(codec, frame);
  if (result < 0) {
    setError(writer, "encoding", result);
    return;
  }
  for (;;) {
    result = avcodec_receive_packet(codec, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0) {
      setError(writer, "encoding", result);
      return;
    }
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    {
      std::lock_guard<std::mutex> guard(writer->lock);
      result = av_interleaved_write_frame(writer->format, packet);
    }
    if (result < 0) {
      setError(writer, "writing", result);
      return;
    }
  }
}

bool openVideoStream(VideoEncoder* writer, int fps) {
  bool h264 = writer->kind == VideoKind::Mp4;
  const AVCodec* codec = h264 ? avcodec_find_encoder_by_name("libx264")
                              : avcodec_find_encoder(AV_CODEC_ID_FFV1);
  if (!codec && h264) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) {
    setMessage(writer, h264 ? "this FFmpeg has no H.264 encoder" : "this FFmpeg has no FFV1 encoder");
    return false;
  }
  writer->videoStream = avformat_new_stream(writer->format, nullptr);
  writer->videoCodec = avcodec_alloc_context3(codec);
  if (!writer->videoStream || !writer->videoCodec) {
    setMessage(writer, "out of memory");
    return false;
  }
  AVCodecContext* c = writer->videoCodec;
  c->width = writer->width * writer->scale;
  c->height = writer->height * writer->scale;
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  // The screen's pixels are sRGB, shown as they are: BT.709 primaries and the sRGB transfer curve,
  // which no conversion here changes.
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_IEC61966_2_1;
  if (h264) {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // Standard-definition matrix, limited range: what convertToYuv420 produces.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    c->gop_size = 2 * fps;
    c->max_b_frames = 0;
    av_opt_set(c->priv_data, "preset", kH264Preset, 0);
    av_opt_set(c->priv_data, "crf", kH264Crf, 0);
    // A fixed count on every machine: x264's output depends on how many frame threads coded it,
    // so this keeps a capture the same bytes wherever it is made. x264's own choice (one and a
    // half threads a core) would also starve the renderer on a busy machine.
    c->thread_count = kH264Threads;
  } else {
    // 0x00RRGGBB words are the bytes B, G, R, 0: FFV1 takes them as they are, full-range RGB.
    c->pix_fmt = AV_PIX_FMT_0RGB32;
    c->colorspace = AVCOL_SPC_RGB;
    c->color_range = AVCOL_RANGE_JPEG;
    c->level = 3;
    // Slices are coded in parallel; FFV1 has no other threading.
    c->thread_count = 8;
    c->thread_type = FF_THREAD_SLICE;
    av_opt_set_int(c->priv_data, "slices", 16, 0);
    av_opt_set_int(c->priv_data, "slicecrc", 1, 0);
  }
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (writer->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int result = avcodec_open2(c, codec, nullptr);
  if (result < 0) {
    setError(writer, "opening the video encoder", result);
    return false;
  }
  result = avcodec_parameters_from_context(writer->videoStream->codecpar, c);
  if (result < 0) {
    setError(writer, "video stream parameters", result);
    return false;
  }
  writer->videoStream->time_base = c->time_base;
  writer->videoStream->avg_frame_rate = c->framerate;

  if (h264) scaledYuv420Init(&writer->converter, writer->width, writer->scale);
  return true;
}

bool openAudioStream(VideoEncoder* writer) {
  bool aac = writer->kind == VideoKind::Mp4;
  const AVCodec* codec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_FLAC);
  if (!codec) {
    setMessage(writer, aac ? "this FFmpeg has no AAC encoder" : "this FFmpeg has no FLAC encoder");
    return false;
  }
  writer->audioStream = avformat_new_stream(writer->format, nullptr);
  writer->audioCodec = avcodec_alloc_context3(codec);
  if (!writer->audioStream || !writer->audioCodec) {
    setMessage(writer, "out of memory");
    return false;
  }
  AVCodecContext* c = writer->audioCodec;
  c->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  c->sample_rate = kMixRate;
  c->time_base = AVRational{1, kMixRate};
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&c->ch_layout, &stereo);
  if (aac) {
    c->bit_rate = kAacBitRate;
    av_opt_set(c->priv_data, "aac_coder", "fast", 0);
  }
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (writer->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int result = avcodec_open2(c, codec, nullptr);
  if (result < 0) {
    setError(writer, "opening the audio encoder", result);
    return false;
  }
  result = avcodec_parameters_from_context(writer->audioStream->codecpar, c);
  if (result < 0) {
    setError(writer, "audio stream parameters", result);
    return false;
  }
  writer->audioStream->time_base = c->time_base;
  writer->sound = av_frame_alloc();
  if (!writer->sound) {
    setMessage(writer, "out of memory");
    return false;
  }
  writer->sound->format = c->sample_fmt;
  writer->sound->sample_rate = c->sample_rate;
  av_channel_layout_copy(&writer->sound->ch_layout, &c->ch_layout);
  writer->sound->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
  if ((result = av_frame_get_buffer(writer->sound, 0)) < 0) {
    setError(writer, "sound buffer", result);
    return false;
  }
  return true;
}

void sendSound(VideoEncoder* writer) {
  AVFrame* frame = writer->sound;
  frame->pts = writer->samplesWritten;
  writer->samplesWritten += frame->nb_samples;
  encode(writer, writer->audioCodec, writer->audioStream, frame, writer->audioPacket);
  writer->soundFill = 0;
}

// The muxer's I/O over our own descriptor, so that no name is ever opened by FFmpeg: a path that
// looks like a URL ("pipe:1.mkv") is a file like any other.
constexpr int kIoBufferBytes = 1 << 16;

int writeStream(void* opaque, uint8_t* bytes, int size) {
  auto* stream = static_cast<FileStream*>(opaque);
  for (int done = 0; done < size;) {
    ssize_t n = pwrite(stream->fd, bytes + done, static_cast<size_t>(size - done), stream->position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
    done += static_cast<int>(n);
    stream->position += n;
  }
  return size;
}

int readStream(void* opaque, uint8_t* bytes, int size) {
  auto* stream = static_cast<FileStream*>(opaque);
  for (;;) {
    ssize_t n = pread(stream->fd, bytes, static_cast<size_t>(size), stream->position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    stream->position += n;
    return static_cast<int>(n);
  }
}

int64_t seekStream(void* opaque, int64_t offset, int whence) {
  auto* stream = static_cast<FileStream*>(opaque);
  struct stat st {};
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE || whence == SEEK_END) {
    if (fstat(stream->fd, &st) != 0) return AVERROR(errno);
    if (whence == AVSEEK_SIZE) return st.st_size;
  }
  int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? stream->position + offset
                                            : whence == SEEK_END ? st.st_size + offset : -1;
  if (to < 0) return AVERROR(EINVAL);
  stream->position = to;
  return to;
}

AVIOContext* openIo(FileStream* stream, bool write) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, write ? 1 : 0, stream,
                                       write ? nullptr : readStream, write ? writeStream : nullptr,
                                       seekStream);
  if (!io) av_free(buffer);
  return io;
}

void closeIo(AVIOContext** io) {
  if (!*io) return;
  av_freep(&(*io)->buffer);
  avio_context_free(io);
}

// The MP4 muxer reads its own file back to move the index to the front; nothing else is opened.
int openForMuxer(AVFormatContext* format, AVIOContext** io, const char*, int flags, AVDictionary**) {
  auto* writer = static_cast<VideoEncoder*>(format->opaque);
  if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
  auto* stream = new FileStream{writer->stream.fd, 0};
  *io = openIo(stream, false);
  if (!*io) {
    delete stream;
    return AVERROR(ENOMEM);
  }
  return 0;
}

int closeForMuxer(AVFormatContext*, AVIOContext* io) {
  delete static_cast<FileStream*>(io->opaque);
  closeIo(&io);
  return 0;
}

void freeAll(VideoEncoder* writer) {
  if (writer->format) {
    closeIo(&writer->format->pb);
    avformat_free_context(writer->format);
    writer->format = nullptr;
  }
  avcodec_free_context(&writer->videoCodec);
  avcodec_free_context(&writer->audioCodec);
  av_frame_free(&writer->sound);
  av_packet_free(&writer->videoPacket);
  av_packet_free(&writer->audioPacket);
}

// The muxer owns them from here: avformat_free_context frees each chapter and its title.
void addChapters(VideoEncoder* writer, const VideoChapter* chapters, int count) {
  AVFormatContext* format = writer->format;
  format->chapters = static_cast<AVChapter**>(av_calloc(static_cast<size_t>(count), sizeof(AVChapter*)));
  if (!format->chapters) {
    setMessage(writer, "out of memory");
    return;
  }
  for (int i = 0; i < count; ++i) {
    AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!chapter) {
      setMessage(writer, "out of memory");
      return;
    }
    format->chapters[format->nb_chapters++] = chapter;
    chapter->id = i + 1;
    chapter->time_base = AVRational{1, 1000};
    chapter->start = chapters[i].startMs;
    chapter->end = chapters[i].endMs;
    if (av_dict_set(&chapter->metadata, "title", chapters[i].title, 0) < 0) {
      setMessage(writer, "out of memory");
      return;
    }
  }
}

}  // namespace

bool encoderOpen(VideoEncoder* writer, const char* path, VideoKind kind, int fps, int width, int height,
               int scale, char* error, int errorSize, const VideoChapter* chapters,
               int chapterCount) {
  writer->kind = kind;
  writer->width = width;
  writer->height = height;
  writer->scale = scale;
  writer->changingEnd = height;
  if (kind == VideoKind::None) {
    formatPathMessage(error, static_cast<size_t>(errorSize), "--video", path,
                      "unknown extension (use .mp4 or .mkv)");
    return false;
  }
  if (int e = outputCreate(&writer->output, path)) {
    describeFileError(error, errorSize, "video", path, e);
    return false;
  }
  writer->stream.fd = writer->output.fd;
  av_log_set_level(AV_LOG_ERROR);
  // The container is named, not guessed: the temporary name ends in ".part".
  int result = avformat_alloc_output_context2(&writer->format, nullptr,
                                              kind == VideoKind::Mp4 ? "mp4" : "matroska",
                                              writer->output.temporary);
  writer->videoPacket = av_packet_alloc();
  writer->audioPacket = av_packet_alloc();
  if (result < 0 || !writer->format || !writer->videoPacket || !writer->audioPacket) {
    setMessage(writer, "no muxer for the container");
  } else {
    // No random identifiers or version strings: two captures of the same frames are the same bytes.
    writer->format->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
    writer->format->opaque = writer;
    writer->format->io_open = openForMuxer;
    writer->format->io_close2 = closeForMuxer;
  }
  if (!writer->failed && chapterCount > 0) addChapters(writer, chapters, chapterCount);
  if (!writer->failed && openVideoStream(writer, fps) && openAudioStream(writer)) {
    writer->format->pb = openIo(&writer->stream, true);
    if (!writer->format->pb) {
      setMessage(writer, "out of memory");
    } else {
      AVDictionary* options = nullptr;
      // The index goes to the front, so that players can start before the whole file has arrived.
      if (kind == VideoKind::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
      result = avformat_write_header(writer->format, &options);
      av_dict_free(&options);
      if (result < 0) setError(writer, "header", result);
    }
  }
  if (writer->failed) {
    formatMessage(error, static_cast<size_t>(errorSize), "%s", writer->error);
    encoderAbort(writer);
    return false;
  }
  return true;
}

void encoderSetChangingRows(VideoEncoder* writer, int first, int end) {
  if (first < 0 || end > writer->height || first > end || first * writer->scale % 2 != 0 ||
      end * writer->scale % 2 != 0) {
    return;
  }
  writer->changingFirst = first;
  writer->changingEnd = end;
}

AVFrame* encoderNewPicture(VideoEncoder* writer) {
  AVFrame* picture = av_frame_alloc();
  if (!picture) return nullptr;
  picture->format = writer->videoCodec->pix_fmt;
  picture->width = writer->videoCodec->width;
  picture->height = writer->videoCodec->height;
  if (av_frame_get_buffer(picture, 0) < 0) av_frame_free(&picture);
  return picture;
}

bool encoderConvertScreen(VideoEncoder* writer, const uint32_t* pixels, int pitch, AVFrame* picture,
                          bool whole) {
  // A picture the encoder still holds is copied first, its kept rows with it.
  int result = av_frame_make_writable(picture);
  if (result < 0) {
    setError(writer, "picture buffer", result);
    return false;
  }
  int first = whole ? 0 : writer->changingFirst, end = whole ? writer->height : writer->changingEnd;
  if (writer->kind == VideoKind::Mp4) {
    AVFrame* p = picture;
    convertScaledToYuv420(&writer->converter, pixels, pitch, first, end, p->data[0], p->linesize[0],
                          p->data[1], p->linesize[1], p->data[2], p->linesize[2]);
    return true;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (int y = first; y < end; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<ptrdiff_t>(pitch) * y);
    for (int s = 0; s < writer->scale; ++s) {
      uint8_t* out = picture->data[0] +
                     static_cast<ptrdiff_t>(picture->linesize[0]) * (y * writer->scale + s);
      upscaleRow(row, writer->width, writer->scale, reinterpret_cast<uint32_t*>(out));
    }
  }
  return true;
}

void encoderWritePicture(VideoEncoder* writer, AVFrame* picture) {
  if (writer->failed) return;
  picture->pts = writer->framesWritten++;
  encode(writer, writer->videoCodec, writer->videoStream, picture, writer->videoPacket);
}

void encoderWriteAudio(VideoEncoder* writer, const int16_t* interleaved, int frames) {
  AVFrame* sound = writer->sound;
  while (frames > 0 && !writer->failed) {
    if (writer->soundFill == 0 && av_frame_make_writable(sound) < 0) {
      setMessage(writer, "sound buffer");
      return;
    }
    int n = sound->nb_samples - writer->soundFill;
    if (n > frames) n = frames;
    if (sound->format == AV_SAMPLE_FMT_FLTP) {
      float* left = reinterpret_cast<float*>(sound->data[0]) + writer->soundFill;
      float* right = reinterpret_cast<float*>(sound->data[1]) + writer->soundFill;
      for (int i = 0; i < n; ++i) {
        left[i] = interleaved[2 * i] * (1.0f / 32768.0f);
        right[i] = interleaved[2 * i + 1] * (1.0f / 32768.0f);
      }
    } else {
      std::memcpy(reinterpret_cast<int16_t*>(sound->data[0]) + 2 * writer->soundFill, interleaved,
                  static_cast<size_t>(n) * 2 * sizeof(int16_t));
    }
    writer->soundFill += n;
    interleaved += 2 * n;
    frames -= n;
    if (writer->soundFill == sound->nb_samples) sendSound(writer);
  }
}

bool encoderFinish(VideoEncoder* writer, char* error, int errorSize) {
  if (!writer->failed && writer->soundFill > 0) {
    AVFrame* sound = writer->sound;
    int full = sound->nb_samples;
    if (writer->audioCodec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) {
      sound->nb_samples = writer->soundFill;
    } else {
      // The encoder wants whole frames: the tail is padded with silence.
      bool planar = sound->format == AV_SAMPLE_FMT_FLTP;
      size_t perSample = static_cast<size_t>(
          av_get_bytes_per_sample(static_cast<AVSampleFormat>(sound->format)) * (planar ? 1 : 2));
      for (int plane = 0; plane < (planar ? 2 : 1); ++plane) {
        std::memset(sound->data[plane] + writer->soundFill * perSample, 0,
                    (full - writer->soundFill) * perSample);
      }
    }
    sendSound(writer);
    sound->nb_samples = full;
  }
  encode(writer, writer->videoCodec, writer->videoStream, nullptr, writer->videoPacket);
  encode(writer, writer->audioCodec, writer->audioStream, nullptr, writer->audioPacket);
  if (!writer->failed) {
    int result = av_write_trailer(writer->format);
    if (result < 0) setError(writer, "trailer", result);
  }
  if (!writer->failed) {
    avio_flush(writer->format->pb);
    if (writer->format->pb->error < 0) setError(writer, "writing", writer->format->pb->error);
  }
  freeAll(writer);
  if (int e = outputClose(&writer->output)) {
    if (!writer->failed) setError(writer, "closing", AVERROR(e));
  }
  if (writer->failed) {
    formatMessage(error, static_cast<size_t>(errorSize), "%s", writer->error);
    encoderAbort(writer);
    return false;
  }
  return true;
}

bool encoderPublish(VideoEncoder* writer, char* error, int errorSize) {
  return outputPublishOrDiscard(&writer->output, "video", error, errorSize);
}

void encoderAbort(VideoEncoder* writer) {
  freeAll(writer);
  outputDiscard(&writer->output);
}
