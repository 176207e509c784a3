/*
 * Runs a table of names and extensions through CompleteSaveName and compares each result with the
 * full name expected.
 */
#include <gtest/gtest.h>

#include "core/SaveName.h"

namespace corview {
namespace {

// The match is case-sensitive and only at the very end: plot.BMP still gains .bmp, and the
// trailing space in "a.cor " brings a second .cor. A name that is nothing but the extension stays
// unchanged.
TEST(CompleteSaveName, AppendsTheExtensionUnlessTheNameEndsInItExactly) {
  const struct {
    const char* name;
    const char* extension;
    const char* completed;
  } kCases[] = {
      {"D:\\data\\plot", ".bmp", "D:\\data\\plot.bmp"},
      {"D:\\data\\plot.bmp", ".bmp", "D:\\data\\plot.bmp"},
      {"D:\\data\\plot.BMP", ".bmp", "D:\\data\\plot.BMP.bmp"},
      {"D:\\data\\plot.Bmp", ".bmp", "D:\\data\\plot.Bmp.bmp"},
      {"D:\\data\\plot.bmpx", ".bmp", "D:\\data\\plot.bmpx.bmp"},
      {"D:\\data\\plot.bm", ".bmp", "D:\\data\\plot.bm.bmp"},
      {"abc", ".bmp", "abc.bmp"},
      {".bmp", ".bmp", ".bmp"},
      {"result", ".cor", "result.cor"},
      {"result.cor", ".cor", "result.cor"},
      {"result.COR", ".cor", "result.COR.cor"},
      {"a.cor.txt", ".cor", "a.cor.txt.cor"},
      {"a.cor ", ".cor", "a.cor .cor"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CompleteSaveName(c.name, c.extension), c.completed) << c.name;
  }
}

}  // namespace
}  // namespace corview
