// Draws the input as a coordinate file, twice over onto one sheet, and checks every step
// against a plain model of reading and drawing that holds the whole file in memory: the
// texts and sizes handed to the view in their order, the error and its message, the sheet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "coords/Draw.h"
#include "core/Errors.h"
#include "core/Numbers.h"
#include "core/TextReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

using corview::Colour;
using corview::Sheet;

// Sheets beyond this size are left out: the fuzzer is after the rules, not after memory.
constexpr std::int64_t kMaxFuzzPixels = std::int64_t{1} << 16;

struct TooBigToFuzz {};

// What the draw told the window, one entry per call.
class LoggingView : public corview::DrawView {
 public:
  void SetWidthText(const std::string& text) override { log += "W:" + text + '\n'; }
  void SetHeightText(const std::string& text) override { log += "H:" + text + '\n'; }
  void ResetView() override { log += "R\n"; }
  void SetImageWidth(std::int32_t width) override {
    width_ = width;
    log += "IW:" + std::to_string(width) + '\n';
  }
  void SetImageHeight(std::int32_t height) override {
    log += "IH:" + std::to_string(height) + '\n';
    if (width_ >= 0 && height >= 0 && std::int64_t{width_} * height > kMaxFuzzPixels) {
      throw TooBigToFuzz{};
    }
  }
  void ScrollToBottom() override { log += "S\n"; }

  std::string log;

 private:
  std::int32_t width_ = 0;
};

// The sheet as the rules describe it, one colour value per pixel.
struct ModelSheet {
  std::int64_t width = 1;
  std::int64_t height = 1;
  std::vector<Colour> pixels{corview::kWhite};

  void Resize(std::int64_t new_width, std::int64_t new_height) {
    std::vector<Colour> fresh(static_cast<std::size_t>(new_width * new_height), corview::kWhite);
    // A side of 0 holds no pixel, however long the other side is.
    if (pixels.empty() || fresh.empty()) height = 0;
    for (std::int64_t r = 0; r < std::min(height, new_height); ++r) {
      for (std::int64_t c = 0; c < std::min(width, new_width); ++c) {
        fresh[static_cast<std::size_t>(r * new_width + c)] =
            pixels[static_cast<std::size_t>(r * width + c)];
      }
    }
    width = new_width;
    height = new_height;
    pixels = std::move(fresh);
  }
  void Plot(std::int64_t column, std::int64_t row, Colour colour) {
    if (column < 0 || column >= width || row < 0 || row >= height) return;
    Colour& pixel = pixels[static_cast<std::size_t>(row * width + column)];
    pixel = (pixel == corview::kWhite ? colour : pixel + colour) & 0xFFFFFF;
  }
};

// The line rules, on the whole file at once.
class ModelReader {
 public:
  explicit ModelReader(std::string_view data) : data_(data) {}

  // Returns false for a line over the length limit.
  bool ReadLine(std::string& line) {
    const std::size_t lf = data_.find('\n', pos_);
    std::string_view raw = data_.substr(pos_, lf == std::string_view::npos ? lf : lf - pos_);
    pos_ = lf == std::string_view::npos ? data_.size() : lf + 1;
    const std::size_t counted =
        raw.size() - (lf != std::string_view::npos && raw.ends_with('\r') ? 1 : 0);
    if (counted > corview::TextReader::kMaxLineBytes) return false;
    line.clear();
    for (const char c : raw) {
      if (c != '\r') line.push_back(c);
    }
    return true;
  }
  bool AtEnd() const { return pos_ == data_.size() || data_[pos_] == 26; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

struct Outcome {
  std::string log;
  std::string error;  // empty: the draw ended well
};

std::string ConvertMessage(std::string_view text) { return corview::ConvertError(text).what(); }

std::string LineMessage(int line) { return corview::LineTooLongError(line).what(); }

Outcome ModelDraw(std::string_view data, ModelSheet& sheet, Colour colour) {
  Outcome out;
  ModelReader reader(data);
  std::string width_text, height_text, line;
  if (!reader.ReadLine(width_text)) return {out.log, LineMessage(1)};
  out.log += "W:" + width_text + '\n';
  if (!reader.ReadLine(height_text)) return {out.log, LineMessage(2)};
  out.log += "H:" + height_text + "\nR\n";
  std::int32_t width = 0, height = 0;
  if (!corview::TryStrToInt(width_text, width)) return {out.log, ConvertMessage(width_text)};
  out.log += "IW:" + std::to_string(width) + '\n';
  if (!corview::TryStrToInt(height_text, height)) return {out.log, ConvertMessage(height_text)};
  out.log += "IH:" + std::to_string(height) + '\n';
  const std::int64_t pixels = std::int64_t{width} * height;
  if (width < 0 || height < 0) return {out.log, "size"};
  if (pixels > kMaxFuzzPixels) return {out.log, "too big to fuzz"};
  sheet.Resize(width, height);
  out.log += "S\n";
  int line_number = 2;
  do {
    ++line_number;
    if (!reader.ReadLine(line)) return {out.log, LineMessage(line_number)};
    const std::size_t comma = line.find(',');
    std::string x_text = line.substr(0, comma), y_text;
    if (comma != std::string::npos) {
      for (const char c : line.substr(comma + 1)) {
        if (c != ',') y_text.push_back(c);
      }
    }
    std::int32_t x = 0, y = 0;
    if (!corview::TryStrToInt(y_text, y)) return {out.log, ConvertMessage(y_text)};
    if (!corview::TryStrToInt(x_text, x)) return {out.log, ConvertMessage(x_text)};
    sheet.Plot(std::int64_t{x} - 1, std::int64_t{height} - y, colour);
  } while (!reader.AtEnd());
  return out;
}

Outcome RealDraw(const std::string& path, Sheet& sheet, Colour colour) {
  LoggingView view;
  Outcome out;
  try {
    corview::DrawCoordFile(path, sheet, colour, view);
  } catch (const corview::SheetSizeError&) {
    out.error = "size";
  } catch (const corview::Error& e) {
    out.error = e.what();
    if (out.error.empty()) std::abort();  // every message of ours says something
  } catch (const TooBigToFuzz&) {
    out.error = "too big to fuzz";
  }
  out.log = view.log;
  return out;
}

bool SameSheet(const Sheet& real, const ModelSheet& model) {
  if (real.Width() != model.width || real.Height() != model.height) return false;
  if (real.Empty()) return model.pixels.empty();
  for (std::int32_t r = 0; r < real.Height(); ++r) {
    for (std::int32_t c = 0; c < real.Width(); ++c) {
      if (real.Pixel(c, r) != model.pixels[static_cast<std::size_t>(r * model.width + c)]) {
        return false;
      }
    }
  }
  return true;
}

// Compares the error messages up to a NUL, as what() ends there.
std::string_view CString(const std::string& s) { return std::string_view(s.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const corview::fuzz::ScratchFile file("draw");
  const std::string& path = file.Path();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corview::fuzz::WriteWhole(path, bytes);

  // Two draws onto one sheet: the second resizes what the first left and adds its colours.
  static constexpr Colour kColours[] = {corview::kRed, 0x555555, 0x000000, corview::kWhite,
                                        0x808080};
  const Colour first = kColours[size % 5];
  const Colour second = kColours[size / 5 % 5];

  const int free_fd = corview::fuzz::LowestFreeDescriptor();
  Sheet sheet;
  ModelSheet model;
  for (const Colour colour : {first, second}) {
    const Outcome real = RealDraw(path, sheet, colour);
    const Outcome expected = ModelDraw(bytes, model, colour);
    if (real.log != expected.log || CString(real.error) != CString(expected.error)) std::abort();
    if (!SameSheet(sheet, model)) std::abort();
  }
  if (corview::fuzz::LowestFreeDescriptor() != free_fd) std::abort();  // the file was closed
  return 0;
}
