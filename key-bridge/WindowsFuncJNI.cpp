// LarkspindleLib2: the natives of app.WindowsFuncJNI, which synthesise media-key, sleep-key and
// single key-down or key-up input on the calling thread. No state, nothing reported to Java.
#ifdef _WIN32
#include <windows.h>
#else
#include <winsim/win32.h>
#endif

#include <jni.h>

namespace {

// A tap: down and up at once, marked extended, with the virtual-key code also as the scan code.
void tapKey(BYTE key) {
  keybd_event(key, key, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(key, key, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

// One key event for the code's 8 bits: Java passes codes 0x80 to 0xFF as negative bytes.
void sendKey(jbyte keyCode, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<BYTE>(keyCode);
  input.ki.wScan = 0;
  input.ki.dwFlags = flags;  // 0 (down) or KEYEVENTF_KEYUP
  input.ki.time = 0;         // the system stamps the event
  input.ki.dwExtraInfo = 0;
  // The count of inserted events is not examined: a refused input is not reported.
  SendInput(1, &input, sizeof(INPUT));
}

}  // namespace

// The first two JNI arguments are unused: no JNI call, no Java object, no exception.
extern "C" {

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaVolumeDown(JNIEnv*, jclass) {
  tapKey(VK_VOLUME_DOWN);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaVolumeUp(JNIEnv*, jclass) {
  tapKey(VK_VOLUME_UP);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaVolumeMute(JNIEnv*, jclass) {
  tapKey(VK_VOLUME_MUTE);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaNextTrack(JNIEnv*, jclass) {
  tapKey(VK_MEDIA_NEXT_TRACK);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaPreviousTrack(JNIEnv*, jclass) {
  tapKey(VK_MEDIA_PREV_TRACK);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaStop(JNIEnv*, jclass) {
  tapKey(VK_MEDIA_STOP);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doMediaPlayPause(JNIEnv*, jclass) {
  tapKey(VK_MEDIA_PLAY_PAUSE);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doComputerSleep(JNIEnv*, jclass) {
  tapKey(VK_SLEEP);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doKeyPressDown(JNIEnv*, jclass, jbyte keyCode) {
  sendKey(keyCode, 0);
}

JNIEXPORT void JNICALL Java_app_WindowsFuncJNI_doKeyPressUp(JNIEnv*, jclass, jbyte keyCode) {
  sendKey(keyCode, KEYEVENTF_KEYUP);
}

}  // extern "C"
