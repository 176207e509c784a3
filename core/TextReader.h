#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/Errors.h"

namespace corview {

// A line longer than TextReader::kMaxLineBytes.
class LineTooLongError : public Error {
 public:
  explicit LineTooLongError(std::uint64_t line_number);
};

// Reads a text file line by line in large blocks, never holding more than one block and one
// line of it:
//
//   - a line ends at LF; a CR right before the LF belongs to the line end;
//   - any other CR is dropped (so a file with CR-only line ends is one line);
//   - the last line needs no line end; reading with no byte left gives an empty line;
//   - the data has ended when no byte is left or the next byte is Ctrl-Z (26).
//
// A line may hold at most kMaxLineBytes bytes before its line end (dropped CRs counted); a
// longer one raises LineTooLongError, so that no file, however it is made, can make us hold
// more.
// Failures of the system raise InOutError by Windows error number.
class TextReader {
 public:
  static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  // Opens for reading; a folder is refused as access denied.
  explicit TextReader(const std::string& file_name);
  ~TextReader();  // closes, ignoring errors (after a failure)
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next line, valid until the next call.
  std::string_view ReadLine() {
    // Most lines are short and lie whole in the block: those take no call but memchr.
    char* lf =
        pos_ == end_
            ? nullptr
            : static_cast<char*>(std::memchr(pos_, '\n', static_cast<std::size_t>(end_ - pos_)));
    if (lf == nullptr || lf - pos_ > kShortLineBytes) return ReadLongLine();
    ++line_number_;
    char* line = pos_;
    std::size_t length = static_cast<std::size_t>(lf - line);
    pos_ = lf + 1;
    if (length > 0 && line[length - 1] == '\r') --length;
    for (std::size_t i = 0; i < length; ++i) {
      if (line[i] == '\r') return DropCarriageReturns(line, length);
    }
    return std::string_view(line, length);
  }
  // The unread bytes already in the buffer (none before the first read). A caller that
  // recognises a whole line at their start, line end included, takes it with SkipLine instead
  // of ReadLine and spares the reader's general scan.
  std::string_view Buffered() const {
    return std::string_view(pos_, static_cast<std::size_t>(end_ - pos_));
  }
  // Takes the first `bytes` bytes of Buffered(): one whole line with its line end.
  void SkipLine(std::size_t bytes) {
    pos_ += bytes;
    ++line_number_;
  }
  // True when no byte is left or the next byte is Ctrl-Z.
  bool AtEnd() {
    if (pos_ != end_) return *pos_ == kCtrlZ;
    return !Refill() || *pos_ == kCtrlZ;
  }
  // The size of the file in bytes when it is a regular file, else 0 (a pipe, a device).
  std::uint64_t FileBytes() const;
  // The number of the line read last, counted from 1.
  std::uint64_t LineNumber() const { return line_number_; }
  // Closes and reports a failure to close.
  void Close();

 private:
  static constexpr char kCtrlZ = 26;
  static constexpr std::ptrdiff_t kShortLineBytes = 64;

  // Any line, also one that is not whole in the block yet.
  std::string_view ReadLongLine();
  static std::string_view DropCarriageReturns(char* line, std::size_t length);
  // Keeps the unread bytes and reads more behind them; false at the end of the file.
  bool Refill();

  std::string file_name_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  char* pos_ = nullptr;  // first unread byte
  char* end_ = nullptr;  // behind the last byte read
  bool eof_ = false;
  std::uint64_t line_number_ = 0;
};

}  // namespace corview
