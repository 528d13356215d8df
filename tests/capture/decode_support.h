// Decodes a video file written by the capture tool back into frames and samples, for the tests.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <string>
#include <vector>

// The colour description of a video stream: what its pixels mean.
struct ColourTags {
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  bool operator==(const ColourTags& o) const {
    return primaries == o.primaries && transfer == o.transfer && matrix == o.matrix && range == o.range;
  }
};

struct DecodedFile {
  bool ok = false;
  AVCodecID videoCodec = AV_CODEC_ID_NONE;
  AVCodecID audioCodec = AV_CODEC_ID_NONE;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  ColourTags containerColour;  // as the container states it
  ColourTags pictureColour;    // as the decoder reports it on the first frame (for H.264, its VUI)
  std::vector<std::vector<uint32_t>> frames;  // as 0x00RRGGBB
  std::vector<int16_t> samples;               // interleaved stereo
  int64_t sampleFrames = 0;
};

// Every frame converted to 0x00RRGGBB and every sample to 16 bits; ok when both streams were found.
DecodedFile decodeFile(const std::string& path);
