// What every simulated COM object shares: its IUnknown, its liveness count, and the way a
// method takes an armed fault.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "state.h"

namespace winsim::detail {

// Objects count as live, and their last release is traced, only within the reset() generation
// that made them: an object leaked by an earlier test does not disturb a later one.
inline std::atomic<int> liveObjects{0};
inline std::atomic<int> generation{0};

// A COM method's result for an armed fault: its error, E_FAIL when none was given.
inline HRESULT faultResult(DWORD error) {
  return error != 0 ? static_cast<HRESULT>(error) : E_FAIL;
}

// Traces a call that no fault can make fail.
inline void traceCall(std::string line) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, std::move(line));
}

// Traces the call and takes its armed fault, under the machine's lock; for methods that keep
// their own state elsewhere.
inline std::optional<HRESULT> tracedFault(std::string line, Call call) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, std::move(line));
  if (std::optional<DWORD> error = takeFault(m, call)) return faultResult(*error);
  return std::nullopt;
}

// The same for a method with an out pointer, which it clears first where there is one: a
// failed call leaves it null.
template <class T>
std::optional<HRESULT> tracedFault(std::string line, Call call, T** out) {
  if (out != nullptr) *out = nullptr;
  return tracedFault(std::move(line), call);
}

// IUnknown for one simulated interface: the count starts at 1, the object deletes itself at 0.
template <class Interface>
class Simulated : public Interface {
 public:
  Simulated(const IID& iid, const char* name) : iid_(iid), name_(name) { liveObjects.fetch_add(1); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(count_.fetch_add(1) + 1); }
  ULONG STDMETHODCALLTYPE Release() override {
    long after = count_.fetch_sub(1) - 1;
    if (after != 0) return static_cast<ULONG>(after < 0 ? 0 : after);
    {
      Machine& m = machine();
      std::lock_guard guard(m.mutex);
      // An object left over from before a reset stays out of the new trace and count.
      if (generation_ == generation.load()) {
        trace(m, std::string("Release(") + name_ + ")");
        liveObjects.fetch_sub(1);
      }
    }
    delete this;
    return 0;
  }

 protected:
  virtual ~Simulated() = default;

 private:
  std::atomic<long> count_{1};
  int generation_ = generation.load();
  const IID& iid_;
  const char* name_;
};

}  // namespace winsim::detail
