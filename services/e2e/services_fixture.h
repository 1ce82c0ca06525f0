// A test with its own LarkspindleServices process, connected through both pipes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <string_view>

#include "peer/pipe_client.h"
#include "peer/services_process.h"
#include "peer/wait.h"

namespace lark::e2e {

using peer::milliseconds;

// Wine may take seconds to start a program on a loaded machine.
inline constexpr milliseconds kStartTimeout{20000};
inline constexpr milliseconds kReplyTimeout{5000};
inline constexpr milliseconds kExitTimeout{5000};

inline constexpr char kForceCloseLine[] = "Force closed received, shutting down the service";

// The log line of one command text.
std::string incomingLine(std::string_view text);

// The "0104-" list element of a window of this process with that title.
std::string windowElement(const std::wstring& title);

// How often `part` occurs in `text`, overlaps counted.
size_t occurrences(const std::string& text, const std::string& part);

class ServicesTest : public ::testing::Test {
 protected:
  // Starts the process and connects; tests that connect on their own say so.
  explicit ServicesTest(bool connect = true,
                        peer::ServicesProcess::Start start = peer::ServicesProcess::Start::kRunning)
      : services_(start), connect_(connect) {}

  void SetUp() override;
  // Ends the process with "forceClose" if it still runs, killing it if that does not work.
  void TearDown() override;

  void send(std::string_view bytes);
  // The next unclaimed message with this code, or a failure.
  std::string reply(std::string_view code, milliseconds timeout = kReplyTimeout);
  // Returns once the process has handled everything sent before: sends a tagged
  // "requestMouseLocation", waits for its log line and claims its "0103-" reply (so earlier
  // "0103-" replies must have been claimed already).
  void settle();
  // The lines starting with "Incoming message: ", the settling ones left out.
  std::vector<std::string> incomingLines() const;
  // The messages received, without the foreground watcher's "0001-" and settling replies.
  std::vector<std::string> repliesReceived() const;

  peer::ServicesProcess services_;
  peer::PipePeer peer_;

 private:
  bool connect_;
  int settles_ = 0;
  std::vector<size_t> settleReplies_;
};

}  // namespace lark::e2e
