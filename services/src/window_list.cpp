#include "window_list.h"

#include "json_escape.h"
#include "list_payload.h"
#include "logging.h"
#include "process_image_path.h"
#include "simple_json_builder.h"
#include "text_helpers.h"
#include "visible_windows.h"

namespace {

constexpr DWORD imagePathBufferSize = 256;

std::string buildWindowElement(HWND window) {
  std::string title = getWindowTitleUtf8(window);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // A path that cannot be read (process gone, higher rights, too long) goes out empty: the peer
  // still gets the window with its title.
  std::string path = readProcessImagePath(processId, imagePathBufferSize).value_or("");
  logLine("Processing (file path): " + path);

  SimpleJsonBuilder builder("app");
  builder.addString("process", escapeImagePath(path));
  builder.addString("title", escapeWindowTitle(title));
  builder.closeObject();
  return builder.getText();
}

}  // namespace

std::string buildProcessListJson() {
  logLine("Creating list of current processes");
  ListPayload payload;
  std::vector<HWND> windows = collectVisibleWindows();
  logLine("Windows enumed");
  for (HWND window : windows) payload.add(buildWindowElement(window));
  return payload.close();
}
