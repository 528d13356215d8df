// The picture code calls none of the C library's transcendental functions, whose last bit depends
// on the processor, nor its random generators, whose sequence depends on the library;
// base/portable_math.h and base/random_sequence.h have what it needs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The source with comments, string and character literals blanked (newlines kept for line numbers).
std::string codeOnly(const std::string& text) {
  std::string out = text;
  enum { Code, Line, Block, String, Char } state = Code;
  for (size_t i = 0; i < out.size(); ++i) {
    char c = text[i], next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (state) {
      case Code:
        if (c == '/' && next == '/') state = Line;
        else if (c == '/' && next == '*') state = Block;
        else if (c == '"') state = String;
        else if (c == '\'') state = Char;
        else continue;
        out[i] = ' ';
        break;
      case Line:
        if (c == '\n') state = Code;
        else out[i] = ' ';
        break;
      case Block:
        if (c == '*' && next == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          state = Code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case String:
      case Char:
        if (c == '\\') {
          out[i] = ' ';
          if (i + 1 < out.size()) out[++i] = ' ';
        } else {
          if (c == (state == String ? '"' : '\'')) state = Code;
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

// Whether code (comments already blanked) calls one of them: the name, also with an f or l
// suffix, then "(" after optional blanks, and not a member (after "." or "->"). std:: or :: before
// it and a bare name after a using-declaration are all caught.
bool callsLibraryFunction(const std::string& code) {
  static const std::set<std::string> names = {
      "sin",  "cos",   "tan",   "asin",  "acos",  "atan",  "atan2", "sinh", "cosh",  "tanh",
      "asinh", "acosh", "atanh", "sincos", "exp",  "exp2",  "expm1", "log",  "log2",  "log10",
      "log1p", "pow",   "cbrt",  "hypot", "erf",   "erfc",  "tgamma", "lgamma",
      "rand",  "srand", "rand_r", "random", "srandom", "drand48", "srand48"};
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t i = 0; i < code.size();) {
    if (!isWord(code[i])) {
      ++i;
      continue;
    }
    size_t begin = i;
    while (i < code.size() && isWord(code[i])) ++i;
    std::string word = code.substr(begin, i - begin);
    size_t after = i;
    while (after < code.size() && std::isspace(static_cast<unsigned char>(code[after]))) ++after;
    if (after == code.size() || code[after] != '(') continue;
    bool member = (begin >= 1 && code[begin - 1] == '.') ||
                  (begin >= 2 && code[begin - 2] == '-' && code[begin - 1] == '>');
    if (member) continue;
    if (names.count(word) != 0) return true;
    char last = word.back();
    if ((last == 'f' || last == 'l') && names.count(word.substr(0, word.size() - 1)) != 0) return true;
  }
  return false;
}

TEST(PortableMathUse, PictureCodeCallsNoLibraryTranscendentalOrRandom) {
  const std::filesystem::path root = VELMORA_SOURCE_DIR;
  int scanned = 0;
  std::string found;
  for (const char* folder : {"base", "gfx2d", "engine3d", "shared", "scenes", "app"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::filesystem::path& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      if (path.stem() == "portable_math") continue;
      std::ifstream file(path);
      std::stringstream text;
      text << file.rdbuf();
      std::istringstream lines(codeOnly(text.str()));
      std::string line;
      for (int number = 1; std::getline(lines, line); ++number) {
        if (callsLibraryFunction(line)) {
          found += std::filesystem::relative(path, root).string() + ":" + std::to_string(number) + ":" +
                   line + "\n";
        }
      }
      ++scanned;
    }
  }
  EXPECT_GT(scanned, 40);
  EXPECT_TRUE(found.empty()) << "use base/portable_math.h or base/random_sequence.h instead:\n"
                            << found;
}

// The scan itself: what it must catch, and what it must let through.
TEST(PortableMathUse, ScanCatchesCallsAndIgnoresCommentsAndOurNames) {
  for (const char* text : {"a = std::sin(x);", "a=sinf (x);", "b = ::pow(x, 2);", "f(cosl(y))",
                           "y = 2 * exp(-t);", "std::atan2(y, x)", "n = 15 + std::rand() % 10;",
                           "srand(1);", "x = random ();"}) {
    EXPECT_TRUE(callsLibraryFunction(codeOnly(text))) << text;
  }
  for (const char* text :
       {"a = portableSin(x);", "// cos(x) in a comment", "/* pow(a, b) */ x = 1;",
        "puts(\"sin(x)\");", "v.cos(1);", "p->exp(2);", "cosine(x);", "int sin = 0;",
        "randomNext(&setupRandom);", "// rand() in a comment", "int rand = 2;"}) {
    EXPECT_FALSE(callsLibraryFunction(codeOnly(text))) << text;
  }
}

}  // namespace
