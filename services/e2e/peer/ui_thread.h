// A thread with a message loop: the peer's windows and its low-level mouse hook live on it,
// since both are served only while their thread pumps messages.
#pragma once

#include <functional>
#include <future>
#include <thread>

#include "peer/win.h"

namespace lark::peer {

class UiThread {
 public:
  UiThread();
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Runs `task` on the UI thread and returns its result.
  template <class Task>
  auto call(Task task) -> decltype(task()) {
    using Result = decltype(task());
    std::packaged_task<Result()> packaged(std::move(task));
    auto result = packaged.get_future();
    post([&packaged] { packaged(); });
    return result.get();
  }

 private:
  void post(std::function<void()> task);
  void run(std::promise<DWORD>& ready);

  std::thread thread_;
  DWORD threadId_ = 0;
};

}  // namespace lark::peer
