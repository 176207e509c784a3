/*
 * Cuts a point line into two views of its own bytes, copying only when y holds further commas.
 */
#include "coords/CoordReader.h"

#include <cstring>

namespace corview {

PointTexts SplitPointLine(std::string_view line, std::string& scratch) {
  const std::string_view::size_type comma = line.find(',');
  if (comma == std::string_view::npos) return {line, {}};
  const std::string_view rest = line.substr(comma + 1);
  if (rest.find(',') == std::string_view::npos) return {line.substr(0, comma), rest};
  // "3,4,5" gives x "3" and y "45"; without clearing, an earlier line's digits would lead y.
  scratch.clear();
  for (const char c : rest) {
    if (c != ',') scratch.push_back(c);
  }
  return {line.substr(0, comma), scratch};
}

}  // namespace corview
