// The natives against winsim: exactly the platform calls they make, with exactly their arguments.
#include <app_WindowsFuncJNI.h>
#include <winsim/control.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TapNative = void (*)(JNIEnv*, jclass);
using KeyNative = void (*)(JNIEnv*, jclass, jbyte);

class WindowsFuncJNI : public testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
};

struct Tap {
  const char* name;
  TapNative native;
  BYTE key;
};

class WindowsFuncJNITap : public WindowsFuncJNI, public testing::WithParamInterface<Tap> {};

// Two keybd_event calls, down then up, extended, the key also as the scan code; nothing else.
TEST_P(WindowsFuncJNITap, IsTwoKeybdEventCalls) {
  const Tap& tap = GetParam();
  tap.native(nullptr, nullptr);

  std::vector<winsim::KeybdEventCall> events = winsim::keybdEventCalls();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].virtualKey, tap.key);
  EXPECT_EQ(events[0].scanCode, tap.key);
  EXPECT_EQ(events[0].flags, KEYEVENTF_EXTENDEDKEY);
  EXPECT_EQ(events[0].extraInfo, 0u);
  EXPECT_EQ(events[1].virtualKey, tap.key);
  EXPECT_EQ(events[1].scanCode, tap.key);
  EXPECT_EQ(events[1].flags, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
  EXPECT_EQ(events[1].extraInfo, 0u);
  EXPECT_EQ(winsim::calls().size(), 2u) << "a platform call beside the two key events";
}

INSTANTIATE_TEST_SUITE_P(
    MediaAndSleepKeys, WindowsFuncJNITap,
    testing::Values(Tap{"VolumeDown", Java_app_WindowsFuncJNI_doMediaVolumeDown, 0xAE},
                    Tap{"VolumeUp", Java_app_WindowsFuncJNI_doMediaVolumeUp, 0xAF},
                    Tap{"VolumeMute", Java_app_WindowsFuncJNI_doMediaVolumeMute, 0xAD},
                    Tap{"NextTrack", Java_app_WindowsFuncJNI_doMediaNextTrack, 0xB0},
                    Tap{"PreviousTrack", Java_app_WindowsFuncJNI_doMediaPreviousTrack, 0xB1},
                    Tap{"Stop", Java_app_WindowsFuncJNI_doMediaStop, 0xB2},
                    Tap{"PlayPause", Java_app_WindowsFuncJNI_doMediaPlayPause, 0xB3},
                    Tap{"Sleep", Java_app_WindowsFuncJNI_doComputerSleep, 0x5F}),
    [](const testing::TestParamInfo<Tap>& tap) { return std::string(tap.param.name); });

// The one SendInput call of a key-press native, checked whole.
void expectOneKeyRecord(WORD vk, DWORD flags) {
  std::vector<winsim::SendInputCall> sent = winsim::sendInputCalls();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].count, 1u);
  EXPECT_EQ(sent[0].size, 40);
  ASSERT_EQ(sent[0].inputs.size(), 1u);
  const INPUT& input = sent[0].inputs[0];
  EXPECT_EQ(input.type, INPUT_KEYBOARD);
  EXPECT_EQ(input.ki.wVk, vk);
  EXPECT_EQ(input.ki.wScan, 0u);
  EXPECT_EQ(input.ki.dwFlags, flags);
  EXPECT_EQ(input.ki.time, 0u);
  EXPECT_EQ(input.ki.dwExtraInfo, 0u);
  EXPECT_TRUE(winsim::keybdEventCalls().empty());
}

TEST_F(WindowsFuncJNI, KeyPressDownIsOneKeyDownRecord) {
  Java_app_WindowsFuncJNI_doKeyPressDown(nullptr, nullptr, 0x41);
  expectOneKeyRecord(0x0041, 0);
}

TEST_F(WindowsFuncJNI, KeyPressUpIsOneKeyUpRecord) {
  Java_app_WindowsFuncJNI_doKeyPressUp(nullptr, nullptr, 0x41);
  expectOneKeyRecord(0x0041, KEYEVENTF_KEYUP);
}

// Every Java byte is the unsigned code of its 8 bits, the high byte 0; 0 is passed on too.
TEST_F(WindowsFuncJNI, EveryByteIsItsUnsignedVirtualKey) {
  struct Native {
    KeyNative call;
    DWORD flags;
  };
  for (Native native : {Native{Java_app_WindowsFuncJNI_doKeyPressDown, 0},
                        Native{Java_app_WindowsFuncJNI_doKeyPressUp, KEYEVENTF_KEYUP}}) {
    for (int code = -128; code <= 127; ++code) {
      SCOPED_TRACE(testing::Message() << "key code " << code << " flags " << native.flags);
      winsim::reset();
      native.call(nullptr, nullptr, static_cast<jbyte>(code));
      expectOneKeyRecord(static_cast<WORD>(code & 0xFF), native.flags);
    }
  }
}

// The system refusing the input is not retried and not reported.
TEST_F(WindowsFuncJNI, RefusedInputReturnsQuietly) {
  winsim::failNext(winsim::Call::SendInput, ERROR_ACCESS_DENIED);
  Java_app_WindowsFuncJNI_doKeyPressDown(nullptr, nullptr, -83);
  expectOneKeyRecord(0x00AD, 0);
}

}  // namespace
