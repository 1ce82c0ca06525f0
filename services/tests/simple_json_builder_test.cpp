#include "simple_json_builder.h"

#include <gtest/gtest.h>

#include "list_payload.h"

TEST(SimpleJsonBuilder, MembersFollowTheEventInCallOrder) {
  SimpleJsonBuilder builder("sourceVolumeChange");
  builder.addString("id", "X");
  builder.addDouble("vol", 0.42);
  builder.addBool("isDefault", true);
  builder.addInt("type", 0);
  builder.closeObject();
  EXPECT_EQ(builder.getText(),
            R"({"event":"sourceVolumeChange","id":"X","vol":0.420000,"isDefault":true,"type":0})");
}

TEST(SimpleJsonBuilder, EmptyNamesKeysAndValuesAreKept) {
  SimpleJsonBuilder builder("");
  builder.addString("", "");
  builder.closeObject();
  EXPECT_EQ(builder.getText(), R"({"event":"","":""})");
}

TEST(SimpleJsonBuilder, ValuesAreCopiedUnescaped) {
  SimpleJsonBuilder builder("app");
  builder.addString("k", "a\\b\"");
  EXPECT_EQ(builder.getText(), "{\"event\":\"app\",\"k\":\"a\\b\"\"");
  EXPECT_EQ(builder.getText(), builder.getText());  // getText leaves the text as it is
}

TEST(SimpleJsonBuilder, NumberForms) {
  struct Case {
    double value;
    const char* text;
  };
  for (Case c : {Case{0.42, "0.420000"}, Case{1, "1.000000"}, Case{0, "0.000000"},
                 Case{0.0000004, "0.000000"}, Case{-0.25, "-0.250000"}, Case{0.5, "0.500000"}}) {
    SimpleJsonBuilder builder("e");
    builder.addDouble("v", c.value);
    EXPECT_EQ(builder.getText(), std::string(R"({"event":"e","v":)") + c.text) << c.value;
  }
  SimpleJsonBuilder builder("e");
  builder.addInt("a", -5);
  builder.addInt("b", -2147483647 - 1);
  builder.addBool("c", false);
  EXPECT_EQ(builder.getText(), R"({"event":"e","a":-5,"b":-2147483648,"c":false)");
}

TEST(ListPayload, EveryElementIsFollowedByAComma) {
  EXPECT_EQ(ListPayload().close(), "[]");
  ListPayload one;
  one.add("{A}");
  EXPECT_EQ(one.close(), "[{A},]");
  ListPayload two;
  two.add("{A}");
  two.add("{B}");
  EXPECT_EQ(two.close(), "[{A},{B},]");
}
