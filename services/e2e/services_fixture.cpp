#include "services_fixture.h"

#include <algorithm>
#include <iostream>

#include "peer/text.h"

namespace lark::e2e {
namespace {

constexpr char kSettleTag[] = "requestMouseLocation#settle-";

}  // namespace

std::string incomingLine(std::string_view text) {
  return "Incoming message: " + std::string(text) + "|";
}

std::string windowElement(const std::wstring& title) {
  return R"({"event":"app","process":")" + peer::jsonEscaped(peer::ownImagePath()) +
         R"(","title":")" + peer::jsonEscaped(peer::toUtf8(title)) + R"("})";
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void ServicesTest::SetUp() {
  ASSERT_TRUE(services_.started()) << services_.error();
  if (connect_) {
    ASSERT_TRUE(peer_.connect(kStartTimeout)) << "pipes not reachable; stdout:\n"
                                              << services_.out().dump();
  }
}

void ServicesTest::TearDown() {
  if (services_.running() && peer_.commands.isOpen()) {
    peer_.commands.send("forceClose");
    services_.waitForExit(kExitTimeout);
  }
  if (services_.terminate()) ADD_FAILURE() << "the services process did not stop; killed";
  if (HasFailure()) {
    std::cout << "services stdout:\n"
              << services_.out().dump() << "services stderr:\n"
              << services_.err().dump() << "event pipe:\n"
              << peer_.events.dump();
  }
  peer_.close();
}

void ServicesTest::send(std::string_view bytes) {
  ASSERT_TRUE(peer_.commands.send(bytes)) << "write to the command pipe failed";
}

std::string ServicesTest::reply(std::string_view code, milliseconds timeout) {
  auto message = peer_.events.take(code, timeout);
  if (!message) {
    ADD_FAILURE() << "no " << code << " message within " << timeout.count() << " ms";
    return {};
  }
  return message->text;
}

void ServicesTest::settle() {
  const std::string command = kSettleTag + std::to_string(++settles_);
  const size_t from = services_.out().size();
  send(command);
  ASSERT_TRUE(services_.out().waitFor(incomingLine(command), kReplyTimeout, from))
      << "the process did not get to " << command;
  auto settled = peer_.events.take("0103-", kReplyTimeout);
  ASSERT_TRUE(settled) << "no reply to " << command;
  settleReplies_.push_back(settled->seq);
}

std::vector<std::string> ServicesTest::incomingLines() const {
  std::vector<std::string> result;
  for (const auto& line : services_.out().lines()) {
    if (line.rfind("Incoming message: ", 0) == 0 && line.find(kSettleTag) == std::string::npos) {
      result.push_back(line);
    }
  }
  return result;
}

std::vector<std::string> ServicesTest::repliesReceived() const {
  std::vector<std::string> result;
  for (const auto& m : peer_.events.all()) {
    const bool settling =
        std::find(settleReplies_.begin(), settleReplies_.end(), m.seq) != settleReplies_.end();
    if (!settling && m.text.rfind("0001-", 0) != 0) result.push_back(m.text);
  }
  return result;
}

}  // namespace lark::e2e
