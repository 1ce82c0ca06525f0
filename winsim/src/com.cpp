#include <cstdio>
#include <cstdlib>

#include "com_object.h"
#include "coreaudio_state.h"

namespace winsim::detail {
namespace {

std::string guidText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

class Element final : public Simulated<IUIAutomationElement> {
 public:
  explicit Element(HWND window)
      : Simulated(IID_IUIAutomationElement, "IUIAutomationElement"), window_(window) {}

  HRESULT STDMETHODCALLTYPE SetFocus() override {
    Machine& m = machine();
    std::lock_guard guard(m.mutex);
    trace(m, "SetFocus");
    if (std::optional<DWORD> error = takeFault(m, winsim::Call::SetFocus)) {
      return faultResult(*error);
    }
    if (findWindow(m, window_) == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    m.uiaFocus = window_;
    m.foreground = window_;
    return S_OK;
  }

 private:
  ~Element() override = default;
  HWND window_;
};

class Automation final : public Simulated<IUIAutomation> {
 public:
  Automation() : Simulated(IID_IUIAutomation, "IUIAutomation") {}

  HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement*, IUIAutomationElement*,
                                            BOOL* areSame) override {
    if (areSame != nullptr) *areSame = FALSE;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL* areSame) override {
    if (areSame != nullptr) *areSame = FALSE;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement** root) override {
    if (root != nullptr) *root = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ElementFromHandle(UIA_HWND window,
                                              IUIAutomationElement** element) override {
    Machine& m = machine();
    std::lock_guard guard(m.mutex);
    trace(m, "ElementFromHandle");
    if (element == nullptr) return E_POINTER;
    *element = nullptr;
    if (std::optional<DWORD> error = takeFault(m, winsim::Call::ElementFromHandle)) {
      return faultResult(*error);
    }
    HWND handle = static_cast<HWND>(window);
    if (findWindow(m, handle) == nullptr) return E_INVALIDARG;
    *element = new Element(handle);  // released by the caller
    return S_OK;
  }

 private:
  ~Automation() override = default;
};

}  // namespace

void resetCom(Machine& m) {
  m.comInit.clear();
  m.uiaFocus = nullptr;
  m.uiaRegistered = true;
  generation.fetch_add(1);
  liveObjects.store(0);
}

}  // namespace winsim::detail

using namespace winsim::detail;

HRESULT WINAPI CoInitialize(LPVOID) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "CoInitialize");
  // The first initialisation of a thread is S_OK, every nested one S_FALSE.
  return m.comInit[std::this_thread::get_id()]++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "CoUninitialize");
  auto found = m.comInit.find(std::this_thread::get_id());
  // An unbalanced call is ignored, as Windows does.
  if (found == m.comInit.end()) return;
  if (--found->second <= 0) m.comInit.erase(found);
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid,
                                LPVOID* object) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  bool automation = clsid == CLSID_CUIAutomation;
  bool devices = clsid == CLSID_MMDeviceEnumerator;
  trace(m, "CoCreateInstance(" +
               (automation ? std::string("CUIAutomation")
                : devices  ? std::string("MMDeviceEnumerator")
                           : guidText(clsid)) +
               ")");
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (m.comInit.find(std::this_thread::get_id()) == m.comInit.end()) return CO_E_NOTINITIALIZED;
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::CoCreateInstance)) {
    return faultResult(*error);
  }
  if (!devices && !(automation && m.uiaRegistered)) return REGDB_E_CLASSNOTREG;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (!(iid == IID_IUnknown || iid == (devices ? IID_IMMDeviceEnumerator : IID_IUIAutomation))) {
    return E_NOINTERFACE;
  }
  *object = devices ? static_cast<void*>(newDeviceEnumerator())
                    : static_cast<IUIAutomation*>(new Automation);  // released by the caller
  return S_OK;
}

LPVOID WINAPI CoTaskMemAlloc(std::size_t size) { return std::malloc(size); }

void WINAPI CoTaskMemFree(LPVOID memory) { std::free(memory); }

namespace winsim {

int comInitCount() { return comInitCount(std::this_thread::get_id()); }

int comInitCount(std::thread::id thread) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  auto found = m.comInit.find(thread);
  return found == m.comInit.end() ? 0 : found->second;
}

int liveComObjects() { return detail::liveObjects.load(); }

HWND uiaFocus() {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  return m.uiaFocus;
}

void setUiAutomationRegistered(bool registered) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.uiaRegistered = registered;
}

}  // namespace winsim
