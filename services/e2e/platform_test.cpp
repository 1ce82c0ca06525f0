// What the simulated platform models, on the real one: the twins of winsim's tests of named
// pipes, windows and code page 932, run from the same tables (winsim/tests/measured_under_wine.h),
// and winsim's tests of events themselves (winsim/tests/event_tests.h).
// No services process takes part.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "event_tests.h"  // the tests of events, also run against winsim
#include "measured_under_wine.h"
#include "peer/test_window.h"
#include "peer/ui_thread.h"
#include "peer/win.h"

namespace lark::e2e {
namespace {

constexpr char kPipeName[] = "\\\\.\\pipe\\LarkPlatformTest";

HANDLE createServer() {
  return CreateNamedPipeA(kPipeName, measured::pipeOpenMode, measured::pipeMode,
                          PIPE_UNLIMITED_INSTANCES, measured::pipeBuffer, measured::pipeBuffer, 0,
                          nullptr);
}

// The peer's end, overlapped and in message read mode, as the test peer opens the event pipe.
HANDLE openClient() {
  HANDLE client = CreateFileA(kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (client == INVALID_HANDLE_VALUE) return client;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(client, &mode, nullptr, nullptr);
  return client;
}

using measured::Part;

// One overlapped read of the client.
class ClientRead {
 public:
  ClientRead(HANDLE client, DWORD size) : client_(client), buffer_(size) {
    overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const BOOL ok = ReadFile(client_, buffer_.data(), size, nullptr, &overlapped_);
    pending_ = !ok && GetLastError() == ERROR_IO_PENDING;
  }
  ~ClientRead() { CloseHandle(overlapped_.hEvent); }
  ClientRead(const ClientRead&) = delete;
  ClientRead& operator=(const ClientRead&) = delete;

  bool pending() const { return pending_; }

  // The part it got within the wait; nullopt, the read cancelled, when none came.
  std::optional<std::pair<Part, std::string>> finish(DWORD waitMs) {
    if (WaitForSingleObject(overlapped_.hEvent, waitMs) != WAIT_OBJECT_0) CancelIo(client_);
    DWORD got = 0;
    const BOOL ok = GetOverlappedResult(client_, &overlapped_, &got, TRUE);
    if (!ok && GetLastError() != ERROR_MORE_DATA) return std::nullopt;
    return std::pair{Part{got, !ok}, std::string(buffer_.data(), got)};
  }

 private:
  HANDLE client_;
  std::vector<char> buffer_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// Twin: winsim/tests/pipes_test.cpp, Pipes.ServerWritesAsUnderWine.
class PipeWrites : public ::testing::TestWithParam<measured::PipeWrite> {};

TEST_P(PipeWrites, AsWinsimModelsThem) {
  const measured::PipeWrite& c = GetParam();
  HANDLE server = createServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  OVERLAPPED connect{};
  ConnectNamedPipe(server, &connect);
  HANDLE client = openClient();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  const std::string queued(c.queued, 'q');
  if (!queued.empty()) {
    ASSERT_TRUE(
        WriteFile(server, queued.data(), static_cast<DWORD>(queued.size()), &written, nullptr));
    ASSERT_EQ(written, queued.size());
  }
  std::unique_ptr<ClientRead> read;
  if (c.pendingRead > 0) {
    read = std::make_unique<ClientRead>(client, static_cast<DWORD>(c.pendingRead));
    ASSERT_TRUE(read->pending());
  }

  std::string message(c.size, '\0');
  for (size_t i = 0; i < c.size; ++i) message[i] = static_cast<char>('a' + i % 26);
  SetLastError(0xbeef);
  written = 0xdead;
  EXPECT_TRUE(WriteFile(server, message.data(), static_cast<DWORD>(c.size), &written, nullptr));
  EXPECT_EQ(GetLastError(), 0xbeefu);  // left as it was
  EXPECT_EQ(written, c.written);

  std::vector<Part> parts;
  std::string got;
  if (!read) read = std::make_unique<ClientRead>(client, measured::laterReads);
  while (auto part = read->finish(50)) {
    parts.push_back(part->first);
    got += part->second;
    read = std::make_unique<ClientRead>(client, measured::laterReads);
  }
  read.reset();
  EXPECT_EQ(parts, c.parts);
  ASSERT_GE(got.size(), queued.size());
  EXPECT_EQ(got, queued + message.substr(0, got.size() - queued.size()));

  // Whatever was lost of a message, the next one arrives alone and whole.
  ASSERT_TRUE(WriteFile(server, "next", 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  ClientRead next(client, 65536);
  auto part = next.finish(1000);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->second, "next");
  EXPECT_FALSE(part->first.moreData);

  CloseHandle(client);
  CloseHandle(server);
}

std::string caseName(const ::testing::TestParamInfo<measured::PipeWrite>& c) {
  return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(Measured, PipeWrites, ::testing::ValuesIn(measured::pipeWrites()),
                         caseName);

// Twin: winsim/tests/pipes_test.cpp, Pipes.ConnectAndDisconnectThroughAnInstancesLifeAsUnderWine.
TEST(PipeInstance, ConnectAndDisconnectThroughItsLife) {
  HANDLE server = createServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = INVALID_HANDLE_VALUE;
  std::vector<HANDLE> cutOff;  // client ends the server disconnected
  int number = 0;
  for (const measured::PipeLifeStep& step : measured::pipeLife()) {
    SCOPED_TRACE("step " + std::to_string(++number));
    OVERLAPPED overlapped{};
    DWORD written = 0;
    BOOL ok = TRUE;
    SetLastError(0xbeef);
    switch (step.action) {
      case measured::PipeAction::Connect:
        ok = ConnectNamedPipe(server, &overlapped);
        break;
      case measured::PipeAction::Disconnect:
        ok = DisconnectNamedPipe(server);
        if (ok) cutOff.push_back(std::exchange(client, INVALID_HANDLE_VALUE));
        break;
      case measured::PipeAction::Write:
        ok = WriteFile(server, "x", 1, &written, nullptr);
        break;
      case measured::PipeAction::Open:
        client = openClient();
        ok = client != INVALID_HANDLE_VALUE ? TRUE : FALSE;
        break;
      case measured::PipeAction::CloseClient:
        CloseHandle(std::exchange(client, INVALID_HANDLE_VALUE));
        break;
    }
    EXPECT_EQ(ok, step.ok);
    if (!step.ok && step.action != measured::PipeAction::Open) {
      EXPECT_EQ(GetLastError(), step.error);
    }
  }
  for (HANDLE end : cutOff) {
    if (end != INVALID_HANDLE_VALUE) CloseHandle(end);
  }
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  CloseHandle(server);
}

// Top-level windows of this process, named A, B, C... in creation order.
class Windows : public ::testing::Test {
 protected:
  void create(bool visible) {
    const std::wstring title(1, static_cast<wchar_t>(L'A' + windows_.size()));
    windows_.push_back(std::make_unique<peer::TestWindow>(
        ui_, title, RECT{100, 100, 400, 300},
        visible ? peer::TestWindow::Show::kVisible : peer::TestWindow::Show::kHidden));
  }
  void show(char name, int command) { windows_[name - 'A']->show(command); }
  void destroy(char name) { windows_[name - 'A'].reset(); }

  // The names of this test's windows in the order EnumWindows reports them.
  std::string order() const {
    std::vector<HWND> all;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    std::string names;
    for (HWND window : all) {
      for (size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i] && windows_[i]->hwnd() == window) names += static_cast<char>('A' + i);
      }
    }
    return names;
  }

  static BOOL CALLBACK collect(HWND window, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
  }

  peer::UiThread ui_;
  std::vector<std::unique_ptr<peer::TestWindow>> windows_;
};

// Twin: winsim/tests/desktop_test.cpp, Desktop.ZOrderFollowsCreationAndShowWindowAsUnderWine.
TEST_F(Windows, EnumWindowsGoesInZOrderTopFirst) {
  for (const measured::ZOrderStep& step : measured::zOrder()) {
    switch (step.action) {
      case measured::WindowAction::Create:
      case measured::WindowAction::CreateHidden:
        create(step.action == measured::WindowAction::Create);
        break;
      case measured::WindowAction::Show:
        show(step.window, step.command);
        break;
      case measured::WindowAction::Destroy:
        destroy(step.window);
        break;
    }
    EXPECT_EQ(order(), step.order) << "after a step on " << step.window;
  }
}

// Twin: winsim/tests/desktop_test.cpp, Desktop.GetWindowPlacementTakesAnyLengthAndSetsIt.
TEST_F(Windows, GetWindowPlacementTakesAnyLengthAndSetsIt) {
  create(true);
  create(true);
  show('B', SW_MINIMIZE);
  for (UINT length : measured::placementLengths) {
    for (auto [name, showCmd] : {std::pair{'A', SW_SHOWNORMAL}, std::pair{'B', SW_SHOWMINIMIZED}}) {
      WINDOWPLACEMENT placement{};
      placement.length = length;
      SetLastError(0xbeef);
      EXPECT_TRUE(GetWindowPlacement(windows_[name - 'A']->hwnd(), &placement)) << length;
      EXPECT_EQ(GetLastError(), 0xbeefu) << length;
      EXPECT_EQ(placement.length, 44u) << length;
      EXPECT_EQ(placement.showCmd, static_cast<UINT>(showCmd)) << length;
    }
  }
}

// Twin: winsim/tests/text_test.cpp, OemCodePage.CodePage932AsMeasuredUnderWine.
TEST(CodePage932, ConvertsAsWinsimModelsIt) {
  for (const measured::Cp932Conversion& c : measured::cp932Conversions()) {
    SCOPED_TRACE(c.name);
    char buffer[64];
    BOOL used = 2;
    const int result =
        WideCharToMultiByte(932, 0, reinterpret_cast<LPCWCH>(c.text.c_str()),
                            static_cast<int>(c.text.size()), buffer, sizeof buffer, nullptr, &used);
    EXPECT_EQ(std::string(buffer, result > 0 ? static_cast<size_t>(result) : 0), c.bytes);
    EXPECT_EQ(used != FALSE, c.usedDefault);
  }
  const LPCWCH sized = reinterpret_cast<LPCWCH>(measured::cp932SizedText);
  char buffer[8];
  EXPECT_EQ(WideCharToMultiByte(932, 0, sized, -1, nullptr, 0, nullptr, nullptr),
            measured::cp932SizedBytes);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, sized, -1, buffer, measured::cp932SizedBytes - 1, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
}  // namespace lark::e2e
