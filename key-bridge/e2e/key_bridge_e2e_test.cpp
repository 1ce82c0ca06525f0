// The real LarkspindleLib2.dll under Wine: loaded and called as a JVM does, its input watched by a
// low-level keyboard hook.
#include <windows.h>

#include <jni.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using TapNative = void(JNICALL*)(JNIEnv*, jclass);
using KeyNative = void(JNICALL*)(JNIEnv*, jclass, jbyte);

constexpr DWORD kHookFlags = LLKHF_EXTENDED | LLKHF_INJECTED | LLKHF_ALTDOWN | LLKHF_UP;
// Marks the end of a call's input: whatever the hook sees before it came from the call.
constexpr BYTE kSentinelKey = VK_F24;

struct KeyEvent {
  WPARAM message;
  DWORD vk;
  DWORD scan;
  DWORD flags;  // masked with kHookFlags
  ULONG_PTR extraInfo;
};

void PrintTo(const KeyEvent& e, std::ostream* os) {
  char text[96];
  std::snprintf(text, sizeof text, "{msg 0x%llx vk 0x%lx scan 0x%lx flags 0x%lx extra %llu}",
                static_cast<unsigned long long>(e.message), e.vk, e.scan, e.flags,
                static_cast<unsigned long long>(e.extraInfo));
  *os << text;
}

bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.message == b.message && a.vk == b.vk && a.scan == b.scan && a.flags == b.flags &&
         a.extraInfo == b.extraInfo;
}

bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A WH_KEYBOARD_LL hook on a thread of its own: the system calls the hook through that thread's
// message loop.
class KeyboardHook {
 public:
  KeyboardHook() {
    std::promise<DWORD> started;
    auto threadId = started.get_future();
    thread_ = std::thread([this, &started] { run(started); });
    threadId_ = threadId.get();
  }
  KeyboardHook(const KeyboardHook&) = delete;
  KeyboardHook& operator=(const KeyboardHook&) = delete;
  ~KeyboardHook() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

  bool installed() const { return threadId_ != 0; }

  // The hook's events of what `action` injects, up to the sentinel that follows it; empty with
  // a failure when the sentinel does not arrive by the deadline.
  template <typename Action>
  std::vector<KeyEvent> eventsOf(Action action) {
    {
      std::lock_guard lock(mutex_);
      events_.clear();
    }
    action();
    keybd_event(kSentinelKey, 0, 0, 0);
    keybd_event(kSentinelKey, 0, KEYEVENTF_KEYUP, 0);

    std::unique_lock lock(mutex_);
    auto sentinelUp = [this] {
      return !events_.empty() && events_.back().vk == kSentinelKey &&
             (events_.back().flags & LLKHF_UP) != 0;
    };
    if (!changed_.wait_for(lock, std::chrono::seconds(10), sentinelUp)) {
      ADD_FAILURE() << "the hook saw no sentinel within 10 s";
      return {};
    }
    auto sentinel = std::find_if(events_.begin(), events_.end(),
                                 [](const KeyEvent& e) { return e.vk == kSentinelKey; });
    return std::vector<KeyEvent>(events_.begin(), sentinel);
  }

 private:
  static LRESULT CALLBACK hookProc(int code, WPARAM message, LPARAM lParam) {
    if (code == HC_ACTION) {
      const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
      {
        std::lock_guard lock(active_->mutex_);
        active_->events_.push_back(
            {message, key->vkCode, key->scanCode, key->flags & kHookFlags, key->dwExtraInfo});
      }
      active_->changed_.notify_all();
      // On a real machine the media and sleep keys would act: keep them from the system.
      if (!active_->wine_) return 1;
    }
    return CallNextHookEx(nullptr, code, message, lParam);
  }

  void run(std::promise<DWORD>& started) {
    active_ = this;
    wine_ = underWine();
    MSG msg;
    // Makes the thread's message queue before anyone posts WM_QUIT to it.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, hookProc, GetModuleHandleW(nullptr), 0);
    started.set_value(hook != nullptr ? GetCurrentThreadId() : 0);
    if (hook == nullptr) return;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(hook);
    active_ = nullptr;
  }

  static inline KeyboardHook* active_ = nullptr;
  std::thread thread_;
  DWORD threadId_ = 0;
  bool wine_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<KeyEvent> events_;
};

std::wstring besideThisProgram(const wchar_t* fileName) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, length);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1) + fileName;
}

// The JVM's view: the library loaded by path, the natives looked up by their JNI names.
class KeyBridge : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = LoadLibraryW(besideThisProgram(L"LarkspindleLib2.dll").c_str());
    hook_ = new KeyboardHook;
  }
  static void TearDownTestSuite() {
    delete hook_;
    hook_ = nullptr;
    if (library_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(library_));
    }
    library_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(library_, nullptr) << "LoadLibrary failed: " << GetLastError();
    ASSERT_TRUE(hook_->installed());
  }

  template <typename Native>
  static Native native(const char* method) {
    std::string name = std::string("Java_app_WindowsFuncJNI_") + method;
    FARPROC proc = GetProcAddress(library_, name.c_str());
    // Through void (*)(), the type that converts to and from any function pointer.
    return reinterpret_cast<Native>(reinterpret_cast<void (*)()>(proc));
  }

  // JNIEnv and jclass are unused by the library: null stands for both.
  static std::vector<KeyEvent> tap(const char* method) {
    TapNative call = native<TapNative>(method);
    if (call == nullptr) {
      ADD_FAILURE() << "no export for " << method;
      return {};
    }
    return hook_->eventsOf([call] { call(nullptr, nullptr); });
  }
  static std::vector<KeyEvent> press(const char* method, jbyte keyCode) {
    KeyNative call = native<KeyNative>(method);
    if (call == nullptr) {
      ADD_FAILURE() << "no export for " << method;
      return {};
    }
    return hook_->eventsOf([call, keyCode] { call(nullptr, nullptr, keyCode); });
  }

  static inline HMODULE library_ = nullptr;
  static inline KeyboardHook* hook_ = nullptr;
};

TEST_F(KeyBridge, ExportsTheTenNativesAndNoOnLoad) {
  for (const char* method :
       {"doMediaVolumeDown", "doMediaVolumeUp", "doMediaVolumeMute", "doMediaNextTrack",
        "doMediaPreviousTrack", "doMediaStop", "doMediaPlayPause", "doComputerSleep",
        "doKeyPressDown", "doKeyPressUp"}) {
    EXPECT_NE(native<TapNative>(method), nullptr) << method;
  }
  // Either would make the JVM call into the library at load time.
  EXPECT_EQ(GetProcAddress(library_, "JNI_OnLoad"), nullptr);
  EXPECT_EQ(GetProcAddress(library_, "JNI_OnLoad_LarkspindleLib2"), nullptr);
}

struct Tap {
  const char* method;
  DWORD vk;
};

class KeyBridgeTap : public KeyBridge, public testing::WithParamInterface<Tap> {};

// Down then up, both extended and injected, the virtual-key code also as the scan code.
TEST_P(KeyBridgeTap, IsOneExtendedDownAndUp) {
  const Tap& key = GetParam();
  std::vector<KeyEvent> expected = {
      {WM_KEYDOWN, key.vk, key.vk, LLKHF_EXTENDED | LLKHF_INJECTED, 0},
      {WM_KEYUP, key.vk, key.vk, LLKHF_EXTENDED | LLKHF_INJECTED | LLKHF_UP, 0},
  };
  EXPECT_EQ(tap(key.method), expected);
}

// The sleep key among them: under Wine it reaches the system, which must go on taking input
// (the sentinel after it still arrives).
INSTANTIATE_TEST_SUITE_P(
    MediaAndSleepKeys, KeyBridgeTap,
    testing::Values(Tap{"doMediaVolumeDown", 0xAE}, Tap{"doMediaVolumeUp", 0xAF},
                    Tap{"doMediaVolumeMute", 0xAD}, Tap{"doMediaNextTrack", 0xB0},
                    Tap{"doMediaPreviousTrack", 0xB1}, Tap{"doMediaStop", 0xB2},
                    Tap{"doMediaPlayPause", 0xB3}, Tap{"doComputerSleep", 0x5F}),
    [](const testing::TestParamInfo<Tap>& tap) { return std::string(tap.param.method); });

struct Press {
  jbyte keyCode;
  DWORD vk;
};

class KeyBridgePress : public KeyBridge, public testing::WithParamInterface<Press> {};

// One event each, not extended, injected, scan 0 as sent; only the key-up function's is an up.
TEST_P(KeyBridgePress, DownThenUpAreOneEventEach) {
  const Press& key = GetParam();
  std::vector<KeyEvent> down = {{WM_KEYDOWN, key.vk, 0, LLKHF_INJECTED, 0}};
  std::vector<KeyEvent> up = {{WM_KEYUP, key.vk, 0, LLKHF_INJECTED | LLKHF_UP, 0}};
  EXPECT_EQ(press("doKeyPressDown", key.keyCode), down);
  EXPECT_EQ(press("doKeyPressUp", key.keyCode), up);
}

// Codes above 0x7F travel as negative Java bytes; 0 is passed on.
INSTANTIATE_TEST_SUITE_P(KeyCodes, KeyBridgePress,
                         testing::Values(Press{0x41, 0x41}, Press{-83, 0xAD}, Press{-1, 0xFF},
                                         Press{0, 0}),
                         [](const testing::TestParamInfo<Press>& press) {
                           char name[8];
                           std::snprintf(name, sizeof name, "vk%02lX", press.param.vk);
                           return std::string(name);
                         });

}  // namespace
