// Decodes a video file written by the capture tool back into frames and samples, for the tests.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <string>
#include <vector>

struct DecodedFile {
  bool ok = false;
  AVCodecID videoCodec = AV_CODEC_ID_NONE;
  AVCodecID audioCodec = AV_CODEC_ID_NONE;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  std::vector<std::vector<uint32_t>> frames;  // as 0x00RRGGBB
  std::vector<int16_t> samples;               // interleaved stereo
  int64_t sampleFrames = 0;
};

// Every frame converted to 0x00RRGGBB and every sample to 16 bits; ok when both streams were found.
DecodedFile decodeFile(const std::string& path);
