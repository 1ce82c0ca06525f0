// The common ground of the services tests: a fresh simulated machine, the two pipes with the
// peer connected, and the log lines a test produced.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <winsim/control.h>

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates and connects both pipes as start-up does, with the peer's ends open.
  void connectPeer();
  // The next message of the event pipe, or nullopt when none came, once everything queued for
  // it has been written or dropped.
  std::optional<std::string> nextEvent();

  // Log capture: everything written to standard output since startLog.
  void startLog();
  std::string logText();                // ends the capture
  std::vector<std::string> logLines();  // ends the capture

  std::optional<winsim::PipeClient> commandClient;
  std::optional<winsim::PipeClient> eventClient;

 private:
  bool capturing = false;
};

// A top-level window of that process, visible and shown normally unless said otherwise.
HWND addTestWindow(std::u16string title, DWORD processId, bool visible = true,
                   UINT showCmd = SW_SHOWNORMAL);

inline constexpr const char* commandPipeName = "\\\\.\\pipe\\LSWrite";
inline constexpr const char* eventPipeName = "\\\\.\\pipe\\Larkspindle";
