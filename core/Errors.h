#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corview {

// Every error a command reports. The message is Windows-1252 text (file bytes are shown as
// they are); the window and corbatch convert it for display.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a whole number.
class ConvertError : public Error {
 public:
  explicit ConvertError(std::string_view text);
};

// A failed open, read, write or close of a text file, by Windows error number.
class InOutError : public Error {
 public:
  explicit InOutError(int code);
  int Code() const { return code_; }
  static std::string MessageFor(int code);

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
