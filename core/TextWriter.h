#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/AtomicFile.h"

namespace corview {

// Writes a text file line by line, every line ending in CR LF, through a large buffer. The file
// is created as an AtomicFile: it replaces any file of that name only when it is complete.
// Every failure raises InOutError by Windows error number.
class TextWriter {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  explicit TextWriter(const std::string& file_name);

  void WriteLine(std::string_view text);
  // Writes text as it stands, its line ends included. A large piece goes to the file behind
  // what the buffer holds without being copied into it.
  void Write(std::string_view text);
  // For lines formatted in place: room for `bytes` bytes (at most kBufferBytes) behind what
  // is written so far, of which Advance then takes as many as were filled, line end included.
  char* Room(std::size_t bytes) {
    if (used_ + bytes > kBufferBytes) Flush();
    return buffer_.get() + used_;
  }
  void Advance(std::size_t bytes) { used_ += bytes; }
  // Writes out the buffer and finishes the file; the caller commits it (or lets it go).
  AtomicFile Finish();
  // Finish and commit: the file is in place and complete.
  void Close();

 private:
  void Flush();

  AtomicFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// The failure reporting of text files, for an AtomicFile.
extern const AtomicFile::Raise kTextFileRaise;

}  // namespace corview
