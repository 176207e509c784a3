#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corview {

// Where a message quotes text from outside (a field of a file, a file name): the bytes
// [start, start + size) of the message. A file name is the file system's bytes, not
// Windows-1252; a box or a terminal shows it as the system gave it.
struct QuotedField {
  std::size_t start = 0;
  std::size_t size = 0;
  bool file_name = false;
};

// Every error a command reports. The message is Windows-1252 text (file bytes are shown as
// they are); the window and corbatch convert it for display.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, QuotedField field = {})
      : std::runtime_error(message), field_(field) {}
  explicit Error(const char* message) : std::runtime_error(message) {}

  const QuotedField& Field() const { return field_; }
  // The line of the input file it was met in; 0 when it is not about a line.
  std::uint64_t Line() const { return line_; }
  void SetLine(std::uint64_t line) { line_ = line; }

 private:
  QuotedField field_;
  std::uint64_t line_ = 0;
};

// A text that is not a whole number.
class ConvertError : public Error {
 public:
  explicit ConvertError(std::string_view text);
};

// A failed open, read, write or close of a text file, by Windows error number (the numbers
// and their messages: core/WindowsErrors.cpp).
class InOutError : public Error {
 public:
  explicit InOutError(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

// A bitmap file that cannot be created.
class CreateError : public Error {
 public:
  explicit CreateError(std::string_view file_name);
};

// A write to a bitmap file that failed.
class StreamWriteError : public Error {
 public:
  StreamWriteError();
};

// A sheet too large for the 32-bit sizes of a bitmap file.
class BitmapSizeError : public Error {
 public:
  BitmapSizeError(std::int64_t width, std::int64_t height);
};

// A width or height that cannot be a sheet (negative, or more pixels than we allow).
class SheetSizeError : public Error {
 public:
  using Error::Error;
};

}  // namespace corview
