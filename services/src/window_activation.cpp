#include "window_activation.h"

#include "com_release.h"
#include "logging.h"
#include "platform.h"
#include "process_image_path.h"
#include "text_helpers.h"
#include "visible_windows.h"

namespace {

constexpr DWORD imagePathBufferSize = 260;

static_assert(sizeof(WINDOWPLACEMENT) == 44);

// Focuses the window through UI Automation; whatever the outcome, the search ends here.
void focusWindow(HWND window) {
  IUIAutomation* automation = nullptr;
  IUIAutomationElement* element = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUIAutomation, reinterpret_cast<LPVOID*>(&automation));
  if (SUCCEEDED(hr)) hr = automation->ElementFromHandle(window, &element);
  if (SUCCEEDED(hr)) element->SetFocus();
  SafeRelease(&element);
  SafeRelease(&automation);
}

// True when the window was the one: its path matched and its placement could be read.
bool tryActivate(HWND window, const std::string& partial) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  std::optional<std::string> path = readProcessImagePath(processId, imagePathBufferSize);
  if (!path || !containsIgnoreCase(*path, partial)) return false;
  logLine("Found process to activate: " + *path);

  WINDOWPLACEMENT placement{};
  placement.length = sizeof(WINDOWPLACEMENT);
  if (!GetWindowPlacement(window, &placement)) return false;
  if (placement.showCmd == SW_SHOWMINIMIZED) ShowWindow(window, SW_RESTORE);
  focusWindow(window);
  return true;
}

}  // namespace

void activateWindowByProcess(std::string partial) {
  CoInitialize(nullptr);
  for (HWND window : collectVisibleWindows()) {
    if (tryActivate(window, partial)) break;
  }
  CoUninitialize();
}
