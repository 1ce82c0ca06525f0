// The throwers, the log calls, the id groups and the stream open, in a JVM embedded here.
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "java_ids.h"
#include "jvm_fixture.h"
#include "quaversmith.h"

namespace {

class Jni : public JvmTest {
 protected:
  Jni() : JvmTest(QS_CLASS_PATH) {}
};

using Thrower = void (*)(JNIEnv*, int, const char*);

TEST_F(Jni, EachThrowerBuildsItsText) {
  const std::string long_message(5000, 'm');
  const struct {
    Thrower thrower;
    int err;
    std::string message;
    std::string expected;
  } cases[] = {
      {throwIOExceptionIfError, -12, "Could not allocate callback.",
       "java.io.IOException: Could not allocate callback. (Cannot allocate memory)"},
      {throwIOExceptionIfError, -1, "Failed.",
       "java.io.IOException: Failed. (Operation not permitted)"},
      {throwUnsupportedAudioFileExceptionIfError, 1, "Failed.",
       "javax.sound.sampled.UnsupportedAudioFileException: Failed. (Error number 1 occurred)"},
      {throwUnsupportedAudioFileExceptionIfError, 4, "Probe score too low",
       "javax.sound.sampled.UnsupportedAudioFileException: Probe score too low (Error number 4 "
       "occurred)"},
      {throwIOExceptionIfError, -5, "100% %s %d",
       "java.io.IOException: 100% %s %d (Input/output error)"},
      {throwIOExceptionIfError, -12, long_message,
       "java.io.IOException: " + long_message + " (Cannot allocate memory)"},
      {throwFileNotFoundExceptionIfError, -2, "/no/such/file.wav",
       "java.io.FileNotFoundException: /no/such/file.wav"},
      {throwFileNotFoundExceptionIfError, 7, "http://h/x",
       "java.io.FileNotFoundException: http://h/x"},
  };
  for (const auto& c : cases) {
    c.thrower(env, c.err, c.message.c_str());
    EXPECT_EQ(c.expected, take_exception(env));
    c.thrower(env, 0, c.message.c_str());
    EXPECT_EQ("", take_exception(env)) << "error number 0 throws nothing";
  }
  for (int index : {3, 0, INT_MIN}) {
    throwIndexOutOfBoundsExceptionIfError(env, -1, index);
    EXPECT_EQ("java.lang.IndexOutOfBoundsException: " + std::to_string(index), take_exception(env));
  }
  throwIndexOutOfBoundsExceptionIfError(env, 0, 3);
  EXPECT_EQ("", take_exception(env));
}

TEST_F(Jni, AThrowerKeepsTheExceptionAlreadyPending) {
  throwIOExceptionIfError(env, 1, "Failed to get address for byte buffer");
  throwUnsupportedAudioFileExceptionIfError(env, -22, "Failed to open audio file");
  throwFileNotFoundExceptionIfError(env, -2, "x");
  throwIndexOutOfBoundsExceptionIfError(env, -1, 2);
  EXPECT_EQ("java.io.IOException: Failed to get address for byte buffer (Error number 1 occurred)",
            take_exception(env));
}

// One test, because the output group is process-wide and filled once.
TEST_F(Jni, LogCallsUseTheOutputGroupOnceItIsWhole) {
  jobject stream = new_object(env, "com/brumwald/quaversmith/RecordingStream");
  ASSERT_NE(nullptr, stream);
  FFAudioIO aio{};
  aio.env = env;
  aio.java_instance = stream;

  logWarning(&aio, -22, "before the group is filled");
  EXPECT_EQ("", call_string(env, stream, "joined"));

  // A class without the members: the lookup fails, the JVM's error stays, nothing is stored.
  jobject plain = new_object(env, "java/lang/Object");
  EXPECT_EQ(-1, ff_fill_output_ids(env, plain));
  EXPECT_EQ("java.lang.NoSuchMethodError: Ljava/lang/Object;.setNativeBufferCapacity(I)I",
            take_exception(env));
  EXPECT_FALSE(ff_output_ids_ready());
  logFine(&aio, 0, "still not filled");
  EXPECT_EQ("", call_string(env, stream, "joined"));

  ASSERT_EQ(0, ff_fill_output_ids(env, stream));
  logWarning(&aio, 0, "Plain 100% message");
  logWarning(&aio, -22, "Skipping packet. avcodec_decode_audio4 failed:");
  logWarning(&aio, 417, "Skipping packet.");
  logFine(&aio, -1, "fine");
  // A log call made while an exception is pending still arrives, and the exception stays.
  throwIOExceptionIfError(env, -5, "first");
  logWarning(&aio, 0, "with an exception pending");
  EXPECT_EQ("java.io.IOException: first (Input/output error)", take_exception(env));
  EXPECT_EQ(
      "warning: Plain 100% message\n"
      "warning: Skipping packet. avcodec_decode_audio4 failed: -22 (Invalid argument)\n"
      "warning: Skipping packet. 417 (Error number 417 occurred)\n"
      "fine: fine -1 (Operation not permitted)\n"
      "warning: with an exception pending",
      call_string(env, stream, "joined"));
  env->DeleteLocalRef(plain);
  env->DeleteLocalRef(stream);
}

TEST_F(Jni, ThreadsFillingAGroupAtOnceAllSeeItWhole) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<TargetFormatIds> seen(kThreads);
  std::vector<int> results(kThreads, -2);
  std::atomic<int> waiting{kThreads};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      JNIEnv* thread_env = attach_test_jvm();
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      results[i] = ff_fill_target_format_ids(thread_env);
      seen[i] = target_format_ids;
      test_jvm(QS_CLASS_PATH)->DetachCurrentThread();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_EQ(0, results[i]);
    const TargetFormatIds& ids = seen[i];
    for (jmethodID id : {ids.get_encoding, ids.get_sample_rate, ids.get_sample_size_in_bits,
                         ids.get_channels, ids.is_big_endian, ids.encoding_to_string}) {
      EXPECT_NE(nullptr, id);
    }
    EXPECT_EQ(seen[0].encoding_to_string, ids.encoding_to_string);
  }
}

// What an open leaves in the places, freed as a stream record would free it.
struct Opened {
  AVFormatContext* format_context = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* decode_context = nullptr;
  int stream_index = 0;
  ~Opened() {
    avcodec_free_context(&decode_context);
    avformat_close_input(&format_context);
  }
  int open(JNIEnv* env, const std::string& url, int index) {
    stream_index = index;
    return ff_open_file(env, &format_context, &stream, &decode_context, &stream_index, url.c_str());
  }
};

TEST_F(Jni, OpenSelectsTheNthAudioStream) {
  const std::string vava = media("vava.mkv");  // video, audio, video, audio
  const struct {
    int wanted;
    int container_index;
  } cases[] = {{0, 1}, {1, 3}};
  for (const auto& c : cases) {
    Opened o;
    ASSERT_EQ(0, o.open(env, vava, c.wanted));
    EXPECT_EQ(c.container_index, o.stream_index);
    EXPECT_EQ(o.format_context->streams[c.container_index], o.stream);
    ASSERT_NE(nullptr, o.decode_context);
    EXPECT_TRUE(avcodec_is_open(o.decode_context));
    EXPECT_EQ(o.stream->codecpar->sample_rate, o.decode_context->sample_rate);
  }
  Opened best;
  ASSERT_EQ(0, best.open(env, media("two-audio.mkv"), -1));
  EXPECT_EQ(AVMEDIA_TYPE_AUDIO, best.stream->codecpar->codec_type);
  EXPECT_EQ(best.format_context->streams[best.stream_index], best.stream);
  EXPECT_TRUE(avcodec_is_open(best.decode_context));
}

TEST_F(Jni, OpenRefusesWhatItCannotSelect) {
  const struct {
    const char* file;
    int wanted;
    int result;
    std::string exception;
  } cases[] = {
      {"two-audio.mkv", 2, -1, "java.lang.IndexOutOfBoundsException: 2"},
      {"video-only.mkv", 0, -1,
       "javax.sound.sampled.UnsupportedAudioFileException: No stream found (index=0). "
       "(Operation not permitted)"},
      {"video-only.mkv", -1, AVERROR_STREAM_NOT_FOUND,
       "javax.sound.sampled.UnsupportedAudioFileException: Failed to open codec context. (Stream "
       "not found)"},
      {"unknown.bin", 0, AVERROR_INVALIDDATA,
       "javax.sound.sampled.UnsupportedAudioFileException: Failed to open audio file (Invalid "
       "data found when processing input)"},
  };
  for (const auto& c : cases) {
    Opened o;
    EXPECT_EQ(c.result, o.open(env, media(c.file), c.wanted)) << c.file;
    EXPECT_EQ(c.exception, take_exception(env)) << c.file;
    EXPECT_EQ(nullptr, o.decode_context) << c.file;
  }
  Opened missing;
  const std::string path = media("none.wav");
  EXPECT_EQ(AVERROR(ENOENT), missing.open(env, path, 0));
  EXPECT_EQ("java.io.FileNotFoundException: " + path, take_exception(env));
  EXPECT_EQ(nullptr, missing.format_context);
}

TEST_F(Jni, OpenRefusesAnEncryptedStreamAfterOpeningItsDecoder) {
  Opened o;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(-1, o.open(env, media("drms.m4a"), 0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("File is DRM-crippled.\n")) << err;
  EXPECT_EQ(
      "javax.sound.sampled.UnsupportedAudioFileException: File is DRM-crippled. (Operation not "
      "permitted)",
      take_exception(env));
  ASSERT_NE(nullptr, o.stream);
  EXPECT_EQ(CODEC_TAG_DRMS, o.stream->codecpar->codec_tag);
  EXPECT_TRUE(avcodec_is_open(o.decode_context));
}

}  // namespace
