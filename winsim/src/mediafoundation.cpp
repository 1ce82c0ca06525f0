// Media Foundation: the media session as an event generator, and the waits that BeginGetEvent
// begins.
#include <deque>
#include <mutex>
#include <thread>

#include "com_object.h"
#include "coreaudio_state.h"

namespace winsim::detail {
namespace {

struct Wait {
  IMFAsyncCallback* callback;  // each of the three holds one reference of the wait
  IUnknown* state;             // may be null
  IMFMediaSession* session;
};

struct Media {
  std::mutex mutex;
  bool started = false;
  std::deque<Wait> waits;
};

Media& media() {
  static Media* const instance = new Media;  // never destroyed, like the machine
  return *instance;
}

void release(const Wait& wait) {
  wait.callback->Release();
  if (wait.state != nullptr) wait.state->Release();
  wait.session->Release();
}

class AsyncResult final : public Simulated<IMFAsyncResult> {
 public:
  explicit AsyncResult(IUnknown* state)
      : Simulated(IID_IMFAsyncResult, "IMFAsyncResult"), state_(state) {
    if (state_ != nullptr) state_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE GetState(IUnknown** state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    if (state_ == nullptr) return E_POINTER;
    state_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStatus() override { return status_; }
  HRESULT STDMETHODCALLTYPE SetStatus(HRESULT status) override {
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetObject(IUnknown** object) override {
    if (object != nullptr) *object = nullptr;
    return E_POINTER;  // a generator's result carries no object
  }
  IUnknown* STDMETHODCALLTYPE GetStateNoAddRef() override { return state_; }

 private:
  ~AsyncResult() override {
    if (state_ != nullptr) state_->Release();
  }

  IUnknown* state_;
  HRESULT status_ = S_OK;
};

// A session without topology: it has no events of its own, so every wait stays pending until
// a test completes it.
class Session final : public Simulated<IMFMediaSession> {
 public:
  Session() : Simulated(IID_IMFMediaSession, "IMFMediaSession") {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!(riid == IID_IMFMediaEventGenerator)) return Simulated::QueryInterface(riid, object);
    if (auto fault = tracedFault("QueryInterface(IMFMediaEventGenerator)",
                                 Call::MediaSessionQueryInterface, object)) {
      return *fault;
    }
    if (object == nullptr) return E_POINTER;
    *object = static_cast<IMFMediaEventGenerator*>(this);
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override {
    if (auto fault = tracedFault("BeginGetEvent", Call::BeginGetEvent)) return *fault;
    if (callback == nullptr) return E_POINTER;
    Media& m = media();
    std::lock_guard guard(m.mutex);
    if (shutDown_) return MF_E_SHUTDOWN;
    for (const Wait& wait : m.waits) {
      if (wait.session == this) return MF_E_MULTIPLE_BEGIN;
    }
    callback->AddRef();
    if (state != nullptr) state->AddRef();
    AddRef();
    m.waits.push_back({callback, state, this});
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Shutdown() override {
    std::lock_guard guard(media().mutex);
    shutDown_ = true;
    return S_OK;
  }

  // Nothing else of the session is simulated.
  HRESULT STDMETHODCALLTYPE GetEvent(DWORD, IMFMediaEvent**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndGetEvent(IMFAsyncResult*, IMFMediaEvent**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueueEvent(MediaEventType, REFGUID, HRESULT,
                                       const PROPVARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetTopology(DWORD, IMFTopology*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ClearTopologies() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Start(const GUID*, const PROPVARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClock(IMFClock**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionCapabilities(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFullTopology(DWORD, TOPOID, IMFTopology**) override {
    return E_NOTIMPL;
  }

 private:
  ~Session() override = default;
  bool shutDown_ = false;  // under the media lock
};

}  // namespace

void resetMediaFoundation() {
  std::deque<Wait> waits;
  {
    Media& m = media();
    std::lock_guard guard(m.mutex);
    m.started = false;
    waits.swap(m.waits);
  }
  for (const Wait& wait : waits) release(wait);
}

}  // namespace winsim::detail

using namespace winsim::detail;

HRESULT WINAPI MFCreateMediaSession(IMFAttributes*, IMFMediaSession** session) {
  if (auto fault =
          tracedFault("MFCreateMediaSession", winsim::Call::MFCreateMediaSession, session)) {
    return *fault;
  }
  if (session == nullptr) return E_POINTER;
  {
    Media& m = media();
    std::lock_guard guard(m.mutex);
    if (!m.started) return MF_E_PLATFORM_NOT_INITIALIZED;
  }
  *session = new Session;  // released by the caller
  return S_OK;
}

namespace winsim {

void setMediaFoundationStarted(bool started) {
  Media& m = media();
  std::lock_guard guard(m.mutex);
  m.started = started;
}

int pendingMediaEventWaits() {
  Media& m = media();
  std::lock_guard guard(m.mutex);
  return static_cast<int>(m.waits.size());
}

bool completeMediaEventWait() {
  Wait wait{};
  {
    Media& m = media();
    std::lock_guard guard(m.mutex);
    if (m.waits.empty()) return false;
    wait = m.waits.front();
    m.waits.pop_front();
  }
  // The platform calls back on a work queue thread of its own.
  std::thread worker([&wait] {
    IMFAsyncResult* result = new AsyncResult(wait.state);
    wait.callback->Invoke(result);
    result->Release();
  });
  worker.join();
  release(wait);
  return true;
}

}  // namespace winsim
