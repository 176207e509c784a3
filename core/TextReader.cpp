#include "core/TextReader.h"

#include <cstring>

#include "core/Numbers.h"
#include "core/Os.h"
#include "core/WindowsErrors.h"

namespace corview {
namespace {

// Room for one whole line of the largest size plus a full block read behind it.
constexpr std::size_t kBufferBytes = TextReader::kMaxLineBytes + TextReader::kBlockBytes;

}  // namespace

LineTooLongError::LineTooLongError(std::uint64_t line_number)
    : Error("Zeile " + IntToStr(static_cast<std::int64_t>(line_number)) + " ist l\xE4nger als " +
            IntToStr(TextReader::kMaxLineBytes) + " Zeichen") {}

TextReader::TextReader(const std::string& file_name) : file_name_(file_name) {
  if (const int failure = os::OpenForReading(file_name, fd_); failure != 0) {
    fd_ = -1;
    ThrowInOutError(failure, file_name);
  }
  buffer_.reset(new char[kBufferBytes]);
  pos_ = end_ = buffer_.get();
}

TextReader::~TextReader() {
  if (fd_ >= 0) os::Close(fd_);
}

std::uint64_t TextReader::FileBytes() const {
  os::FileStatus status;
  if (os::StatusOfOpen(fd_, status) != 0 || status.kind != os::FileKind::kRegular) return 0;
  return status.size;
}

bool TextReader::Refill() {
  if (eof_) return false;
  const std::size_t kept = static_cast<std::size_t>(end_ - pos_);
  if (pos_ != buffer_.get()) std::memmove(buffer_.get(), pos_, kept);
  pos_ = buffer_.get();
  end_ = pos_ + kept;
  const std::size_t room = kBufferBytes - kept;
  std::size_t got = 0;
  if (const int failure = os::Read(fd_, end_, room, got); failure != 0) {
    ThrowInOutError(failure, file_name_);
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

std::string_view TextReader::ReadLongLine() {
  ++line_number_;
  std::size_t scanned = 0;  // bytes from pos_ known to hold no LF
  char* line_end;
  for (;;) {
    const std::size_t available = static_cast<std::size_t>(end_ - pos_);
    char* lf = static_cast<char*>(std::memchr(pos_ + scanned, '\n', available - scanned));
    if (lf != nullptr) {
      line_end = lf;
      break;
    }
    // One more than the limit: a CR there may yet turn out to be part of the line end.
    if (available > kMaxLineBytes + 1) throw LineTooLongError(line_number_);
    scanned = available;
    if (!Refill()) {
      line_end = end_;
      break;
    }
  }
  char* line = pos_;
  std::size_t length = static_cast<std::size_t>(line_end - line);
  const bool has_lf = line_end != end_;
  const bool ends_with_cr_lf = has_lf && length > 0 && line[length - 1] == '\r';
  if (length - (ends_with_cr_lf ? 1 : 0) > kMaxLineBytes) throw LineTooLongError(line_number_);
  pos_ = has_lf ? line_end + 1 : end_;
  return DropCarriageReturns(line, length);
}

// Every CR goes: the one before the LF is part of the line end, any other is dropped.
std::string_view TextReader::DropCarriageReturns(char* line, std::size_t length) {
  char* cr = static_cast<char*>(std::memchr(line, '\r', length));
  if (cr != nullptr) {
    char* out = cr;
    for (const char* in = cr; in != line + length; ++in) {
      if (*in != '\r') *out++ = *in;
    }
    length = static_cast<std::size_t>(out - line);
  }
  return std::string_view(line, length);
}

void TextReader::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (const int failure = os::Close(fd); failure != 0) ThrowInOutError(failure, file_name_);
}

}  // namespace corview
