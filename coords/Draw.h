#pragma once

#include <cstdint>
#include <string>

#include "core/Colour.h"
#include "core/Sheet.h"

namespace corview {

// What drawing a file does beside the sheet, in the order the draw command does it. The window
// moves its controls; corbatch keeps only the header texts.
class DrawView {
 public:
  virtual ~DrawView() = default;
  // The first and the second line of the file, as read (empty when the file lacks it).
  virtual void SetWidthText(const std::string& text) = 0;
  virtual void SetHeightText(const std::string& text) = 0;
  // Zoom back to 1 with its captions, then both scroll positions to 0.
  virtual void ResetView() = 0;
  // The image's size at factor 1: the width as soon as the width text is converted, the height
  // as soon as the height text is. Either may be negative; the sheet refuses that right after.
  virtual void SetImageWidth(std::int32_t width) = 0;
  virtual void SetImageHeight(std::int32_t height) = 0;
  // Once the sheet has the grid's size, before the first point is read.
  virtual void ScrollToBottom() = 0;
};

// Drawing without a window: only the header texts are kept (corbatch, benchmarks, tests).
class HeaderTexts final : public DrawView {
 public:
  void SetWidthText(const std::string& text) override { width_text = text; }
  void SetHeightText(const std::string& text) override { height_text = text; }
  void ResetView() override {}
  void SetImageWidth(std::int32_t) override {}
  void SetImageHeight(std::int32_t) override {}
  void ScrollToBottom() override {}

  std::string width_text;
  std::string height_text;
};

// Draws the coordinate file `file_name` onto `sheet` in `colour`: reads the header, resizes the
// sheet to the grid (keeping what fits), then plots every point line, adding colours where a
// pixel already holds a point. Throws InOutError, ConvertError, SheetSizeError or
// LineTooLongError (core/TextReader.h) at the failing step; everything done before it
// stays done, and the file is closed either way. On return the caller marks the sheet as drawn.
void DrawCoordFile(const std::string& file_name, Sheet& sheet, Colour colour, DrawView& view);

}  // namespace corview
