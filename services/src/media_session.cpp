// The audio side's one-time set-up: a media session and a wait for its next event.
// Media Foundation's headers cannot share a source file with Core Audio's (see platform.h).
#define LARK_MEDIA_FOUNDATION
#include <string>

#include "audio_services.h"
#include "com_release.h"
#include "logging.h"

namespace {

// Told when the session's next event arrives. Nothing starts the session, so none is expected;
// a completion ends the wait and sends nothing to the peer.
class MediaEventCallback final : public IMFAsyncCallback {
 public:
  explicit MediaEventCallback(HANDLE pipe) : eventPipe(pipe) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMFAsyncCallback)) {
      *object = static_cast<IMFAsyncCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG count = InterlockedDecrement(&refCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  // E_NOTIMPL: the platform's default work queue and flags.
  HRESULT STDMETHODCALLTYPE GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult*) override { return S_OK; }

 private:
  ~MediaEventCallback() = default;

  LONG refCount = 1;
  [[maybe_unused]] HANDLE eventPipe;  // borrowed; no session event goes to the peer
};

}  // namespace

void AudioServices::setupServices(HANDLE eventPipe) {
  logLine("Setting up services...");
  CoInitialize(nullptr);

  IMFMediaSession* session = nullptr;
  HRESULT result = MFCreateMediaSession(nullptr, &session);
  if (FAILED(result)) {
    logErrorLine("Failed to create Media Session " + std::to_string(static_cast<long>(result)));
    CoUninitialize();
    return;
  }

  bool waiting = false;
  void* generatorObject = nullptr;
  if (FAILED(session->QueryInterface(IID_IMFMediaEventGenerator, &generatorObject))) {
    logErrorLine("Failed to get event generator interface");
  } else {
    auto* generator = static_cast<IMFMediaEventGenerator*>(generatorObject);
    auto* callback = new MediaEventCallback(eventPipe);
    waiting = SUCCEEDED(generator->BeginGetEvent(callback, nullptr));
    // The platform holds its own reference for as long as the wait is pending.
    callback->Release();
    if (waiting) {
      logLine("Setting up services... Finished");
    } else {
      logErrorLine("Failed to begin getting events");
    }
    SafeRelease(&generator);
  }
  SafeRelease(&session);
  // COM stays initialised on the main thread once the wait is begun.
  if (!waiting) CoUninitialize();
}
