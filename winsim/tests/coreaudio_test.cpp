#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_callbacks.h"
#include "winsim/control.h"

namespace {

const std::u16string speakers = u"{0.0.0.00000000}.{11111111-1111-4111-8111-111111111111}";
const std::u16string headset = u"{0.0.0.00000000}.{22222222-2222-4222-8222-222222222222}";
const std::u16string hdmi = u"{0.0.0.00000000}.{33333333-3333-4333-8333-333333333333}";
const std::u16string lettered = u"{0.0.0.00000000}.{aaaaaaaa-0000-4000-8000-000000000000}";
const std::u16string microphone = u"{0.0.1.00000000}.{44444444-4444-4444-8444-444444444444}";

class CoreAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    winsim::reset();
    CoInitialize(nullptr);
    winsim::addAudioEndpoint({speakers, eRender, u"Speakers", DEVICE_STATE_ACTIVE, 0.5f, false});
    winsim::addAudioEndpoint({microphone, eCapture, u"Microphone"});
    winsim::addAudioEndpoint({headset, eRender, std::nullopt, DEVICE_STATE_ACTIVE, 1.0f, true});
    winsim::addAudioEndpoint({hdmi, eRender, u"HDMI", DEVICE_STATE_UNPLUGGED});
    winsim::addAudioEndpoint({lettered, eCapture, u"Line in", DEVICE_STATE_DISABLED});
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMMDeviceEnumerator, &object),
              S_OK);
    devices = static_cast<IMMDeviceEnumerator*>(object);
  }
  void TearDown() override {
    devices->Release();
    EXPECT_EQ(winsim::liveComObjects(), 0);
    CoUninitialize();
  }

  std::vector<std::u16string> ids(EDataFlow flow, DWORD mask) {
    IMMDeviceCollection* collection = nullptr;
    EXPECT_EQ(devices->EnumAudioEndpoints(flow, mask, &collection), S_OK);
    UINT count = 0;
    collection->GetCount(&count);
    std::vector<std::u16string> result;
    for (UINT i = 0; i < count; ++i) {
      IMMDevice* device = nullptr;
      collection->Item(i, &device);
      result.push_back(id(device));
      device->Release();
    }
    collection->Release();
    return result;
  }

  static std::u16string id(IMMDevice* device) {
    LPWSTR text = nullptr;
    EXPECT_EQ(device->GetId(&text), S_OK);
    std::u16string result(text);
    CoTaskMemFree(text);
    return result;
  }

  IMMDevice* device(const std::u16string& endpoint) {
    IMMDevice* found = nullptr;
    EXPECT_EQ(devices->GetDevice(endpoint.c_str(), &found), S_OK);
    return found;
  }

  IAudioEndpointVolume* volume(const std::u16string& endpoint) {
    IMMDevice* found = device(endpoint);
    void* object = nullptr;
    EXPECT_EQ(found->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr, &object),
              S_OK);
    found->Release();
    return static_cast<IAudioEndpointVolume*>(object);
  }

  IMMDeviceEnumerator* devices = nullptr;
};

TEST_F(CoreAudio, EnumerationFollowsFlowStateMaskAndOrder) {
  EXPECT_EQ(ids(eRender, DEVICE_STATE_ACTIVE), (std::vector{speakers, headset}));
  EXPECT_EQ(ids(eRender, DEVICE_STATEMASK_ALL), (std::vector{speakers, headset, hdmi}));
  EXPECT_EQ(ids(eCapture, DEVICE_STATE_ACTIVE), std::vector{microphone});
  EXPECT_EQ(ids(eAll, DEVICE_STATE_UNPLUGGED), std::vector{hdmi});
  winsim::setAudioEndpointState(speakers, DEVICE_STATE_DISABLED);
  EXPECT_EQ(ids(eRender, DEVICE_STATE_ACTIVE), std::vector{headset});

  IMMDeviceCollection* collection = reinterpret_cast<IMMDeviceCollection*>(&devices);
  EXPECT_EQ(devices->EnumAudioEndpoints(eRender, 0x10, &collection), E_INVALIDARG);
  EXPECT_EQ(collection, nullptr);
  EXPECT_EQ(devices->EnumAudioEndpoints(EDataFlow_enum_count, 1, &collection), E_INVALIDARG);
}

TEST_F(CoreAudio, FriendlyNameIsATaskMemoryStringOrEmpty) {
  struct Case {
    const std::u16string& endpoint;
    VARTYPE type;
    std::u16string name;
  };
  for (const Case& c : {Case{speakers, VT_LPWSTR, u"Speakers"}, Case{headset, VT_EMPTY, u""}}) {
    IMMDevice* found = device(c.endpoint);
    IPropertyStore* store = nullptr;
    ASSERT_EQ(found->OpenPropertyStore(STGM_READ, &store), S_OK);
    PROPVARIANT value;
    PropVariantInit(&value);
    EXPECT_EQ(store->GetValue(PKEY_Device_FriendlyName, &value), S_OK);
    EXPECT_EQ(value.vt, c.type);
    if (value.vt == VT_LPWSTR) {
      EXPECT_EQ(std::u16string(value.pwszVal), c.name);
    }
    PropVariantClear(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    store->Release();
    found->Release();
  }
}

TEST_F(CoreAudio, GetDeviceFindsEveryStateAndRefusesUnknownIds) {
  // A device of any state is found.
  IMMDevice* found = device(hdmi);
  DWORD state = 0;
  found->GetState(&state);
  EXPECT_EQ(state, DEVICE_STATE_UNPLUGGED);
  void* object = &state;
  EXPECT_EQ(found->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr, &object),
            AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(object, nullptr);
  found->Release();

  struct Case {
    std::u16string id;
    HRESULT result;
  };
  const Case cases[] = {
      {u"{0.0.0.00000000}.{99999999-9999-4999-8999-999999999999}", E_NOTFOUND},
      // Compared exactly, as under Wine.
      {u"{0.0.0.00000000}.{AAAAAAAA-0000-4000-8000-000000000000}", E_NOTFOUND},
      {speakers + u"\n", E_INVALIDARG},
      {u"", E_INVALIDARG},
      {u"garbage", E_INVALIDARG},
      {u"{0.0.2.00000000}.{99999999-9999-4999-8999-999999999999}", E_INVALIDARG},
  };
  for (const Case& c : cases) {
    IMMDevice* none = reinterpret_cast<IMMDevice*>(&state);
    EXPECT_EQ(devices->GetDevice(c.id.c_str(), &none), c.result);
    EXPECT_EQ(none, nullptr);
  }
  IMMDevice* none = nullptr;
  EXPECT_EQ(devices->GetDevice(nullptr, &none), E_POINTER);
}

TEST_F(CoreAudio, DefaultsArePerFlowAndRoleAndAlwaysActive) {
  winsim::setDefaultAudioEndpoint(eRender, eConsole, speakers);
  winsim::setDefaultAudioEndpoint(eRender, eCommunications, headset);
  winsim::setDefaultAudioEndpoint(eCapture, eConsole, hdmi);  // not of that flow
  auto defaultId = [this](EDataFlow flow, ERole role) -> std::u16string {
    IMMDevice* found = reinterpret_cast<IMMDevice*>(&devices);
    HRESULT hr = devices->GetDefaultAudioEndpoint(flow, role, &found);
    if (FAILED(hr)) {
      EXPECT_EQ(found, nullptr);
      return hr == E_NOTFOUND ? u"not found" : u"refused";
    }
    std::u16string result = id(found);
    found->Release();
    return result;
  };
  EXPECT_EQ(defaultId(eRender, eConsole), speakers);
  EXPECT_EQ(defaultId(eRender, eCommunications), headset);
  EXPECT_EQ(defaultId(eRender, eMultimedia), u"not found");
  EXPECT_EQ(defaultId(eCapture, eConsole), u"not found");
  EXPECT_EQ(defaultId(eAll, eConsole), u"refused");
  EXPECT_EQ(defaultId(eRender, ERole_enum_count), u"refused");
  winsim::setAudioEndpointState(speakers, DEVICE_STATE_DISABLED);
  EXPECT_EQ(defaultId(eRender, eConsole), u"not found");
}

TEST_F(CoreAudio, VolumeIsAFloatOnTheScaleAndMuteTellsWhetherItChanged) {
  IAudioEndpointVolume* endpoint = volume(speakers);
  EXPECT_EQ(endpoint->SetMasterVolumeLevelScalar(0.42f, nullptr), S_OK);
  float level = 0;
  EXPECT_EQ(endpoint->GetMasterVolumeLevelScalar(&level), S_OK);
  EXPECT_EQ(level, 0.42f);
  EXPECT_EQ(endpoint->SetMasterVolumeLevelScalar(1.5f, nullptr), E_INVALIDARG);
  EXPECT_EQ(endpoint->SetMasterVolumeLevelScalar(-0.05f, nullptr), E_INVALIDARG);
  EXPECT_EQ(winsim::audioEndpoint(speakers).volume, 0.42f);

  EXPECT_EQ(endpoint->SetMute(TRUE, nullptr), S_OK);
  EXPECT_EQ(endpoint->SetMute(TRUE, nullptr), S_FALSE);
  BOOL muted = FALSE;
  EXPECT_EQ(endpoint->GetMute(&muted), S_OK);
  EXPECT_EQ(muted, TRUE);

  winsim::setAudioEndpointState(speakers, DEVICE_STATE_UNPLUGGED);
  EXPECT_EQ(endpoint->GetMasterVolumeLevelScalar(&level), AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(endpoint->SetMute(FALSE, nullptr), AUDCLNT_E_DEVICE_INVALIDATED);
  endpoint->Release();

  std::vector<std::string> calls = winsim::calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetMasterVolumeLevelScalar(0.419999987,null)"),
            calls.end());
  EXPECT_EQ(calls.back(), "Release(IAudioEndpointVolume)");
}

class Notifications : public CoreAudio {
 protected:
  void TearDown() override {
    winsim::waitForAudioNotifications();
    CoreAudio::TearDown();
  }
};

TEST_F(Notifications, EveryRegisteredCallbackHearsEveryChangeOnWinsimsThread) {
  IAudioEndpointVolume* first = volume(speakers);
  IAudioEndpointVolume* second = volume(speakers);
  winsim_test::RecordingVolumeCallback a;
  winsim_test::RecordingVolumeCallback b;
  ASSERT_EQ(first->RegisterControlChangeNotify(&a), S_OK);
  ASSERT_EQ(second->RegisterControlChangeNotify(&b), S_OK);
  EXPECT_EQ(a.count, 2);  // the platform's reference
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 2);

  const GUID context = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  first->SetMasterVolumeLevelScalar(0.25f, &context);
  first->SetMasterVolumeLevelScalar(0.25f, nullptr);  // unchanged: no notification
  winsim::setAudioEndpointMute(speakers, true);       // another program
  winsim::setAudioEndpointVolume(microphone, 0.1f);   // another endpoint
  winsim::waitForAudioNotifications();

  for (winsim_test::RecordingVolumeCallback* callback : {&a, &b}) {
    std::vector<winsim_test::RecordingVolumeCallback::Record> records = callback->taken();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].data.fMasterVolume, 0.25f);
    EXPECT_EQ(records[0].data.bMuted, FALSE);
    EXPECT_TRUE(records[0].data.guidEventContext == context);
    EXPECT_EQ(records[1].data.fMasterVolume, 0.25f);
    EXPECT_EQ(records[1].data.bMuted, TRUE);
    EXPECT_TRUE(records[1].data.guidEventContext == GUID_NULL);
    EXPECT_EQ(records[0].thread, winsim::audioNotificationThread());
    EXPECT_NE(records[0].thread, std::this_thread::get_id());
  }

  EXPECT_EQ(first->UnregisterControlChangeNotify(&a), S_OK);
  EXPECT_EQ(a.count, 1);
  winsim::setAudioEndpointVolume(speakers, 0.75f);
  winsim::waitForAudioNotifications();
  EXPECT_EQ(a.taken().size(), 2u);
  EXPECT_EQ(b.taken().size(), 3u);

  second->UnregisterControlChangeNotify(&b);
  EXPECT_EQ(b.count, 1);
  second->Release();
  first->Release();
}

TEST_F(Notifications, ARegistrationKeepsItsVolumeObjectUntilUnregistered) {
  const int enumerator = winsim::liveComObjects();
  IAudioEndpointVolume* kept = volume(speakers);
  IAudioEndpointVolume* leaked = volume(speakers);
  winsim_test::RecordingVolumeCallback a;
  winsim_test::RecordingVolumeCallback b;
  kept->RegisterControlChangeNotify(&a);
  leaked->RegisterControlChangeNotify(&b);
  EXPECT_EQ(leaked->Release(), 1u);  // the client's last reference, without unregistering
  EXPECT_EQ(winsim::liveComObjects(), enumerator + 2);
  EXPECT_EQ(b.count, 2);
  winsim::setAudioEndpointVolume(speakers, 0.3f);
  winsim::waitForAudioNotifications();
  EXPECT_EQ(b.taken().size(), 1u);
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 2);

  // Unregistered first, the volume object goes with the client's last reference.
  EXPECT_EQ(kept->UnregisterControlChangeNotify(&a), S_OK);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(kept->Release(), 0u);
  EXPECT_EQ(winsim::liveComObjects(), enumerator + 1);
  EXPECT_EQ(winsim::calls().back(), "Release(IAudioEndpointVolume)");

  // A leaked registration ends with the test that made it.
  winsim::reset();
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 0);
  EXPECT_EQ(winsim::liveComObjects(), 0);
  CoInitialize(nullptr);  // reset cleared this thread's count too
}

TEST_F(Notifications, UnregisteringDoesNotWaitForADeliveryUnderWay) {
  IAudioEndpointVolume* endpoint = volume(speakers);
  winsim_test::RecordingVolumeCallback callback;
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
  callback.hook = [&] {
    running = true;
    while (!release) std::this_thread::yield();
  };
  endpoint->RegisterControlChangeNotify(&callback);
  winsim::setAudioEndpointVolume(speakers, 0.3f);
  while (!running) std::this_thread::yield();

  EXPECT_EQ(endpoint->UnregisterControlChangeNotify(&callback), S_OK);
  EXPECT_EQ(callback.count, 2);  // the delivery's own reference, while OnNotify runs
  winsim::setAudioEndpointVolume(speakers, 0.4f);
  release = true;
  winsim::waitForAudioNotifications();
  EXPECT_EQ(callback.count, 1);
  EXPECT_EQ(callback.taken().size(), 1u);  // nothing starts after the unregistration
  endpoint->Release();
}

TEST_F(Notifications, ResetDropsEndpointsAndRegistrations) {
  IAudioEndpointVolume* endpoint = volume(speakers);
  winsim_test::RecordingVolumeCallback callback;
  endpoint->RegisterControlChangeNotify(&callback);
  winsim::reset();
  EXPECT_EQ(callback.count, 1);
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 0);
  IMMDevice* none = nullptr;
  EXPECT_EQ(devices->GetDevice(speakers.c_str(), &none), E_NOTFOUND);
  endpoint->Release();
  CoInitialize(nullptr);  // reset cleared this thread's count too
}

TEST(CoreAudioCreation, NeedsComAndNoAggregation) {
  winsim::reset();
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMMDeviceEnumerator, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  CoInitialize(nullptr);
  IUnknown* outer = reinterpret_cast<IUnknown*>(&object);
  EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, outer, CLSCTX_INPROC_SERVER,
                             IID_IMMDeviceEnumerator, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER, IID_IMMDevice,
                             &object),
            E_NOINTERFACE);
  CoUninitialize();
  EXPECT_EQ(winsim::calls().front(), "CoCreateInstance(MMDeviceEnumerator)");
}

}  // namespace
