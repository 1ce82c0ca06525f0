#include "foreground_watcher.h"

#include "event_pipe.h"
#include "json_escape.h"
#include "process_image_path.h"
#include "simple_json_builder.h"
#include "text_helpers.h"

namespace {

constexpr DWORD imagePathBufferSize = 256;
constexpr DWORD passInterval = 500;

}  // namespace

void watchForegroundPass(ForegroundState& state, HANDLE pipe) {
  HWND window = GetForegroundWindow();
  // No foreground window (it is changing hands, or the desktop is locked): nothing to report, so
  // the pass is skipped and the state kept for the next one.
  if (window == nullptr) return;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  std::string title = getWindowTitleUtf8(window);

  if (state.lastProcessId != processId || state.lastTitle != title) {
    // A path that cannot be read goes out empty; the new title is still reported.
    std::string path = readProcessImagePath(processId, imagePathBufferSize).value_or("");
    state.lastTitle = title;
    SimpleJsonBuilder builder("applicationChange");
    builder.addString("process", escapeImagePath(path));
    builder.addString("title", escapeWindowTitle(title));
    builder.addString("debug", "1");
    builder.closeObject();
    postEventMessage(pipe, "0001-", builder.getText());
  }
  state.lastProcessId = processId;
}

void watchForegroundApplication() {
  ForegroundState state;
  for (;;) {
    watchForegroundPass(state, eventPipe);
    Sleep(passInterval);
  }
}
