// Stream natives whose Java side misbehaves: the real classes make these members final, so
// stand-ins (tests/stub) play them. Each misbehaviour is refused with its text, never a crash.
#include <string>

#include "jvm_fixture.h"
#include "quaversmith.h"

extern "C" {
jlong Java_com_brumwald_quaversmith_FFURLInputStream_open(JNIEnv*, jclass, jstring, jint);
jint Java_com_brumwald_quaversmith_FFURLInputStream_fillNativeBuffer(JNIEnv*, jobject, jlong);
void Java_com_brumwald_quaversmith_FFURLInputStream_close(JNIEnv*, jobject, jlong);
jlong Java_com_brumwald_quaversmith_FFStreamInputStream_open(JNIEnv*, jobject, jint);
void Java_com_brumwald_quaversmith_FFStreamInputStream_close(JNIEnv*, jobject, jlong);
}

namespace {

class StreamFault : public JvmTest {
 protected:
  StreamFault() : JvmTest(QS_STUB_CLASS_PATH) {}

  void set_mode(jobject obj, const char* field, int mode) {
    jclass cls = env->GetObjectClass(obj);
    env->SetIntField(obj, env->GetFieldID(cls, field, "I"), mode);
    env->DeleteLocalRef(cls);
  }
};

TEST_F(StreamFault, EachMisbehavingReadIsRefusedWithItsText) {
  const struct {
    int mode;
    const char* text;
  } cases[] = {
      {1,  // TOO_MANY
       "java.io.IOException: Available data must not be larger than callback buffer. (Error "
       "number 1 occurred)"},
      {2,  // HEAP_BUFFER
       "java.io.IOException: Failed to get address for read buffer. (Error number 1 occurred)"},
      {3,  // NULL_BUFFER
       "java.io.IOException: Failed to get read buffer. (Error number 1 occurred)"},
      {4,  // SMALL_BUFFER
       "java.io.IOException: Available data must not be larger than read buffer. (Error number 1 "
       "occurred)"},
  };
  for (const auto& c : cases) {
    jobject stream = new_object(env, "com/brumwald/quaversmith/FFStreamInputStream");
    jstring path = env->NewStringUTF(media("flac16.flac").c_str());
    jclass cls = env->GetObjectClass(stream);
    env->CallVoidMethod(stream, env->GetMethodID(cls, "setSource", "(Ljava/lang/String;)V"), path);
    ASSERT_EQ("", take_exception(env));
    set_mode(stream, "readMode", c.mode);
    EXPECT_EQ(0, Java_com_brumwald_quaversmith_FFStreamInputStream_open(env, stream, 0));
    EXPECT_EQ(c.text, take_exception(env));
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(path);
    env->DeleteLocalRef(stream);
  }
}

TEST_F(StreamFault, AMisbehavingOutputBufferFailsTheFill) {
  const struct {
    int mode;
    const char* text;
    const char* warnings;
  } cases[] = {
      {1,  // TOO_SMALL
       "java.io.IOException: Native buffer is smaller than requested. (Error number 1 occurred)",
       ""},
      {2,  // NULL_BUFFER
       "java.io.IOException: Failed to get native buffer. (Error number 1 occurred)", ""},
      {3,  // HEAP_BUFFER
       "java.io.IOException: Failed to get address for native buffer. (Error number 1 occurred)",
       ""},
      {4,  // THROWS
       "java.lang.IllegalStateException: no room",
       "Failed to resize native Java buffer. -1 (Operation not permitted)"},
  };
  for (const auto& c : cases) {
    jstring url = env->NewStringUTF(media("s16.wav").c_str());
    const jlong handle = Java_com_brumwald_quaversmith_FFURLInputStream_open(env, nullptr, url, 0);
    ASSERT_NE(0, handle) << take_exception(env);
    jobject stream = new_object(env, "com/brumwald/quaversmith/FFURLInputStream");
    set_mode(stream, "capacityMode", c.mode);
    EXPECT_GT(0,
              Java_com_brumwald_quaversmith_FFURLInputStream_fillNativeBuffer(env, stream, handle));
    EXPECT_EQ(c.text, take_exception(env));
    EXPECT_EQ(c.warnings, call_string(env, stream, "joinedWarnings"));
    Java_com_brumwald_quaversmith_FFURLInputStream_close(env, stream, handle);
    env->DeleteLocalRef(stream);
    env->DeleteLocalRef(url);
  }
}

}  // namespace
