/// @file page_lint_test.cpp Every page document loads with every model the
/// application adds without one toolkit warning.
#include <gtest/gtest.h>

#include "pages/support/page_kit.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

}  // namespace

void PrintTo(const PageDocument& document, std::ostream* out) { *out << document.file; }

namespace {

class PageLint : public ::testing::TestWithParam<PageDocument> {};

TEST_P(PageLint, LoadsWithoutAWarning) {
  PageKit kit;
  ASSERT_EQ(kit.error(), "");
  LogCapture log;
  ASSERT_TRUE(kit.load(GetParam()).has_value());
  kit.headless().frame();
  EXPECT_EQ(log.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLint, ::testing::ValuesIn(page_documents()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param.file).stem().string();
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});

}  // namespace
}  // namespace pvr::test
