// Callback objects of the tests' own, as a client of the platform implements them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "winsim/win32.h"

namespace winsim_test {

// IUnknown of a callback that the test owns: `count` starts at the test's own reference, and
// Release never deletes.
template <class Interface, const IID& iid>
class TestUnknown : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == iid) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }

  std::atomic<int> count{1};
};

// Records every notification with the thread it came on; an optional hook runs inside OnNotify.
class RecordingVolumeCallback final
    : public TestUnknown<IAudioEndpointVolumeCallback, IID_IAudioEndpointVolumeCallback> {
 public:
  struct Record {
    AUDIO_VOLUME_NOTIFICATION_DATA data;
    std::thread::id thread;
  };

  HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA data) override {
    if (hook) hook();
    std::lock_guard guard(mutex);
    records.push_back({*data, std::this_thread::get_id()});
    return S_OK;
  }

  std::vector<Record> taken() {
    std::lock_guard guard(mutex);
    return records;
  }

  std::function<void()> hook;

 private:
  std::mutex mutex;
  std::vector<Record> records;
};

// Counts its invocations and the thread of the last one.
class RecordingAsyncCallback final : public TestUnknown<IMFAsyncCallback, IID_IMFAsyncCallback> {
 public:
  HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override {
    status = result->GetStatus();
    thread = std::this_thread::get_id();
    ++invoked;
    return S_OK;
  }

  std::atomic<int> invoked{0};
  HRESULT status = E_FAIL;
  std::thread::id thread;
};

}  // namespace winsim_test
