#include "core/TextWriter.h"

#include <cstring>
#include <utility>

#include "core/WindowsErrors.h"

namespace corview {

namespace {

// The number comes from the path the failure is about, so that a link into a missing folder
// says the folder is missing.
void RaiseInOut(int errno_value, const std::string&, const std::string& path) {
  ThrowInOutError(errno_value, path);
}

}  // namespace

const AtomicFile::Raise kTextFileRaise = {&RaiseInOut, &RaiseInOut};

TextWriter::TextWriter(const std::string& file_name)
    : file_(file_name, kTextFileRaise), buffer_(new char[kBufferBytes]) {}

void TextWriter::WriteLine(std::string_view text) {
  if (used_ + text.size() + 2 > kBufferBytes) {
    Flush();
    if (text.size() + 2 > kBufferBytes) {
      file_.Write(text.data(), text.size());
      text = {};
    }
  }
  if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
}

void TextWriter::Write(std::string_view text) {
  // Copying a piece this large would cost more than the write it spares.
  constexpr std::size_t kStraightBytes = kBufferBytes / 16;
  if (text.size() >= kStraightBytes || used_ + text.size() > kBufferBytes) {
    Flush();
    if (text.size() >= kStraightBytes) {
      file_.Write(text.data(), text.size());
      return;
    }
  }
  if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void TextWriter::Flush() {
  file_.Write(buffer_.get(), used_);
  used_ = 0;
}

AtomicFile TextWriter::Finish() {
  Flush();
  file_.Finish();
  return std::move(file_);
}

void TextWriter::Close() { Finish().Commit(); }

}  // namespace corview
