/*
 * Checks Python-compatible JSON output: objects keep key insertion order, an indent argument
 * pretty-prints, non-finite floats are written as NaN and Infinity, and unwritable, truncated or
 * too-deep input throws std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json.hpp"

using vx::json::dumps;
using vx::json::parse;
using vx::json::Value;

TEST(Json, ObjectsKeepInsertionOrder) {
  Value v = parse(R"({"z": 1, "a": {"y": [], "b": {}}, "m": "中"})");
  EXPECT_EQ(dumps(v), R"({"z": 1, "a": {"y": [], "b": {}}, "m": "中"})");
  v["z"] = 3;  // an update keeps its place, as in a Python dict
  v["new"] = nullptr;
  EXPECT_EQ(dumps(v), R"({"z": 3, "a": {"y": [], "b": {}}, "m": "中", "new": null})");
  EXPECT_EQ(dumps(v["a"], 1), "{\n \"y\": [],\n \"b\": {}\n}");
}

TEST(Json, SpecialFloatsAreWrittenAsPythonDoes) {
  Value v = Value::array({std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e-05, 1e16, 2.0});
  EXPECT_EQ(dumps(v), "[NaN, Infinity, -Infinity, 1e-05, 1e+16, 2.0]");
}

TEST(Json, UnwritableValuesAndErrors) {
  EXPECT_THROW(dumps(Value::binary({1, 2})), std::invalid_argument);
  EXPECT_THROW(parse("[1,"), std::invalid_argument);
  Value deep = Value::array();
  // Wrapping kMaxDepth + 1 times around an empty array nests past the depth limit, so dumps
  // refuses it.
  for (int i = 0; i < vx::json::kMaxDepth + 1; ++i) deep = Value::array({deep});
  EXPECT_THROW(dumps(deep), std::invalid_argument);
  // A negative indent is written the same as indent 0.
  EXPECT_EQ(dumps(Value::array({1}), -3), dumps(Value::array({1}), 0));
}
