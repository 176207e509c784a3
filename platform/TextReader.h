#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Errors.h"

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
  std::string_view ReadLine();
  // True when no byte is left or the next byte is Ctrl-Z.
  bool AtEnd();
  // Closes and reports a failure to close.
  void Close();

 private:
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
