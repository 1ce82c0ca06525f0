// A listing whose FFAudioFileFormat constructor throws: it stops, returns null with that
// exception pending, and frees everything (the sanitizer build shows no leak).
#include <cstdio>
#include <vector>

#include "jvm_fixture.h"
#include "quaversmith.h"

extern "C" {
jobjectArray Java_com_brumwald_quaversmith_FFAudioFileReader_getAudioFileFormatsFromURL(JNIEnv*,
                                                                                        jclass,
                                                                                        jstring);
jobjectArray Java_com_brumwald_quaversmith_FFAudioFileReader_getAudioFileFormatsFromBuffer(JNIEnv*,
                                                                                           jclass,
                                                                                           jobject);
}

namespace {

class ListingFault : public JvmTest {
 protected:
  ListingFault() : JvmTest(QS_STUB_CLASS_PATH) {}

  int made() {
    jclass cls = env->FindClass("com/brumwald/quaversmith/FFAudioFileFormat");
    const int n = env->GetStaticIntField(cls, env->GetStaticFieldID(cls, "made", "I"));
    env->DeleteLocalRef(cls);
    return n;
  }
};

// The second audio stream of two-audio.mkv is the one at 48000 Hz.
TEST_F(ListingFault, AThrowingConstructorStopsAUrlListing) {
  jstring url = env->NewStringUTF(media("two-audio.mkv").c_str());
  EXPECT_EQ(nullptr, Java_com_brumwald_quaversmith_FFAudioFileReader_getAudioFileFormatsFromURL(
                         env, nullptr, url));
  EXPECT_EQ("java.lang.IllegalStateException: refused 48000.0", take_exception(env));
  EXPECT_EQ(1, made());
  env->DeleteLocalRef(url);
}

TEST_F(ListingFault, AThrowingConstructorStopsABufferListing) {
  std::vector<unsigned char> bytes(32768);
  FILE* file = std::fopen(media("two-audio.mkv").c_str(), "rb");
  ASSERT_NE(nullptr, file);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  jobject buffer = env->NewDirectByteBuffer(bytes.data(), static_cast<jlong>(bytes.size()));
  EXPECT_EQ(nullptr, Java_com_brumwald_quaversmith_FFAudioFileReader_getAudioFileFormatsFromBuffer(
                         env, nullptr, buffer));
  EXPECT_EQ("java.lang.IllegalStateException: refused 48000.0", take_exception(env));
  EXPECT_EQ(1, made());
  env->DeleteLocalRef(buffer);
}

}  // namespace
