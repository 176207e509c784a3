// The main of the test programs whose code finds points with CollectPoints (the filter and the
// coordinate writer): `--point-scan=plain` runs every test on the plain word scan, which is
// what a processor without the vector instructions gets; without it the tests run on the form
// the processor selects. CMake registers each test once in either way.
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "core/PointScan.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--point-scan=plain") {
      corview::point_scan::UseForm(corview::point_scan::Form::kPlain);
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
