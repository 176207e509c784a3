#include "cordot/Sequence.h"

#include <htslib/bgzf.h>
#include <htslib/hts_log.h>
#include <htslib/kseq.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "core/Os.h"
#include "core/WindowsErrors.h"

namespace corview {
namespace {

// kseq reads through this function: a failed read (a damaged gzip stream, an I/O error) ends
// the stream like its end would, and is remembered, so that the parser never sees -1.
struct Source {
  BGZF* file;
  bool failed;
};

int ReadSource(Source* source, void* buffer, int bytes) {
  const ssize_t got = bgzf_read(source->file, buffer, static_cast<std::size_t>(bytes));
  if (got < 0) {
    source->failed = true;
    return 0;
  }
  return static_cast<int>(got);
}

}  // namespace
}  // namespace corview

// The FASTA and FASTQ parser of htslib, over the source above. Its code is the library's and is
// written for C's conversions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
KSEQ_INIT(corview::Source*, corview::ReadSource)
#pragma GCC diagnostic pop

namespace corview {
namespace {

// The codes of letters, without a table so that a record's letters are translated 16 at an
// instruction: A, C, G and T (either case) differ in their bits 1 and 2 so that (bits 1) xor
// (bits 2) makes 0, 1, 2 and 3 of them.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 CodesOf(Bytes16 letters) {
  const Bytes16 upper = letters & 0xDF;
  const auto base = (upper == 'A') | (upper == 'C') | (upper == 'G') | (upper == 'T');
  const Bytes16 code = ((letters >> 1) ^ (letters >> 2)) & 3;
  return base ? code : kNoBase;
}

void Translate(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
  std::size_t i = 0;
  Bytes16 letters;
  for (; i + 16 <= count; i += 16) {
    std::memcpy(&letters, in + i, 16);
    const Bytes16 codes = CodesOf(letters);
    std::memcpy(out + i, &codes, 16);
  }
  if (i < count) {
    letters = Bytes16{};
    std::memcpy(&letters, in + i, count - i);
    const Bytes16 codes = CodesOf(letters);
    std::memcpy(out + i, &codes, count - i);
  }
}

[[noreturn]] void Fail(const std::string& why) { throw SequenceError(why); }

struct CloseBgzf {
  void operator()(BGZF* file) const { bgzf_close(file); }
};
struct DestroyKseq {
  void operator()(kseq_t* seq) const { kseq_destroy(seq); }
};

// Opens the file and makes sure that it holds FASTA or FASTQ before anything is parsed: the
// parser itself skips every byte up to a '>' or an '@' and would take any file for one. Blank
// lines before the first record are allowed.
std::unique_ptr<BGZF, CloseBgzf> Open(const std::string& file_name) {
  errno = 0;
  std::unique_ptr<BGZF, CloseBgzf> file(bgzf_open(file_name.c_str(), "r"));
  if (file == nullptr) ThrowInOutError(errno != 0 ? errno : EIO, file_name);
  int next = bgzf_peek(file.get());
  while (next == ' ' || next == '\t' || next == '\r' || next == '\n') {
    if (bgzf_getc(file.get()) < 0) break;
    next = bgzf_peek(file.get());
  }
  if (next == -1) Fail("the file is empty");
  if (next < -1) Fail("the file is damaged or cannot be read to its end");
  if (next != '>' && next != '@') Fail("not a FASTA or FASTQ file");
  return file;
}

void Append(Sequence& sequence, const kstring_t& letters) {
  sequence.record_starts.push_back(sequence.codes.size());
  const std::size_t old_size = sequence.codes.size();
  sequence.codes.resize(old_size + letters.l);
  std::uint8_t* out = sequence.codes.data() + old_size;
  const auto* in = reinterpret_cast<const std::uint8_t*>(letters.s);
  Translate(in, letters.l, out);
}

// The parser grows its buffer of a record's letters as they come, on fresh pages of the heap,
// whose first touches cost more than parsing the letters. A plain file's size bounds its
// records: the buffer is made that large at once, on huge pages. Should the file have grown
// meanwhile, the parser still grows the buffer as usual.
void ReserveLetters(kseq_t& seq, const BGZF& file, const std::string& file_name) {
  constexpr std::uint64_t kWorthIt = std::uint64_t{4} << 20;
  os::FileStatus status;
  if (file.is_compressed || os::StatusOf(file_name, status) != 0 ||
      status.kind != os::FileKind::kRegular || status.size < kWorthIt ||
      status.size >= std::numeric_limits<std::size_t>::max() / 2) {
    return;
  }
  // Whole huge pages (MappedSize rounds to them), which the parser may free or grow as any
  // memory of the heap.
  const std::size_t huge_page = os::MappedSize(1);
  const std::size_t bytes = os::MappedSize(static_cast<std::size_t>(status.size) + 2);
  auto* letters = static_cast<char*>(std::aligned_alloc(huge_page, bytes));
  if (letters == nullptr) return;
  os::AdviseHugePages(letters, bytes);
  seq.seq.s = letters;
  seq.seq.m = bytes;
}

}  // namespace

Sequence ReadSequenceFile(const std::string& file_name, const std::optional<std::string>& record) {
  // The library would print its own account of a damaged file; ours names the file. Set once,
  // before any file is read, also when two are read at the same time.
  static const bool silenced = (hts_set_log_level(HTS_LOG_OFF), true);
  (void)silenced;
  const auto file = Open(file_name);
  Source source{file.get(), false};
  const std::unique_ptr<kseq_t, DestroyKseq> seq(kseq_init(&source));
  if (seq == nullptr) throw std::bad_alloc();
  ReserveLetters(*seq, *file, file_name);

  Sequence sequence;
  bool found = false;
  for (;;) {
    const int status = kseq_read(seq.get());
    if (status == -1) break;
    if (status == -2) Fail("a FASTQ record whose quality line does not match");
    if (status < -2) Fail("a record too long to read");
    if (record && *record != std::string(seq->name.s, seq->name.l)) continue;
    Append(sequence, seq->seq);
    found = true;
    if (record) break;
  }
  if (source.failed) Fail("the file is damaged or cannot be read to its end");
  if (record && !found) Fail("no record named '" + *record + "'");
  if (!found) Fail("no FASTA or FASTQ record");
  return sequence;
}

}  // namespace corview
