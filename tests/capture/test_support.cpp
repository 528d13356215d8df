// Scratch directories and synthetic screens for the capture tests.
#include "test_support.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// mkdtemp writes the chosen name over the six X's, so it gets a writable, terminated copy of the
// pattern. If it fails, path stays empty.
ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-capture-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) path = buffer.data();
}

ScratchDir::~ScratchDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

// Each channel wraps at 256 and moves by its own step per frame. Pixel (1, 2) of frame 1 has r = 3
// + 17 = 20, g = 10 + 1 = 11 and b = 3 + 29 = 32, which gives 0x140B20.
std::vector<uint32_t> syntheticScreen(int frame, int width, int height) {
  std::vector<uint32_t> screen(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t r = static_cast<uint32_t>(x * 3 + frame * 17) & 255;
      uint32_t g = static_cast<uint32_t>(y * 5 + frame) & 255;
      uint32_t b = static_cast<uint32_t>((x ^ y) + frame * 29) & 255;
      screen[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | b;
    }
  }
  return screen;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> readScreen(const std::string& path, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Bytes in the order B, G, R, A read as 0xAARRGGBB words on a little-endian machine; the mask
  // below then clears the alpha.
  image.format = PNG_FORMAT_BGRA;
  if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) {
    // Needed on this early return because png_image_finish_read, which otherwise releases the
    // image, is not reached.
    png_image_free(&image);
    return {};
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

std::vector<std::string> listDir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isTemporaryName(const std::string& name, const std::string& final) {
  // final, '.', the writer's process id, '.', six letters or digits, ".part".
  const std::string suffix = ".part";
  // The 9 is the least that stands between final and the suffix: two dots, one digit and six
  // characters. For final "a.png", "a.png.12.Ab3xY9.part" passes with 20 characters where 19 are
  // the minimum.
  if (name.size() < final.size() + 9 + suffix.size() || name.compare(0, final.size(), final) != 0 ||
      name[final.size()] != '.' || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  size_t i = final.size() + 1;
  size_t digits = i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == digits || name[i] != '.') return false;
  size_t random = i + 1;
  // Exactly six characters must be left before the suffix, no more and no fewer.
  if (name.size() - suffix.size() != random + 6) return false;
  for (i = random; i < random + 6; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

namespace {

// Kept apart from anything with a destructor: libpng reports errors by longjmp.
bool readSongTime(FILE* file, char* out, size_t size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back to this setjmp, and the branch then frees both
  // structs.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  // Stops at the image data, so a text chunk stored after the pixels is not found.
  png_read_info(png, info);
  png_textp texts = nullptr;
  int count = png_get_text(png, info, &texts, nullptr);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (std::string(texts[i].key) == "Song time") {
      // Copied out because the text belongs to info, which is destroyed below. Text longer than
      // the buffer is cut.
      std::snprintf(out, size, "%s", texts[i].text);
      found = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return found;
}

}  // namespace

std::string pngSongTime(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  char text[64] = {};
  bool found = readSongTime(file, text, sizeof text);
  std::fclose(file);
  return found ? text : "";
}
