// cordot's edge cases and errors, a table of whole runs: input files, command line, exit code,
// the file written (or the old one kept) and what stderr says.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cordot/CordotOptions.h"
#include "tests/cordot/CordotTestSupport.h"
#include "tests/support/TempFolder.h"

namespace corview {
namespace {

using testing::Fasta;
using testing::ReadFile;
using testing::TempFolder;
using Args = std::vector<std::string>;

// 40 letters without a repeated word of 4 or more.
constexpr char kForty[] = "ACGTTGCAAGCTTCGATCCGGATATCGCGTAGCTAGCATG";

// An empty string and no value differ: "" makes a file without content, while nullopt writes
// nothing and still puts the path on the command line.
struct File {
  std::string name;                  // ending in .gz: written gzip-compressed
  std::optional<std::string> bytes;  // none: the file does not exist
};

// The rows fill these members by position, so a member added anywhere but at the end shifts the
// values of every row.
struct Case {
  const char* name;
  File a, b;
  Args options;  // before A and B; "-o OUT" follows them unless the row names -o itself
  int exit_code;
  std::string cor;  // the output file; for a failure, the old file that must stay as it was
  std::string err;  // {A}, {B} and {OUT} stand for the paths
};

// Replaces from left to right and goes on behind the inserted text, so a replacement that contains
// the searched text is not replaced again. `from` must not be empty, because an empty text is
// found at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Stands in out.cor before each run of the table. No successful row expects this text, so a kept
// file and a newly written one can be told apart.
const char kOld[] = "old file\r\n";

// The points (1,1) to (points,points) as file lines: Diagonal(2) is "1,1\r\n2,2\r\n". Two equal
// sequences of 40 letters have 40 - 32 + 1 = 9 words of 32, hence Diagonal(9) in the table.
std::string Diagonal(int points) {
  std::string lines;
  for (int i = 1; i <= points; ++i) lines += std::to_string(i) + "," + std::to_string(i) + "\r\n";
  return lines;
}

TEST(CordotEdges, Table) {
  // Shared by many rows as B. Both inputs of a row go into the same folder, so A needs another
  // name than b.fa.
  const File acgt{"b.fa", ">b\nACGT\n"};
  // The expected files are worked out by hand. Positions run on across records: ACG and TAC make a
  // header of 6, and TAC starts at 4. In reverse, the AAC at 1 in A becomes GTT, which B has at 4,
  // hence "1,4". At scale 2 the three matches 1,1, 2,2 and 3,3 fall on pixels 1, 1 and 2, and
  // leave two lines. With a cap of 3, AA occurs four times in AAAAAC and is dropped, so only AC is
  // left, at 4,5.
  const Case kCases[] = {
      // Lengths and words.
      {"A shorter than K",
       {"a.fa", ">a\nACG\n"},
       {"b.fa", ">b\nACGTACGT\n"},
       {"--word", "4"},
       0,
       "3\r\n8\r\n",
       ""},
      {"B shorter than K",
       {"a.fa", ">a\nACGTACGT\n"},
       {"b.fa", ">b\nACG\n"},
       {"--word", "4"},
       0,
       "8\r\n3\r\n",
       ""},
      {"K = 32, the longest word",
       {"a.fa", Fasta({{"a", kForty}})},
       {"b.fa", Fasta({{"b", kForty}})},
       {"--word", "32"},
       0,
       "40\r\n40\r\n" + Diagonal(9),
       ""},
      {"records without letters: no word spans them",
       {"a.fa", ">a\nACG\n>e\n>b\nTAC\n"},
       {"b.fa", ">b\nACGTAC\n"},
       {"--word", "4"},
       0,
       "6\r\n6\r\n",
       ""},
      {"... and the words within each record match",
       {"a.fa", ">a\nACG\n>e\n>b\nTAC\n"},
       {"b.fa", ">b\nACGTAC\n"},
       {"--word", "3"},
       0,
       "6\r\n6\r\n1,1\r\n4,4\r\n",
       ""},
      {"only records without letters",
       {"a.fa", ">a\n>b\n"},
       acgt,
       {"--word", "1"},
       0,
       "0\r\n4\r\n",
       ""},
      {"lower case matches, N never",
       {"a.fa", ">a\nacgtNacgtNNNN\n"},
       {"b.fa", ">b\nACGTNNNN\n"},
       {"--word", "4"},
       0,
       "13\r\n8\r\n1,1\r\n6,1\r\n",
       ""},
      {"lines of any width, CR LF line ends",
       {"a.fa", ">a x\r\nAC\r\nGT\r\n\r\nAC\r\n"},
       {"b.fa", ">b\r\nCGTA\r\n"},
       {"--word", "4"},
       0,
       "6\r\n4\r\n2,1\r\n",
       ""},
      {"reverse: B against A's reverse complement",
       {"a.fa", ">a\nAACGTT\n"},
       {"b.fa", ">b\nAACGTTT\n"},
       {"--word", "3", "--strand", "reverse"},
       0,
       "6\r\n7\r\n1,4\r\n2,3\r\n3,2\r\n4,1\r\n",
       ""},
      {"scale: the header rounded up, each pixel once",
       {"a.fa", Fasta({{"a", kForty}})},
       {"b.fa", Fasta({{"b", std::string(kForty).substr(0, 10)}})},
       {"--word", "8", "--scale", "2"},
       0,
       "20\r\n5\r\n1,1\r\n2,2\r\n",
       ""},
      {"a repeat above the cap makes no points",
       {"a.fa", ">a\nAAAAC\n"},
       {"b.fa", ">b\nAAAAAC\n"},
       {"--word", "2", "--max-repeats", "3"},
       0,
       "5\r\n6\r\n4,5\r\n",
       "cordot: 1 word occurs more than 3 times in {B} and made no points "
       "(--max-repeats)\n"},
      // Formats.
      {"FASTQ",
       {"a.fq", "@r1\nACGT\n+\nIIII\n@r2 x\nGG\n+\n!!\n"},
       {"b.fa", ">b\nACGTGG\n"},
       {"--word", "2"},
       0,
       "6\r\n6\r\n1,1\r\n2,2\r\n3,3\r\n5,5\r\n",
       ""},
      {"gzip-compressed",
       {"a.fa.gz", ">a\nACGT\n"},
       acgt,
       {"--word", "4"},
       0,
       "4\r\n4\r\n1,1\r\n",
       ""},
      {"gzip-compressed FASTQ",
       {"a.fq.gz", "@r\nACGT\n+\nIIII\n"},
       acgt,
       {"--word", "4"},
       0,
       "4\r\n4\r\n1,1\r\n",
       ""},
      {"--record picks A's record",
       {"a.fa", ">a\nAAAA\n>b second\nACGT\n>b\nGGGG\n"},
       acgt,
       {"--word", "4", "--record", "b"},
       0,
       "4\r\n4\r\n1,1\r\n",
       ""},
      {"--record-b picks B's record",
       {"a.fa", ">a\nACGT\n"},
       {"b.fa", ">x\nGGGGG\n>y\nACGT\n"},
       {"--word", "4", "--record-b", "y"},
       0,
       "4\r\n4\r\n1,1\r\n",
       ""},
      // Failures: a message naming the file, exit 1, the old output untouched.
      {"a missing file",
       {"a.fa", std::nullopt},
       acgt,
       {},
       1,
       kOld,
       "cordot: {A}: Datei nicht gefunden.\n"},
      {"A and B both wrong: A is named, as if read first",
       {"a.fa", std::nullopt},
       {"b.fa", "hello\n"},
       {},
       1,
       kOld,
       "cordot: {A}: Datei nicht gefunden.\n"},
      {"a missing record",
       {"a.fa", ">a\nACGT\n"},
       acgt,
       {"--record", "z"},
       1,
       kOld,
       "cordot: {A}: no record named 'z'\n"},
      {"a missing record in B",
       {"a.fa", ">a\nACGT\n"},
       acgt,
       {"--record-b", "z"},
       1,
       kOld,
       "cordot: {B}: no record named 'z'\n"},
      {"a file that is not FASTA",
       {"a.fa", "hello, world\n"},
       acgt,
       {},
       1,
       kOld,
       "cordot: {A}: not a FASTA or FASTQ file.\n"},
      {"a coordinate file",
       {"a.fa", "3\r\n3\r\n1,1\r\n"},
       acgt,
       {},
       1,
       kOld,
       "cordot: {A}: not a FASTA or FASTQ file.\n"},
      {"an empty file", {"a.fa", ""}, acgt, {}, 1, kOld, "cordot: {A}: the file is empty.\n"},
      {"an empty gzip file",
       {"a.fa.gz", ""},
       acgt,
       {},
       1,
       kOld,
       "cordot: {A}: the file is empty.\n"},
      {"FASTQ whose quality is short",
       {"b.fq", "@r\nACGT\n+\nII\n"},
       {"a.fa", ">a\nACGT\n"},
       {},
       1,
       kOld,
       "cordot: {A}: a FASTQ record whose quality line does not match.\n"},
      {"the output in a missing folder",
       {"a.fa", ">a\nACGT\n"},
       acgt,
       {"-o", "{DIR}/no/out.cor"},
       1,
       kOld,
       "cordot: {DIR}/no/out.cor: Ung\xC3\xBCltiger Dateiname.\n"},
  };
  for (const Case& c : kCases) {
    // A new folder for each row, so that no file of an earlier row can satisfy or disturb a later
    // one and the count of names at the end holds.
    TempFolder folder;
    const auto write = [&](const File& file) {
      const std::string path = folder.Path(file.name);
      // The path is returned all the same, so the run is asked for a file that does not exist.
      if (!file.bytes) return path;
      if (file.name.ends_with(".gz")) {
        testing::WriteGzip(path, *file.bytes);
      } else {
        folder.Write(file.name, *file.bytes);
      }
      return path;
    };
    const std::string a = write(c.a), b = write(c.b);
    // Written for every row, even one that sends its output elsewhere: out.cor must then still
    // hold the old text.
    const std::string out = folder.Write("out.cor", kOld);
    Args args;
    for (const std::string& option : c.options)
      args.push_back(Replace(option, "{DIR}", folder.Path()));
    args.insert(args.end(), {a, b});
    // Only added when the row has no -o of its own, so a row can test another output path.
    if (std::find(args.begin(), args.end(), "-o") == args.end())
      args.insert(args.end(), {"-o", out});
    const auto outcome = testing::RunCordot(args);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.name << ": " << outcome.err;
    // One check for both outcomes: a success must have replaced the old text, a failure must have
    // left it byte for byte.
    EXPECT_EQ(ReadFile(out), c.cor) << c.name;
    std::string err = Replace(Replace(c.err, "{A}", a), "{B}", b);
    // The whole of stderr is compared, so a row with an empty err also demands that the run prints
    // nothing there.
    EXPECT_EQ(outcome.err, Replace(err, "{DIR}", folder.Path())) << c.name;
    // Nothing else is left behind, not even a temporary file.
    EXPECT_EQ(folder.Names().size(), 1 + (c.a.bytes ? 1u : 0u) + (c.b.bytes ? 1u : 0u)) << c.name;
  }
}

TEST(CordotEdges, DamagedAndUnreadableFiles) {
  TempFolder folder;
  std::string letters;
  // A fixed pattern instead of random letters, so each run tests the same data: it begins ATGG and
  // repeats every 12 letters.
  for (int i = 0; i < 50000; ++i) letters += "ACGT"[(i * 7 + i / 3) % 4];
  const std::string whole = folder.Path("whole.fa.gz");
  testing::WriteGzip(whole, Fasta({{"a", letters}}));
  const std::string gzip = ReadFile(whole);
  const std::string b = folder.Write("b.fa", ">b\nACGT\n");
  // The damaged files are made from the bytes of a good one. The fixed part of a gzip header is 10
  // bytes long, so the garbage comes behind it. In the last row the escape byte must come out as
  // the four characters \x1B, so that the message cannot steer a terminal.
  const struct {
    const char* name;
    std::string a;
    std::string why;
    std::string shown_name = "";  // when the message shows the name otherwise
  } kCases[] = {
      {"a gzip file cut short", folder.Write("cut.fa.gz", gzip.substr(0, gzip.size() / 2)),
       "the file is damaged or cannot be read to its end."},
      {"a gzip file with garbage", folder.Write("bad.fa.gz", gzip.substr(0, 10) + "garbage!"),
       "the file is damaged or cannot be read to its end."},
      {"a folder", folder.Path(), "Dateizugriff verweigert."},
      {"a name with an escape sequence, shown harmless", folder.Path("a\x1B[2J.fa"),
       "Datei nicht gefunden.", folder.Path("a\\x1B[2J.fa")},
  };
  for (const auto& c : kCases) {
    const auto outcome = testing::RunCordot({c.a, b, "-o", folder.Path("out.cor")});
    EXPECT_EQ(outcome.exit_code, 1) << c.name;
    EXPECT_EQ(outcome.err,
              "cordot: " + (c.shown_name.empty() ? c.a : c.shown_name) + ": " + c.why + "\n")
        << c.name;
  }
  // The counter-check: the undamaged file goes through with the same B and output path, so the
  // failures above come from the damage and not from the letters or the setup.
  EXPECT_EQ(testing::RunCordot({whole, b, "-o", folder.Path("out.cor")}).exit_code, 0);
}

// Exit code 2 is for a wrong command line, 1 for a file that fails. The test creates none of the
// named files, so a 2 also shows that the command line is judged before a missing input is
// reported.
TEST(CordotEdges, UsageErrorsExitWithTwo) {
  // 0 and 33 lie just outside the word lengths 1 to 32, whose ends the table above accepts.
  const Args kCases[] = {
      {},
      {"a.fa"},
      {"a.fa", "b.fa"},
      {"a.fa", "b.fa", "c.fa", "-o", "x.cor"},
      {"a.fa", "b.fa", "-o"},
      {"a.fa", "b.fa", "-o", ""},
      {"--word", "33", "a.fa", "b.fa", "-o", "x.cor"},
      {"--word", "0", "a.fa", "b.fa", "-o", "x.cor"},
      {"--word", "1x", "a.fa", "b.fa", "-o", "x.cor"},
      {"--word", "4", "--word", "5", "a.fa", "b.fa", "-o", "x.cor"},
      {"--strand", "both", "a.fa", "b.fa", "-o", "x.cor"},
      {"--scale", "0", "a.fa", "b.fa", "-o", "x.cor"},
      {"--scale", "-1", "a.fa", "b.fa", "-o", "x.cor"},
      {"--max-repeats", "-1", "a.fa", "b.fa", "-o", "x.cor"},
      {"--bogus", "a.fa", "b.fa", "-o", "x.cor"},
      {"", "b.fa", "-o", "x.cor"},
  };
  for (const Args& args : kCases) {
    const auto outcome = testing::RunCordot(args);
    std::string joined;
    // The brackets keep an empty argument visible in a failure message: {"", "b.fa"} shows as
    // [][b.fa].
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_EQ(outcome.exit_code, 2) << joined;
    EXPECT_NE(outcome.err.find("usage: cordot"), std::string::npos) << joined;
  }
  // Help that was asked for is no error: it goes to stdout, with exit code 0 and nothing but the
  // usage text.
  const auto help = testing::RunCordot({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kCordotUsage);
}

}  // namespace
}  // namespace corview
