#pragma once

#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "cordot/Cordot.h"

namespace corview::testing {

struct CordotOutcome {
  int exit_code;
  std::string out;
  std::string err;
};

inline CordotOutcome RunCordot(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = CordotMain(args, out, err, false);
  return {code, out.str(), err.str()};
}

// A FASTA text of named records, `width` letters a line (0: one line each).
inline std::string Fasta(const std::vector<std::pair<std::string, std::string>>& records,
                         std::size_t width = 0) {
  std::string text;
  for (const auto& [name, letters] : records) {
    text += ">" + name + "\n";
    for (std::size_t i = 0; i < letters.size(); i += width == 0 ? letters.size() : width) {
      text += letters.substr(i, width == 0 ? std::string::npos : width) + "\n";
    }
  }
  return text;
}

// Writes `bytes` gzip-compressed (as gzip itself does, not in blocks) to `path`.
inline void WriteGzip(const std::string& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
}

}  // namespace corview::testing
