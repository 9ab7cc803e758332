#include <gtest/gtest.h>

#include "core/regex.hpp"

using namespace vx::re;

TEST(Regex, Smoke) {
  Regex r(U"(a)(b)?");
  auto m = r.search(U"xa");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 1u);
}
