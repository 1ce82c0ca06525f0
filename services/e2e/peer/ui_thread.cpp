#include "peer/ui_thread.h"

namespace lark::peer {
namespace {

// A posted task: lParam holds a heap std::function that the loop runs and frees.
constexpr UINT kRunTask = WM_APP + 1;

}  // namespace

UiThread::UiThread() {
  std::promise<DWORD> ready;
  auto id = ready.get_future();
  thread_ = std::thread([this, &ready] { run(ready); });
  threadId_ = id.get();
}

UiThread::~UiThread() {
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

void UiThread::post(std::function<void()> task) {
  auto* heapTask = new std::function<void()>(std::move(task));
  PostThreadMessageW(threadId_, kRunTask, 0, reinterpret_cast<LPARAM>(heapTask));
}

void UiThread::run(std::promise<DWORD>& ready) {
  MSG msg;
  // The first call makes the thread's message queue, so posts cannot be lost.
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  ready.set_value(GetCurrentThreadId());
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kRunTask) {
      auto* task = reinterpret_cast<std::function<void()>*>(msg.lParam);
      (*task)();
      delete task;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace lark::peer
