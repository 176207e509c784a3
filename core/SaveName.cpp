/*
 * Completes a chosen file name for saving, so "plot" with ".bmp" becomes "plot.bmp".
 */
#include "core/SaveName.h"

namespace corview {

std::string CompleteSaveName(const std::string& name, std::string_view extension) {
  if (name.size() >= extension.size() && name.ends_with(extension)) return name;
  return name + std::string(extension);
}

}  // namespace corview
