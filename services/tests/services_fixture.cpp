#include "services_fixture.h"

#include <sstream>

#include "audio_volume_object.h"
#include "event_pipe.h"

void ServicesTest::SetUp() {
  winsim::reset();
  winsim::setSleepScale(0);
}

void ServicesTest::TearDown() {
  // No watcher outlives its test; a notification under way ends before the pipes go.
  releaseAudioSources(outputSources);
  releaseAudioSources(inputSources);
  winsim::waitForAudioNotifications();
  if (capturing) ::testing::internal::GetCapturedStdout();
  commandClient.reset();
  eventClient.reset();
}

void ServicesTest::connectPeer() {
  createPipes();
  connectCommandPipe();
  connectEventPipe();
  commandClient = winsim::PipeClient::connect(commandPipeName);
  eventClient = winsim::PipeClient::connect(eventPipeName);
  ASSERT_TRUE(commandClient.has_value());
  ASSERT_TRUE(eventClient.has_value());
}

std::optional<std::string> ServicesTest::nextEvent() {
  waitForEventMessages();  // the watchers' events are written by the writer thread
  return eventClient->read(std::chrono::milliseconds(0));
}

void ServicesTest::startLog() {
  ::testing::internal::CaptureStdout();
  capturing = true;
}

std::string ServicesTest::logText() {
  capturing = false;
  return ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> ServicesTest::logLines() {
  std::vector<std::string> lines;
  std::istringstream stream(logText());
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

HWND addTestWindow(std::u16string title, DWORD processId, bool visible, UINT showCmd) {
  winsim::Window window;
  window.title = std::move(title);
  window.processId = processId;
  window.visible = visible;
  window.showCmd = showCmd;
  return winsim::addWindow(window);
}
