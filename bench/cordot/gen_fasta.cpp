// Makes the benchmark's sequence pair: A, random letters; B, A with a share of its letters
// substituted and a few segments inverted (reverse-complemented in place). Both as FASTA with
// 60 letters a line. The same seed gives the same files.
//
//   gen_fasta LETTERS SUBSTITUTED INVERSIONS SEED A.fa B.fa
//   e.g. gen_fasta 5000000 0.01 5 20261215 a.fa b.fa
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>

namespace {

bool WriteFasta(const char* path, const char* name, const std::string& letters) {
  std::ofstream out(path, std::ios::binary);
  out << '>' << name << '\n';
  for (std::size_t i = 0; i < letters.size(); i += 60) out << letters.substr(i, 60) << '\n';
  return static_cast<bool>(out.flush());
}

char Complement(char c) { return c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A'; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  const auto letters = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
  const double substituted = std::strtod(argv[2], nullptr);
  const int inversions = std::atoi(argv[3]);
  std::mt19937_64 rng(std::strtoull(argv[4], nullptr, 10));
  const char kBases[] = "ACGT";
  std::string a(letters, 'A');
  for (char& c : a) c = kBases[rng() % 4];
  std::string b = a;
  std::bernoulli_distribution change(substituted);
  for (char& c : b) {
    if (change(rng)) c = kBases[(std::string("ACGT").find(c) + 1 + rng() % 3) % 4];
  }
  // Inversions of 0.2 % to 1 % of the length each, at random places.
  for (int i = 0; i < inversions && letters > 1000; ++i) {
    const std::size_t length = letters / 500 + rng() % (letters / 125);
    const std::size_t from = rng() % (letters - length);
    std::string piece = b.substr(from, length);
    for (std::size_t k = 0; k < length; ++k) b[from + k] = Complement(piece[length - 1 - k]);
  }
  return WriteFasta(argv[5], "A", a) && WriteFasta(argv[6], "B", b) ? 0 : 1;
}
