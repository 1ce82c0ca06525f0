// How the command loop cuts, logs and selects commands.
#include <string>
#include <vector>

#include "services_fixture.h"

namespace lark::e2e {
namespace {

using namespace std::string_literals;

struct FramingCase {
  const char* name;
  std::string message;
  std::vector<std::string> incoming;  // every "Incoming message: " line it gives
  std::vector<std::string> replies;   // the codes of its replies, in order
  std::vector<std::string> logged;    // further lines it must log
};

const std::string kLongPadding(1100 - 10, 'x');

std::vector<FramingCase> framingCases() {
  const std::string exact1024 = std::string(1024 - 20, 'y') + "requestMouseLocation";
  const std::string over1024 = std::string(1025 - 20, 'z') + "requestMouseLocation";
  return {
      {"UnknownWord", "hello", {incomingLine("hello")}, {}, {}},
      {"CapitalForceClose", "ForceClose", {incomingLine("ForceClose")}, {}, {}},
      {"Empty", "", {incomingLine("")}, {}, {}},
      {"BytesAfterNulDropped", "hello\0forceClose"s, {incomingLine("hello")}, {}, {}},
      {"NulHidesLaterWord",
       "requestMouseLocation\0listSystemProcesses"s,
       {incomingLine("requestMouseLocation")},
       {"0103-"},
       {}},
      {"WordAnywhere",
       "??requestMouseLocation",
       {incomingLine("??requestMouseLocation")},
       {"0103-"},
       {}},
      {"EarlierWordWins",
       "requestMouseLocation listSystemProcesses",
       {incomingLine("requestMouseLocation listSystemProcesses")},
       {"0104-"},
       {}},
      {"Exactly1024Bytes", exact1024, {incomingLine(exact1024)}, {"0103-"}, {}},
      {"Oversized1025Bytes", over1024, {}, {}, {"Discarded a message longer than 1024 bytes"}},
      {"OversizedTailNeverRuns",
       kLongPadding + "forceClose",
       {},
       {},
       {"Discarded a message longer than 1024 bytes"}},
  };
}

class FramingTest : public ServicesTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(FramingTest, LogsAndAnswersOnlyWhatTheMessageSelects) {
  const FramingCase& c = GetParam();
  send(c.message);
  for (const auto& code : c.replies) reply(code);
  settle();

  EXPECT_EQ(incomingLines(), c.incoming);
  std::vector<std::string> codes;
  for (const auto& r : repliesReceived()) codes.push_back(r.substr(0, 5));
  EXPECT_EQ(codes, c.replies);
  for (const auto& line : c.logged) EXPECT_EQ(services_.out().count(line), 1u) << line;
  EXPECT_TRUE(services_.running());
}

std::string caseName(const ::testing::TestParamInfo<FramingCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Messages, FramingTest, ::testing::ValuesIn(framingCases()), caseName);

// Three oversized messages in a row: each is dropped whole and the loop keeps serving.
TEST_F(ServicesTest, OversizedMessagesAreDiscardedOneByOne) {
  for (int i = 0; i < 3; ++i) send(kLongPadding + "forceClose");
  settle();
  EXPECT_EQ(services_.out().count("Discarded a message longer than 1024 bytes"), 3u);
  EXPECT_TRUE(incomingLines().empty());
  EXPECT_TRUE(services_.running());
}

TEST_F(ServicesTest, ForceCloseInsideAnotherCommandEndsTheProcess) {
  send("activateWindow:forceClose");
  EXPECT_EQ(services_.waitForExit(kExitTimeout), 0u);
  EXPECT_EQ(services_.out().count(kForceCloseLine), 1u);
  EXPECT_EQ(services_.out().count("Activating window with partial: forceClose"), 0u);
}

// Several messages written before the loop reads are still read one command each.
TEST_F(ServicesTest, BackToBackMessagesKeepTheirBoundaries) {
  const std::vector<std::string> burst = {"alpha", "requestMouseLocation", "beta",
                                          "requestMouseLocation", "gamma"};
  for (const auto& m : burst) send(m);
  ASSERT_FALSE(reply("0103-").empty());
  ASSERT_FALSE(reply("0103-").empty());
  settle();
  std::vector<std::string> expected;
  for (const auto& m : burst) expected.push_back(incomingLine(m));
  EXPECT_EQ(incomingLines(), expected);
}

}  // namespace
}  // namespace lark::e2e
