// Decoding for the tests: libavformat demuxes, libavcodec decodes, libswscale converts to RGB.
#include "decode_support.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace {

// Full scale is 32768, so 0.5 becomes 16384 and -1.0 becomes exactly -32768. 1.0 would give 32768,
// one more than int16_t holds, hence the clamp before the cast.
int16_t toSample(float f) {
  float s = std::round(f * 32768.0f);
  return static_cast<int16_t>(s > 32767.0f ? 32767.0f : s < -32768.0f ? -32768.0f : s);
}

// Takes every frame the decoder has ready and stops when it wants more input, has ended or fails.
// The scaler in toRgb is kept from call to call and freed by decodeFile.
void collect(DecodedFile* out, AVCodecContext* codec, AVFrame* frame, SwsContext** toRgb) {
  while (avcodec_receive_frame(codec, frame) == 0) {
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
      // Colour tags are taken from the first decoded picture only; later frames do not change
      // them.
      if (out->frames.empty()) {
        out->pictureColour = {frame->color_primaries, frame->color_trc, frame->colorspace,
                              frame->color_range};
      }
      std::vector<uint32_t> pixels(static_cast<size_t>(frame->width) * frame->height);
      *toRgb = sws_getCachedContext(*toRgb, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), frame->width,
                                    frame->height, AV_PIX_FMT_0RGB32, SWS_POINT, nullptr, nullptr,
                                    nullptr);
      uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
      // Pitches are in bytes, four to a pixel: a 640-wide picture has rows of 2560.
      int pitches[4] = {frame->width * 4, 0, 0, 0};
      sws_scale(*toRgb, frame->data, frame->linesize, 0, frame->height, planes, pitches);
      // The format leaves the top byte undefined, so it is cleared to let pixels compare equal as
      // plain 0x00RRGGBB values.
      for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
      out->frames.push_back(std::move(pixels));
    } else {
      // Counts moments in time, not values: a frame of 1024 adds 1024 here but 2048 interleaved
      // entries to samples.
      out->sampleFrames += frame->nb_samples;
      for (int i = 0; i < frame->nb_samples; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
          int16_t s = 0;
          // S16 keeps both channels interleaved in one plane, FLTP gives each channel its own. Any
          // other format is recorded as zeros.
          if (frame->format == AV_SAMPLE_FMT_S16) {
            s = reinterpret_cast<const int16_t*>(frame->data[0])[2 * i + ch];
          } else if (frame->format == AV_SAMPLE_FMT_FLTP) {
            s = toSample(reinterpret_cast<const float*>(frame->data[ch])[i]);
          }
          out->samples.push_back(s);
        }
      }
    }
  }
}

}  // namespace

DecodedFile decodeFile(const std::string& path) {
  DecodedFile out;
  AVFormatContext* format = nullptr;
  // A failed open frees the context itself, so there is nothing to close here.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  // Before probing, which may fill in what the decoder finds in the stream.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      out.containerColour = {par->color_primaries, par->color_trc, par->color_space, par->color_range};
    }
  }
  avformat_find_stream_info(format, nullptr);
  // Slot 0 is video and slot 1 audio. streamKind maps a stream's index to its slot, with -1 for
  // streams to ignore.
  AVCodecContext* codecs[2] = {};
  int streamKind[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  for (unsigned i = 0; i < format->nb_streams && i < 8; ++i) {
    AVCodecParameters* par = format->streams[i]->codecpar;
    int kind = par->codec_type == AVMEDIA_TYPE_VIDEO ? 0 : par->codec_type == AVMEDIA_TYPE_AUDIO ? 1 : -1;
    // The first stream of each kind wins.
    if (kind < 0 || codecs[kind]) continue;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    codecs[kind] = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codecs[kind], par);
    avcodec_open2(codecs[kind], decoder, nullptr);
    streamKind[i] = kind;
    if (kind == 0) {
      out.videoCodec = par->codec_id;
      out.width = par->width;
      out.height = par->height;
      out.frameRate = format->streams[i]->avg_frame_rate;
    } else {
      out.audioCodec = par->codec_id;
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* toRgb = nullptr;
  while (av_read_frame(format, packet) >= 0) {
    int kind = packet->stream_index < 8 ? streamKind[packet->stream_index] : -1;
    // Emptying the decoder after each packet leaves it room to accept the next.
    if (kind >= 0 && avcodec_send_packet(codecs[kind], packet) == 0) {
      collect(&out, codecs[kind], frame, &toRgb);
    }
    av_packet_unref(packet);
  }
  for (AVCodecContext* codec : codecs) {
    if (!codec) continue;
    // A null packet starts the flush: frames held back for reordering come out only now, and
    // without it the last ones would be missing.
    avcodec_send_packet(codec, nullptr);
    collect(&out, codec, frame, &toRgb);
  }
  // A file with pictures but no sound stream is not ok, though its frames are filled in.
  out.ok = codecs[0] && codecs[1];
  sws_freeContext(toRgb);
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (AVCodecContext*& codec : codecs) avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}

