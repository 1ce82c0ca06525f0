// Arbitrary bytes as one message on the command pipe, through the real read and dispatch,
// against a small simulated desktop.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <winsim/control.h>

#include "audio_volume_object.h"
#include "command_loop.h"
#include "event_pipe.h"

namespace {

void setUpDesktop() {
  winsim::reset();
  winsim::setSleepScale(0);
  winsim::setScreen({-1920, 0, 1920, 1080});
  winsim::addProcess(10, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
  winsim::addProcess(20, "\\Device\\HarddiskVolume2\\Media\\player.exe", /*openable=*/false);
  winsim::Window editor;
  editor.title = u"doc \"1\" \\ \t";
  editor.processId = 10;
  editor.showCmd = SW_SHOWMINIMIZED;
  winsim::addWindow(editor);
  winsim::Window player;
  player.title = u"song";
  player.processId = 20;
  winsim::setForegroundWindow(winsim::addWindow(player));

  // Sources whose ids the seeds name, one with a name that needs escaping.
  const std::u16string speakers = u"{0.0.0.00000000}.{00000001-0000-4000-8000-000000000000}";
  const std::u16string microphone = u"{0.0.1.00000000}.{00000002-0000-4000-8000-000000000000}";
  winsim::addAudioEndpoint(
      {speakers, eRender, u"Speakers \"1\" \\ \t", DEVICE_STATE_ACTIVE, 0.42f});
  winsim::addAudioEndpoint({microphone, eCapture, u"Microphone"});
  winsim::setDefaultAudioEndpoint(eRender, speakers);
  winsim::setDefaultAudioEndpoint(eCapture, microphone);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every command logs; the fuzzer's own report goes to standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // "forceClose" ends the process by design; the rest of its handling is the dispatch itself.
  if (text.find("forceClose") != std::string_view::npos) return -1;

  setUpDesktop();
  createPipes();
  connectCommandPipe();
  connectEventPipe();
  std::optional<winsim::PipeClient> command = winsim::PipeClient::connect("\\\\.\\pipe\\LSWrite");
  std::optional<winsim::PipeClient> events =
      winsim::PipeClient::connect("\\\\.\\pipe\\Larkspindle");
  if (!command || !events) __builtin_trap();
  command->write(text);
  while (commandLoopStep()) {
  }
  // No watcher of this input outlives it, nor does a notification under way.
  releaseAudioSources(outputSources);
  releaseAudioSources(inputSources);
  winsim::waitForAudioNotifications();
  while (events->read()) {
  }
  return 0;
}
