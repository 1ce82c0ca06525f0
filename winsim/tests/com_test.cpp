#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "winsim/control.h"

namespace {

class Com : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
  void TearDown() override {
    while (winsim::comInitCount() > 0) CoUninitialize();
  }

  static IUIAutomation* automation() {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUIAutomation, &object),
              S_OK);
    return static_cast<IUIAutomation*>(object);
  }

  static HWND addWindow() {
    winsim::Window window;
    window.title = u"target";
    return winsim::addWindow(window);
  }
};

TEST_F(Com, InitialisationCountsPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(winsim::comInitCount(), 2);
  std::thread::id other;
  std::thread worker([&other] {
    other = std::this_thread::get_id();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);  // its own first time
  });
  worker.join();
  EXPECT_EQ(winsim::comInitCount(other), 1);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many is ignored
  EXPECT_EQ(winsim::comInitCount(), 0);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
}

TEST_F(Com, CreationFailsAndClearsTheOutPointer) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                             &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  CoInitialize(nullptr);
  constexpr CLSID unknown = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  struct Case {
    const CLSID& clsid;
    const IID& iid;
    bool registered;
    HRESULT result;
  };
  for (const Case& c :
       std::vector<Case>{{unknown, IID_IUnknown, true, REGDB_E_CLASSNOTREG},
                         {CLSID_CUIAutomation, IID_IUIAutomation, false, REGDB_E_CLASSNOTREG},
                         {CLSID_CUIAutomation, IID_IUIAutomationElement, true, E_NOINTERFACE}}) {
    winsim::setUiAutomationRegistered(c.registered);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, c.iid, &object), c.result);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(winsim::liveComObjects(), 0);
  std::vector<std::string> calls = winsim::calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "CoCreateInstance(CUIAutomation)");
  EXPECT_EQ(calls[2], "CoCreateInstance({12345678-9ABC-DEF0-0102-030405060708})");
}

TEST_F(Com, ReferenceCountsStartAtOneAndTheLastReleaseIsTraced) {
  CoInitialize(nullptr);
  IUIAutomation* uia = automation();
  ASSERT_NE(uia, nullptr);
  EXPECT_EQ(winsim::liveComObjects(), 1);
  EXPECT_EQ(uia->AddRef(), 2u);

  void* unknown = nullptr;
  ASSERT_EQ(uia->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<void*>(static_cast<IUnknown*>(uia)));
  void* wrong = reinterpret_cast<void*>(1);
  EXPECT_EQ(uia->QueryInterface(IID_IUIAutomationElement, &wrong), E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);

  EXPECT_EQ(uia->Release(), 2u);
  EXPECT_EQ(uia->Release(), 1u);
  EXPECT_EQ(winsim::calls().back(), "CoCreateInstance(CUIAutomation)");
  EXPECT_EQ(uia->Release(), 0u);
  EXPECT_EQ(winsim::liveComObjects(), 0);
  EXPECT_EQ(winsim::calls().back(), "Release(IUIAutomation)");
}

TEST_F(Com, CountsAreSafeAcrossThreads) {
  CoInitialize(nullptr);
  IUIAutomation* uia = automation();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([uia] {
      for (int i = 0; i < 1000; ++i) {
        uia->AddRef();
        uia->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(winsim::liveComObjects(), 1);
  EXPECT_EQ(uia->Release(), 0u);
}

TEST_F(Com, SetFocusFocusesTheWindowAndBringsItToTheForeground) {
  HWND target = addWindow();
  CoInitialize(nullptr);
  IUIAutomation* uia = automation();
  IUIAutomationElement* element = nullptr;
  ASSERT_EQ(uia->ElementFromHandle(target, &element), S_OK);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(winsim::liveComObjects(), 2);
  EXPECT_EQ(element->SetFocus(), S_OK);
  EXPECT_EQ(winsim::uiaFocus(), target);
  EXPECT_EQ(GetForegroundWindow(), target);
  element->Release();
  uia->Release();
  CoUninitialize();
  EXPECT_EQ(winsim::liveComObjects(), 0);
  EXPECT_EQ(winsim::calls(),
            (std::vector<std::string>{
                "CoInitialize", "CoCreateInstance(CUIAutomation)", "ElementFromHandle", "SetFocus",
                "Release(IUIAutomationElement)", "Release(IUIAutomation)", "CoUninitialize"}));
}

TEST_F(Com, ElementsOfGoneWindowsFail) {
  HWND target = addWindow();
  HWND gone = addWindow();
  winsim::destroyWindow(gone);
  CoInitialize(nullptr);
  IUIAutomation* uia = automation();
  IUIAutomationElement* element = reinterpret_cast<IUIAutomationElement*>(1);
  EXPECT_EQ(uia->ElementFromHandle(gone, &element), E_INVALIDARG);
  EXPECT_EQ(element, nullptr);

  ASSERT_EQ(uia->ElementFromHandle(target, &element), S_OK);
  winsim::destroyWindow(target);
  EXPECT_EQ(element->SetFocus(), UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(winsim::uiaFocus(), nullptr);
  element->Release();
  uia->Release();
  EXPECT_EQ(winsim::liveComObjects(), 0);
}

TEST_F(Com, AnObjectFromBeforeAResetDoesNotCountAfterIt) {
  CoInitialize(nullptr);
  IUIAutomation* old = automation();
  winsim::reset();
  EXPECT_EQ(winsim::liveComObjects(), 0);
  CoInitialize(nullptr);
  IUIAutomation* fresh = automation();
  old->Release();
  EXPECT_EQ(winsim::liveComObjects(), 1);
  EXPECT_EQ(winsim::calls(),
            (std::vector<std::string>{"CoInitialize", "CoCreateInstance(CUIAutomation)"}));
  fresh->Release();
  EXPECT_EQ(winsim::liveComObjects(), 0);
}

}  // namespace
