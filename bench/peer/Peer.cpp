// The peer: what a straightforward implementation of `corbatch IN.cor --filter N [--tolerant]
// --cor OUT.cor` does, for the row of bench/run that measures how much faster the project is.
// It follows the rules step by step, as they read, with the library's plain means: the file is
// read line by line with std::getline, every field converted by the full number rule, every
// pixel read and written through the sheet's bounds-checked Pixel and SetPixel; the filter is
// the step-by-step column scan (FilterSheetReference); the result is written column by column
// through Pixel with a std::ofstream, then synced to the disk. Its output is the project's,
// byte for byte, which bench/run checks.
//
//   peer IN.cor N strict|tolerant OUT.cor
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "coords/CoordReader.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/Sheet.h"
#include "filter/Filter.h"

namespace corview {
namespace {

// A line without its line end; CRs inside a line are dropped.
bool ReadLine(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  std::erase(line, '\r');
  return true;
}

int Run(const std::string& source, const std::string& n_text, bool tolerant,
        const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return 1;
  std::string width_text, height_text, line, scratch;
  ReadLine(in, width_text);
  ReadLine(in, height_text);
  Sheet sheet;
  sheet.SetSize(StrToInt(width_text), StrToInt(height_text));
  const Colour colour = kRed;
  do {
    ReadLine(in, line);
    const PointTexts texts = SplitPointLine(line, scratch);
    const std::int32_t height = StrToInt(height_text);
    const std::int32_t y = StrToInt(texts.y);
    const std::int32_t x = StrToInt(texts.x);
    const Colour old = sheet.Pixel(x - 1, height - y);
    sheet.SetPixel(x - 1, height - y, old == kWhite ? colour : old + colour);
  } while (in.peek() != std::ifstream::traits_type::eof() && in.peek() != 26);

  if (sheet.HasPoints()) {
    FilterSheetReference(sheet, tolerant ? FilterMode::kTolerant : FilterMode::kStrict,
                         StrToInt(n_text));
  }

  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << width_text << "\r\n" << height_text << "\r\n";
  for (std::int32_t column = 0; column < sheet.Width(); ++column) {
    for (std::int32_t row = 0; row < sheet.Height(); ++row) {
      if (sheet.Pixel(column, row) != kWhite) {
        out << column + 1 << ',' << sheet.Height() - row << "\r\n";
      }
    }
  }
  out.close();
  if (!out) return 1;
  const int fd = open(target.c_str(), O_WRONLY);
  if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) return 1;
  return 0;
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: peer IN.cor N strict|tolerant OUT.cor\n");
    return 2;
  }
  try {
    return corview::Run(argv[1], argv[2], std::string(argv[3]) == "tolerant", argv[4]);
  } catch (const corview::Error& error) {
    std::fprintf(stderr, "peer: %s\n", error.what());
    return 1;
  }
}
