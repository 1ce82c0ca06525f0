#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_callbacks.h"
#include "winsim/control.h"

namespace {

const char* const pipeName = "\\\\.\\pipe\\Faults";

// A machine where every faultable call succeeds, so that each fault is what makes it fail.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    winsim::reset();
    winsim::addProcess(10, "\\Device\\HarddiskVolume2\\a.exe");
    winsim::Window window;
    window.title = u"w";
    window.processId = 10;
    target = winsim::addWindow(window);
    pipe = CreateNamedPipeA(pipeName, 0x40000003, 0xF, 255, 4096, 4096, 0, nullptr);
    client = winsim::PipeClient::connect(pipeName);
    CoInitialize(nullptr);
    void* object = nullptr;
    CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                     &object);
    uia = static_cast<IUIAutomation*>(object);
    uia->ElementFromHandle(target, &element);

    winsim::addAudioEndpoint({endpointId, eRender, u"Speakers"});
    winsim::setDefaultAudioEndpoint(eRender, endpointId);
    winsim::setMediaFoundationStarted(true);
    CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IMMDeviceEnumerator, &object);
    devices = static_cast<IMMDeviceEnumerator*>(object);
    devices->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection);
    devices->GetDevice(endpointId, &device);
    device->OpenPropertyStore(STGM_READ, &store);
    device->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr, &object);
    volume = static_cast<IAudioEndpointVolume*>(object);
    MFCreateMediaSession(nullptr, &session);
  }
  void TearDown() override {
    session->Release();
    volume->Release();
    store->Release();
    device->Release();
    collection->Release();
    devices->Release();
    element->Release();
    uia->Release();
    CoUninitialize();
  }

  struct Outcome {
    bool failed;
    DWORD error;  // the last error, or the HRESULT of a COM call
  };

  // An out pointer that a failed call must clear; opaque to the optimiser.
  template <class T>
  static T* notMade() {
    static volatile std::uintptr_t bits = 1;
    return reinterpret_cast<T*>(bits);
  }

  // A call that makes an object: released when made, null when the call failed.
  template <class T>
  static Outcome made(HRESULT hr, T* object) {
    if (SUCCEEDED(hr)) {
      object->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
    return {FAILED(hr), static_cast<DWORD>(hr)};
  }

  Outcome run(winsim::Call call) {
    auto win32 = [](bool failed) { return Outcome{failed, failed ? GetLastError() : 0}; };
    auto com = [](HRESULT hr) { return Outcome{FAILED(hr), static_cast<DWORD>(hr)}; };
    switch (call) {
      case winsim::Call::CreateNamedPipeA:
        return win32(CreateNamedPipeA(pipeName, 0x40000003, 0xF, 255, 4096, 4096, 0, nullptr) ==
                     INVALID_HANDLE_VALUE);
      case winsim::Call::ConnectNamedPipe:
        // Succeeds as 535: the client is there.
        return win32(!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED);
      case winsim::Call::ReadFile: {
        client->write("m");
        char byte = 0;
        DWORD count = 0;
        return win32(!ReadFile(pipe, &byte, 1, &count, nullptr));
      }
      case winsim::Call::WriteFile: {
        DWORD count = 0;
        return win32(!WriteFile(pipe, "m", 1, &count, nullptr));
      }
      case winsim::Call::GetCursorPos: {
        POINT at{};
        return win32(!GetCursorPos(&at));
      }
      case winsim::Call::SetCursorPos:
        return win32(!SetCursorPos(1, 2));
      case winsim::Call::SendInput: {
        INPUT input{};
        return win32(SendInput(1, &input, sizeof(INPUT)) != 1);
      }
      case winsim::Call::OpenProcess: {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 10);
        Outcome outcome = win32(process == nullptr);
        if (process != nullptr) CloseHandle(process);
        return outcome;
      }
      case winsim::Call::K32GetProcessImageFileNameA: {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 10);
        char path[64];
        Outcome outcome = win32(K32GetProcessImageFileNameA(process, path, 64) == 0);
        CloseHandle(process);
        return outcome;
      }
      case winsim::Call::GetWindowPlacement: {
        WINDOWPLACEMENT placement{};
        return win32(!GetWindowPlacement(target, &placement));
      }
      case winsim::Call::CoCreateInstance: {
        void* object = reinterpret_cast<void*>(1);
        HRESULT hr = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUIAutomation, &object);
        if (SUCCEEDED(hr)) static_cast<IUIAutomation*>(object)->Release();
        if (FAILED(hr)) {
          EXPECT_EQ(object, nullptr);
        }
        return com(hr);
      }
      case winsim::Call::ElementFromHandle: {
        IUIAutomationElement* made = reinterpret_cast<IUIAutomationElement*>(1);
        HRESULT hr = uia->ElementFromHandle(target, &made);
        if (SUCCEEDED(hr)) made->Release();
        if (FAILED(hr)) {
          EXPECT_EQ(made, nullptr);
        }
        return com(hr);
      }
      case winsim::Call::SetFocus:
        return com(element->SetFocus());
      case winsim::Call::EnumAudioEndpoints: {
        IMMDeviceCollection* out = notMade<IMMDeviceCollection>();
        HRESULT hr = devices->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &out);
        return made(hr, out);
      }
      case winsim::Call::GetDefaultAudioEndpoint: {
        IMMDevice* out = notMade<IMMDevice>();
        HRESULT hr = devices->GetDefaultAudioEndpoint(eRender, eConsole, &out);
        return made(hr, out);
      }
      case winsim::Call::GetDevice: {
        IMMDevice* out = notMade<IMMDevice>();
        HRESULT hr = devices->GetDevice(endpointId, &out);
        return made(hr, out);
      }
      case winsim::Call::GetCount: {
        UINT count = 0;
        return com(collection->GetCount(&count));
      }
      case winsim::Call::Item: {
        IMMDevice* out = notMade<IMMDevice>();
        HRESULT hr = collection->Item(0, &out);
        return made(hr, out);
      }
      case winsim::Call::Activate: {
        void* out = notMade<void>();
        HRESULT hr =
            device->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr, &out);
        return made(hr, static_cast<IAudioEndpointVolume*>(out));
      }
      case winsim::Call::OpenPropertyStore: {
        IPropertyStore* out = notMade<IPropertyStore>();
        HRESULT hr = device->OpenPropertyStore(STGM_READ, &out);
        return made(hr, out);
      }
      case winsim::Call::GetValue: {
        PROPVARIANT value;
        PropVariantInit(&value);
        HRESULT hr = store->GetValue(PKEY_Device_FriendlyName, &value);
        PropVariantClear(&value);
        return com(hr);
      }
      case winsim::Call::GetId: {
        LPWSTR id = reinterpret_cast<LPWSTR>(1);
        HRESULT hr = device->GetId(&id);
        if (SUCCEEDED(hr)) CoTaskMemFree(id);
        if (FAILED(hr)) {
          EXPECT_EQ(id, nullptr);
        }
        return com(hr);
      }
      case winsim::Call::GetMasterVolumeLevelScalar: {
        float level = 0;
        return com(volume->GetMasterVolumeLevelScalar(&level));
      }
      case winsim::Call::SetMasterVolumeLevelScalar:
        return com(volume->SetMasterVolumeLevelScalar(0.5f, nullptr));
      case winsim::Call::GetMute: {
        BOOL muted = FALSE;
        return com(volume->GetMute(&muted));
      }
      case winsim::Call::SetMute:
        return com(volume->SetMute(TRUE, nullptr));
      case winsim::Call::RegisterControlChangeNotify: {
        HRESULT hr = volume->RegisterControlChangeNotify(&volumeCallback);
        if (SUCCEEDED(hr)) volume->UnregisterControlChangeNotify(&volumeCallback);
        return com(hr);
      }
      case winsim::Call::MFCreateMediaSession: {
        IMFMediaSession* out = notMade<IMFMediaSession>();
        HRESULT hr = MFCreateMediaSession(nullptr, &out);
        return made(hr, out);
      }
      case winsim::Call::MediaSessionQueryInterface: {
        void* out = notMade<void>();
        HRESULT hr = session->QueryInterface(IID_IMFMediaEventGenerator, &out);
        return made(hr, static_cast<IMFMediaEventGenerator*>(out));
      }
      case winsim::Call::BeginGetEvent: {
        HRESULT hr = session->BeginGetEvent(&asyncCallback, nullptr);
        winsim::completeMediaEventWait();
        return com(hr);
      }
    }
    return {false, 0};
  }

  HWND target = nullptr;
  HANDLE pipe = nullptr;
  std::optional<winsim::PipeClient> client;
  IUIAutomation* uia = nullptr;
  IUIAutomationElement* element = nullptr;
  static constexpr char16_t endpointId[] =
      u"{0.0.0.00000000}.{6a1f0c1e-0000-4000-8000-000000000001}";
  IMMDeviceEnumerator* devices = nullptr;
  IMMDeviceCollection* collection = nullptr;
  IMMDevice* device = nullptr;
  IPropertyStore* store = nullptr;
  IAudioEndpointVolume* volume = nullptr;
  IMFMediaSession* session = nullptr;
  winsim_test::RecordingVolumeCallback volumeCallback;
  winsim_test::RecordingAsyncCallback asyncCallback;
};

const std::vector<std::pair<winsim::Call, const char*>> everyCall = {
    {winsim::Call::CreateNamedPipeA, "CreateNamedPipeA"},
    {winsim::Call::ConnectNamedPipe, "ConnectNamedPipe"},
    {winsim::Call::ReadFile, "ReadFile"},
    {winsim::Call::WriteFile, "WriteFile"},
    {winsim::Call::GetCursorPos, "GetCursorPos"},
    {winsim::Call::SetCursorPos, "SetCursorPos"},
    {winsim::Call::SendInput, "SendInput"},
    {winsim::Call::OpenProcess, "OpenProcess"},
    {winsim::Call::K32GetProcessImageFileNameA, "K32GetProcessImageFileNameA"},
    {winsim::Call::GetWindowPlacement, "GetWindowPlacement"},
    {winsim::Call::CoCreateInstance, "CoCreateInstance"},
    {winsim::Call::ElementFromHandle, "ElementFromHandle"},
    {winsim::Call::SetFocus, "SetFocus"},
    {winsim::Call::EnumAudioEndpoints, "EnumAudioEndpoints"},
    {winsim::Call::GetDefaultAudioEndpoint, "GetDefaultAudioEndpoint"},
    {winsim::Call::GetDevice, "GetDevice"},
    {winsim::Call::GetCount, "GetCount"},
    {winsim::Call::Item, "Item"},
    {winsim::Call::Activate, "Activate"},
    {winsim::Call::OpenPropertyStore, "OpenPropertyStore"},
    {winsim::Call::GetValue, "GetValue"},
    {winsim::Call::GetId, "GetId"},
    {winsim::Call::GetMasterVolumeLevelScalar, "GetMasterVolumeLevelScalar"},
    {winsim::Call::SetMasterVolumeLevelScalar, "SetMasterVolumeLevelScalar"},
    {winsim::Call::GetMute, "GetMute"},
    {winsim::Call::SetMute, "SetMute"},
    {winsim::Call::RegisterControlChangeNotify, "RegisterControlChangeNotify"},
    {winsim::Call::MFCreateMediaSession, "MFCreateMediaSession"},
    {winsim::Call::MediaSessionQueryInterface, "MediaSessionQueryInterface"},
    {winsim::Call::BeginGetEvent, "BeginGetEvent"},
};

TEST_F(Faults, EveryCallFailsTheArmedNumberOfTimesWithTheArmedError) {
  for (const auto& [call, name] : everyCall) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(run(call).failed);
    winsim::failNext(call, 0x80070000u | 1234, 2);
    for (int i = 0; i < 2; ++i) {
      Outcome outcome = run(call);
      EXPECT_TRUE(outcome.failed);
      EXPECT_EQ(outcome.error, 0x80070000u | 1234);
    }
    EXPECT_FALSE(run(call).failed);
  }
}

TEST_F(Faults, ComCallsArmedWithoutAnErrorReturnEFail) {
  for (winsim::Call call :
       {winsim::Call::CoCreateInstance, winsim::Call::ElementFromHandle, winsim::Call::SetFocus}) {
    winsim::failNext(call);
    EXPECT_EQ(run(call).error, static_cast<DWORD>(E_FAIL));
  }
}

TEST_F(Faults, ArmsOfOneCallQueueUpInOrder) {
  winsim::failNext(winsim::Call::ReadFile, ERROR_MORE_DATA);
  winsim::failNext(winsim::Call::ReadFile, ERROR_BROKEN_PIPE);
  winsim::failNext(winsim::Call::WriteFile, ERROR_NO_DATA);
  EXPECT_EQ(run(winsim::Call::ReadFile).error, ERROR_MORE_DATA);
  EXPECT_EQ(run(winsim::Call::ReadFile).error, ERROR_BROKEN_PIPE);
  EXPECT_FALSE(run(winsim::Call::ReadFile).failed);
  EXPECT_EQ(run(winsim::Call::WriteFile).error, ERROR_NO_DATA);
}

TEST_F(Faults, ResetDisarms) {
  winsim::failNext(winsim::Call::GetCursorPos, ERROR_ACCESS_DENIED, 5);
  winsim::reset();
  POINT at{};
  EXPECT_TRUE(GetCursorPos(&at));
}

class Control : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
};

TEST_F(Control, ResetEmptiesTheMachine) {
  winsim::setScreen({0, 0, 100, 100});
  SetCursorPos(50, 50);
  winsim::Window window;
  HWND old = winsim::addWindow(window);
  winsim::setForegroundWindow(old);
  winsim::addProcess(10, "\\Device\\x.exe");
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 10);
  CreateNamedPipeA(pipeName, 0x40000003, 0xF, 255, 4096, 4096, 0, nullptr);
  CoInitialize(nullptr);
  winsim::setUiAutomationRegistered(false);
  winsim::setSleepScale(0);
  Sleep(5);

  winsim::reset();
  EXPECT_TRUE(winsim::calls().empty());
  EXPECT_TRUE(winsim::sleepCalls().empty());
  EXPECT_TRUE(winsim::setCursorPosCalls().empty());
  EXPECT_TRUE(winsim::pipeCreations().empty());
  EXPECT_EQ(winsim::cursor().x, 0);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(IsWindowVisible(old));
  EXPECT_EQ(winsim::openHandleCount(), 0);
  EXPECT_FALSE(CloseHandle(process));
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 10), nullptr);
  EXPECT_FALSE(winsim::PipeClient::connect(pipeName).has_value());
  EXPECT_EQ(winsim::comInitCount(), 0);
  SetCursorPos(5000, 5000);
  EXPECT_EQ(winsim::cursor().x, 1919);
  EXPECT_EQ(winsim::cursor().y, 1079);
  CoInitialize(nullptr);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                             &object),
            S_OK);
  static_cast<IUIAutomation*>(object)->Release();
  CoUninitialize();
}

TEST_F(Control, SleepRecordsTheThreadAndScalesTheWait) {
  winsim::setSleepScale(0);
  auto start = std::chrono::steady_clock::now();
  Sleep(10000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  std::thread::id other;
  std::thread worker([&other] {
    other = std::this_thread::get_id();
    Sleep(7);
  });
  worker.join();
  std::vector<winsim::SleepCall> sleeps = winsim::sleepCalls();
  ASSERT_EQ(sleeps.size(), 2u);
  EXPECT_EQ(sleeps[0].thread, std::this_thread::get_id());
  EXPECT_EQ(sleeps[0].milliseconds, 10000u);
  EXPECT_EQ(sleeps[1].thread, other);
  EXPECT_EQ(winsim::calls(), (std::vector<std::string>{"Sleep(10000)", "Sleep(7)"}));

  winsim::setSleepScale(0.5);
  start = std::chrono::steady_clock::now();
  Sleep(60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(Control, LastErrorBelongsToEachThread) {
  SetLastError(111);
  std::thread worker([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(222);
  });
  worker.join();
  EXPECT_EQ(GetLastError(), 111u);
}

TEST_F(Control, TheTraceFileGetsEachLineAsItHappens) {
  std::string path = ::testing::TempDir() + "winsim_trace_test.txt";
  std::remove(path.c_str());
  ASSERT_EQ(setenv("WINSIM_TRACE_FILE", path.c_str(), 1), 0);
  keybd_event(0xB3, 0xB3, KEYEVENTF_EXTENDEDKEY, 0);
  std::ifstream early(path);
  std::string first;
  EXPECT_TRUE(std::getline(early, first));
  EXPECT_EQ(first, "keybd_event(0xb3,0xb3,0x1,0)");
  SetCursorPos(3, 4);
  unsetenv("WINSIM_TRACE_FILE");
  Sleep(0);  // not written once the variable is gone

  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"keybd_event(0xb3,0xb3,0x1,0)", "SetCursorPos(3,4)"}));
  std::remove(path.c_str());
}

TEST_F(Control, TheEchoPutsEachCallIntoStandardOutputWhereItHappens) {
  HANDLE pipe = CreateNamedPipeA(pipeName, 0x40000003, 0xF, 255, 4096, 4096, 0, nullptr);
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(client.has_value());
  auto write = [pipe](std::string_view bytes) {
    DWORD written = 0;
    WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  };
  ::testing::internal::CaptureStdout();
  winsim::echoTrace(true);
  write("0101-[]\n");
  std::fputs("between\n", stdout);
  std::fflush(stdout);
  std::thread([&write] { write(std::string("\x01\"\xff", 3)); }).join();
  write("");
  WriteFile(INVALID_HANDLE_VALUE, "x", 1, nullptr, nullptr);  // no pipe: not traced
  client->write("peer");                                      // the peer's: not traced
  winsim::echoTrace(false);
  Sleep(0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "winsim: WriteFile(\\\\.\\pipe\\Faults,8,0101-)\n"
            "between\n"
            "winsim: WriteFile(\\\\.\\pipe\\Faults,3,\\x01\"\\xFF)\n"
            "winsim: WriteFile(\\\\.\\pipe\\Faults,0,)\n");
  EXPECT_EQ(winsim::calls().size(), 4u);  // traced, no longer echoed
  EXPECT_EQ(winsim::calls().back(), "Sleep(0)");

  winsim::echoTrace(true);
  winsim::reset();  // turns it off
  ::testing::internal::CaptureStdout();
  Sleep(0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The services process calls in from its main loop, a watcher thread and connect threads.
TEST_F(Control, SeveralThreadsUseTheMachineAtOnce) {
  winsim::setSleepScale(0);
  HANDLE pipe = CreateNamedPipeA(pipeName, 0x40000003, 0xF, 255, 1 << 20, 4096, 0, nullptr);
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(client.has_value());
  constexpr int messages = 300;

  std::thread writer([pipe] {
    for (int i = 0; i < messages; ++i) {
      std::string message = std::to_string(i);
      DWORD written = 0;
      WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
      Sleep(1);
    }
  });
  std::atomic<bool> done{false};
  std::thread watcher([&done] {
    while (!done) {
      EnumWindows(
          [](HWND window, LPARAM) -> BOOL {
            WCHAR title[16];
            GetWindowTextW(window, title, 16);
            return IsWindowVisible(window);
          },
          0);
      GetForegroundWindow();
    }
  });
  std::thread mover([] {
    for (int i = 0; i < messages; ++i) SetCursorPos(i, i);
  });
  for (int i = 0; i < messages; ++i) {
    winsim::Window window;
    window.title = u"churn";
    HWND added = winsim::addWindow(window);
    winsim::setForegroundWindow(added);
    if (i % 2 == 0) winsim::destroyWindow(added);
  }
  for (int i = 0; i < messages; ++i) {
    ASSERT_EQ(client->read(std::chrono::milliseconds(5000)), std::to_string(i));
  }
  writer.join();
  mover.join();
  done = true;
  watcher.join();
  EXPECT_EQ(winsim::setCursorPosCalls().size(), static_cast<std::size_t>(messages));
  EXPECT_EQ(winsim::sleepCalls().size(), static_cast<std::size_t>(messages));
}

}  // namespace
