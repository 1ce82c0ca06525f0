// Callback objects of the tests' own, as a client of the platform implements them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "winsim/win32.h"

namespace winsim_test {

// Records every notification with the thread it came on; an optional hook runs inside OnNotify.
class RecordingVolumeCallback final : public IAudioEndpointVolumeCallback {
 public:
  struct Record {
    AUDIO_VOLUME_NOTIFICATION_DATA data;
    std::thread::id thread;
  };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IAudioEndpointVolumeCallback) {
      *object = static_cast<IAudioEndpointVolumeCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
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

  std::atomic<int> count{1};  // the test's own reference; never deleted by Release
  std::function<void()> hook;

 private:
  std::mutex mutex;
  std::vector<Record> records;
};

// Counts its invocations and the thread of the last one.
class RecordingAsyncCallback final : public IMFAsyncCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IMFAsyncCallback) {
      *object = static_cast<IMFAsyncCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
  HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override {
    status = result->GetStatus();
    thread = std::this_thread::get_id();
    ++invoked;
    return S_OK;
  }

  std::atomic<int> count{1};
  std::atomic<int> invoked{0};
  HRESULT status = E_FAIL;
  std::thread::id thread;
};

}  // namespace winsim_test
