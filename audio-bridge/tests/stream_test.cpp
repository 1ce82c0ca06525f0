// The set-up, the encoder choice and the conversion, seen in the stream record, in a JVM
// embedded here.
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

#include "jvm_fixture.h"
#include "quaversmith.h"

extern "C" {
jlong Java_com_brumwald_quaversmith_FFCodecInputStream_open(JNIEnv*, jclass, jobject, jlong);
jlong Java_com_brumwald_quaversmith_FFURLInputStream_open(JNIEnv*, jclass, jstring, jint);
void Java_com_brumwald_quaversmith_FFURLInputStream_seek(JNIEnv*, jobject, jlong, jlong);
}

namespace {

TEST(FindEncoder, ByFormatWidthByteOrderAndSignedness) {
  const struct {
    AVSampleFormat format;
    int width, big_endian, is_signed;
    AVCodecID id;
  } cases[] = {
      {AV_SAMPLE_FMT_U8, 8, 0, 1, AV_CODEC_ID_PCM_S8},
      {AV_SAMPLE_FMT_U8P, 24, 1, 0, AV_CODEC_ID_PCM_U8},
      {AV_SAMPLE_FMT_S16, 16, 1, 1, AV_CODEC_ID_PCM_S16BE},
      {AV_SAMPLE_FMT_S16P, 0, 0, 1, AV_CODEC_ID_PCM_S16LE},
      {AV_SAMPLE_FMT_S16, 16, 7, 0, AV_CODEC_ID_PCM_U16BE},
      {AV_SAMPLE_FMT_S16, 16, 0, 0, AV_CODEC_ID_PCM_U16LE},
      {AV_SAMPLE_FMT_S32, 24, 1, 1, AV_CODEC_ID_PCM_S24BE},
      {AV_SAMPLE_FMT_S32P, 24, 0, 1, AV_CODEC_ID_PCM_S24LE},
      {AV_SAMPLE_FMT_S32, 24, 1, 0, AV_CODEC_ID_PCM_U24BE},
      {AV_SAMPLE_FMT_S32, 24, 0, 0, AV_CODEC_ID_PCM_U24LE},
      {AV_SAMPLE_FMT_S32, 16, 0, 1, AV_CODEC_ID_PCM_S32LE},
      {AV_SAMPLE_FMT_S32, 20, 1, 1, AV_CODEC_ID_PCM_S32BE},
      {AV_SAMPLE_FMT_S32, 32, 1, 0, AV_CODEC_ID_PCM_U32BE},
      {AV_SAMPLE_FMT_S32P, 25, 0, 0, AV_CODEC_ID_PCM_U32LE},
      {AV_SAMPLE_FMT_FLT, 32, 0, 0, AV_CODEC_ID_PCM_F32LE},
      {AV_SAMPLE_FMT_FLTP, 32, 1, 1, AV_CODEC_ID_PCM_F32BE},
      {AV_SAMPLE_FMT_DBL, 64, 0, 1, AV_CODEC_ID_PCM_F64LE},
      {AV_SAMPLE_FMT_DBLP, 8, 1, 0, AV_CODEC_ID_PCM_F64BE},
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = ff_find_encoder(c.format, c.width, c.big_endian, c.is_signed);
    ASSERT_NE(nullptr, encoder) << av_get_sample_fmt_name(c.format) << " " << c.width;
    EXPECT_EQ(c.id, encoder->id) << av_get_sample_fmt_name(c.format) << " " << c.width;
  }
  EXPECT_EQ(nullptr, ff_find_encoder(AV_SAMPLE_FMT_NONE, 16, 0, 1));
  EXPECT_EQ(nullptr, ff_find_encoder(AV_SAMPLE_FMT_S64, 64, 0, 1));
}

// The resampler's output options, read through the family that sets them.
struct SwrOutput {
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  uint64_t layout = 0;
  int channels = 0;
  int64_t rate = 0, dither = 0, sample_bits = 0;

  explicit SwrOutput(SwrContext* swr) {
    av_opt_get_sample_fmt(swr, "out_sample_fmt", 0, &format);
    AVChannelLayout l{};
    av_opt_get_chlayout(swr, "out_chlayout", 0, &l);
    channels = l.nb_channels;
    layout = l.order == AV_CHANNEL_ORDER_NATIVE ? l.u.mask : 0;
    av_channel_layout_uninit(&l);
    av_opt_get_int(swr, "out_sample_rate", 0, &rate);
    av_opt_get_int(swr, "dither_method", 0, &dither);
    av_opt_get_int(swr, "output_sample_bits", 0, &sample_bits);
  }
};

AVCodecID encoder_of(const FFAudioIO* aio) {
  return aio->encode_context == nullptr ? AV_CODEC_ID_NONE : aio->encode_context->codec_id;
}

class Stream : public JvmTest {
 protected:
  Stream() : JvmTest(QS_CLASS_PATH) {}
  void TearDown() override {
    ff_audioio_free(aio);
    JvmTest::TearDown();
  }

  // A record opened on the first audio stream of a test file and set up.
  void open(const char* name) {
    ff_audioio_free(aio);
    aio = static_cast<FFAudioIO*>(std::calloc(1, sizeof(FFAudioIO)));
    ASSERT_EQ(0, ff_open_file(env, &aio->format_context, &aio->stream, &aio->decode_context,
                              &aio->stream_index, media(name).c_str()));
    ASSERT_EQ(0, ff_init_audioio(env, aio)) << take_exception(env);
  }

  jobject encoding(const char* name) {
    jclass cls = env->FindClass("javax/sound/sampled/AudioFormat$Encoding");
    jstring text = env->NewStringUTF(name);
    jobject e = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V"), text);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
    return e;
  }

  // Converts the record to the target and returns the stderr lines of the conversion.
  std::string convert(const char* enc, float rate, int bits, int channels, bool big_endian) {
    jclass cls = env->FindClass("javax/sound/sampled/AudioFormat");
    jobject e = enc == nullptr ? nullptr : encoding(enc);
    jobject format = env->NewObject(
        cls, env->GetMethodID(cls, "<init>", "(Ljavax/sound/sampled/AudioFormat$Encoding;FIIIFZ)V"),
        e, rate, bits, channels, -1, rate, big_endian ? JNI_TRUE : JNI_FALSE);
    if (e != nullptr) env->DeleteLocalRef(e);
    env->DeleteLocalRef(cls);
    const jlong handle = reinterpret_cast<jlong>(aio);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(handle,
              Java_com_brumwald_quaversmith_FFCodecInputStream_open(env, nullptr, format, handle));
    env->DeleteLocalRef(format);
    return ::testing::internal::GetCapturedStderr();
  }

  FFAudioIO* aio = nullptr;
};

TEST_F(Stream, SetUpKeepsTheDecodersFormatPackedAndThreeBytesFor24CodedBits) {
  const struct {
    const char* file;
    AVSampleFormat format;
    int channels;
    AVCodecID encoder;
  } cases[] = {
      {"s16.wav", AV_SAMPLE_FMT_S16, 2, AV_CODEC_ID_NONE},
      {"opus.opus", AV_SAMPLE_FMT_FLT, 1, AV_CODEC_ID_NONE},
      {"flac51.flac", AV_SAMPLE_FMT_S32, 6, AV_CODEC_ID_NONE},
      {"s24.wav", AV_SAMPLE_FMT_S32, 2, AV_CODEC_ID_PCM_S24LE},
      {"aiff24.aiff", AV_SAMPLE_FMT_S32, 2, AV_CODEC_ID_PCM_S24BE},
      {"s32.wav", AV_SAMPLE_FMT_S32, 2, AV_CODEC_ID_NONE},
  };
  for (const auto& c : cases) {
    open(c.file);
    const SwrOutput out(aio->swr_context);
    EXPECT_EQ(c.format, out.format) << c.file;
    EXPECT_EQ(c.channels, out.channels) << c.file;
    EXPECT_EQ(aio->stream->codecpar->sample_rate, out.rate) << c.file;
    EXPECT_EQ(c.encoder, encoder_of(aio)) << c.file;
    EXPECT_EQ(aio->encode_context != nullptr, aio->encode_frame != nullptr) << c.file;
    EXPECT_EQ(0, aio->timestamp);
  }
  // Again: one encoder context and frame, the old ones freed (the sanitizer build would tell).
  ASSERT_EQ(0, ff_init_encoder(env, aio, ff_find_encoder(AV_SAMPLE_FMT_S32, 24, 1, 1)));
  EXPECT_EQ(AV_CODEC_ID_PCM_S24BE, encoder_of(aio));
  ff_audioio_free(nullptr);
}

TEST_F(Stream, ConversionChoosesFormatDitherLayoutRateAndEncoder) {
  const std::string wide =
      "Will use 64 bit PCM_FLOAT even though it might not have been desired.\n";
  const std::string layout = "Undetermined channel layout, will use stereo.\n";
  const uint64_t stereo = AV_CH_LAYOUT_STEREO, mono = AV_CH_LAYOUT_MONO;
  const uint64_t kOwn = ~uint64_t(0);  // the stream's own layout, all of it
  const struct {
    const char* file;
    const char* encoding;
    float rate;
    int bits, channels;
    bool big_endian;
    AVSampleFormat format;
    uint64_t layout;
    int64_t out_rate, dither, sample_bits;
    AVCodecID encoder;
    std::string err;
  } cases[] = {
      {"flac16.flac", "PCM_SIGNED", 44100, 16, 2, false, AV_SAMPLE_FMT_S16, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_S16LE, ""},
      {"flac16.flac", "PCM_SIGNED", 44100, 16, 2, true, AV_SAMPLE_FMT_S16, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_S16BE, ""},
      {"s24.wav", "PCM_SIGNED", 44100, 16, 2, false, AV_SAMPLE_FMT_S16, kOwn, 44100, 2, 16,
       AV_CODEC_ID_PCM_S16LE, ""},
      {"s16.wav", "PCM_SIGNED", 44100, 24, 2, false, AV_SAMPLE_FMT_S32, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_S24LE, ""},
      {"s16.wav", "PCM_FLOAT", 44100, 32, 2, true, AV_SAMPLE_FMT_FLT, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_F32BE, ""},
      {"s16.wav", "PCM_UNSIGNED", 44100, 32, 2, false, AV_SAMPLE_FMT_S32, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_U32LE, ""},
      {"s16.wav", "PCM_FLOAT", 44100, 64, 2, false, AV_SAMPLE_FMT_DBL, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_F64LE, ""},
      {"s16.wav", "PCM_SIGNED", 44100, 64, 2, true, AV_SAMPLE_FMT_DBL, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_F64BE, wide},
      {"s16.wav", "PCM_FLOAT", 44100, 128, 2, false, AV_SAMPLE_FMT_DBL, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_F64LE, wide},
      {"s16.wav", "PCM_SIGNED", 44100, 8, 2, false, AV_SAMPLE_FMT_U8, kOwn, 44100, 2, 8,
       AV_CODEC_ID_PCM_S8, ""},
      {"flac16.flac", "PCM_UNSIGNED", 44100, 8, 2, false, AV_SAMPLE_FMT_U8, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_U8, ""},
      {"flac16.flac", "PCM_FLOAT", 44100, 16, 2, false, AV_SAMPLE_FMT_S16, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_U16LE, ""},
      {"flac16.flac", "pcm_signed", 44100, 16, 2, true, AV_SAMPLE_FMT_S16, kOwn, 44100, 0, 0,
       AV_CODEC_ID_PCM_U16BE, ""},
      {"u8.wav", "PCM_SIGNED", 22050, 16, 1, false, AV_SAMPLE_FMT_S16, kOwn, 22050, 0, 0,
       AV_CODEC_ID_PCM_S16LE, ""},
      {"flac16.flac", "PCM_SIGNED", 44100, 16, 1, false, AV_SAMPLE_FMT_S16, mono, 44100, 0, 0,
       AV_CODEC_ID_PCM_S16LE, ""},
      {"flac16.flac", "PCM_SIGNED", 44100, 16, 4, false, AV_SAMPLE_FMT_S16, stereo, 44100, 0, 0,
       AV_CODEC_ID_PCM_S16LE, layout},
      {"flac16.flac", "PCM_SIGNED", 128, 64, -1, false, AV_SAMPLE_FMT_DBL, stereo, 128, 0, 0,
       AV_CODEC_ID_PCM_F64LE, wide + layout},
      {"flac16.flac", "PCM_SIGNED", 44100.5f, 16, 2, false, AV_SAMPLE_FMT_S16, kOwn, 44101, 0, 0,
       AV_CODEC_ID_PCM_S16LE, ""},
      {"flac16.flac", "PCM_SIGNED", 22050.4f, 16, 2, false, AV_SAMPLE_FMT_S16, kOwn, 22050, 0, 0,
       AV_CODEC_ID_PCM_S16LE, ""},
      {"flac51.flac", "PCM_SIGNED", 48000, 16, 6, false, AV_SAMPLE_FMT_S16, kOwn, 48000, 0, 0,
       AV_CODEC_ID_PCM_S16LE, ""},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.file) + " " + c.encoding + " " + std::to_string(c.bits) +
                             " " + std::to_string(c.channels);
    open(c.file);
    EXPECT_EQ(c.err, convert(c.encoding, c.rate, c.bits, c.channels, c.big_endian)) << what;
    EXPECT_EQ("", take_exception(env)) << what;
    const SwrOutput out(aio->swr_context);
    EXPECT_EQ(c.format, out.format) << what;
    const AVChannelLayout& own = aio->stream->codecpar->ch_layout;
    const uint64_t own_mask = own.order == AV_CHANNEL_ORDER_NATIVE ? own.u.mask : 0;
    EXPECT_EQ(c.layout == kOwn ? own_mask : c.layout, out.layout) << what;
    EXPECT_EQ(c.out_rate, out.rate) << what;
    EXPECT_EQ(c.dither, out.dither) << what;
    EXPECT_EQ(c.sample_bits, out.sample_bits) << what;
    EXPECT_EQ(c.encoder, encoder_of(aio)) << what;
  }
}

TEST_F(Stream, AFailedConversionKeepsTheResamplerAndEncoder) {
  open("s24.wav");
  SwrContext* swr = aio->swr_context;
  AVCodecContext* enc = aio->encode_context;
  convert("PCM_SIGNED", 0, 16, 2, false);
  EXPECT_EQ("java.io.IOException: Could not re-initialize swr context. (Cannot allocate memory)",
            take_exception(env));
  convert(nullptr, 44100, 16, 2, false);
  EXPECT_EQ("java.io.IOException: Failed to get target encoding. (Invalid argument)",
            take_exception(env));
  EXPECT_EQ(swr, aio->swr_context);
  EXPECT_EQ(enc, aio->encode_context);
  EXPECT_EQ(AV_CODEC_ID_PCM_S24LE, encoder_of(aio));
  // Twice in a row: the second's resampler and encoder, and the same handle.
  convert("PCM_SIGNED", 22050, 16, 1, true);
  convert("PCM_UNSIGNED", 8000, 8, 2, false);
  EXPECT_EQ(8000, SwrOutput(aio->swr_context).rate);
  EXPECT_EQ(AV_CODEC_ID_PCM_U8, encoder_of(aio));
}

// What a seek leaves in the record: a fresh container, decoder and resampler, the conversion
// kept, the target as the position; and after a failed one, everything as it was.
TEST_F(Stream, ASeekRenewsTheDecodingAndAFailedOneKeepsTheRecord) {
  const std::filesystem::path copy =
      std::filesystem::path(::testing::TempDir()) / "stream_test_sweep.flac";
  std::filesystem::copy_file(media("sweep.flac"), copy,
                             std::filesystem::copy_options::overwrite_existing);
  jstring url = env->NewStringUTF(copy.c_str());
  const jlong handle = Java_com_brumwald_quaversmith_FFURLInputStream_open(env, nullptr, url, 0);
  env->DeleteLocalRef(url);
  ASSERT_NE(0, handle) << take_exception(env);
  aio = reinterpret_cast<FFAudioIO*>(handle);
  convert("PCM_SIGNED", 22050, 16, 2, true);
  const AVCodecContext* encoder = aio->encode_context;
  const int stream_index = aio->stream_index;
  const struct {
    jlong micros;
    int64_t timestamp;  // the stream's time base is 1/44100
  } seeks[] = {{2000000, 88200}, {-5000000, 0}, {20000000, 882000}, {500000, 22050}};
  for (const auto& c : seeks) {
    const AVFormatContext* fmt_ctx = aio->format_context;
    const AVCodecContext* dec_ctx = aio->decode_context;
    const SwrContext* swr = aio->swr_context;
    Java_com_brumwald_quaversmith_FFURLInputStream_seek(env, nullptr, handle, c.micros);
    ASSERT_EQ("", take_exception(env)) << c.micros;
    EXPECT_NE(fmt_ctx, aio->format_context) << c.micros;
    EXPECT_NE(dec_ctx, aio->decode_context) << c.micros;
    EXPECT_NE(swr, aio->swr_context) << c.micros;
    EXPECT_EQ(aio->format_context->streams[stream_index], aio->stream) << c.micros;
    EXPECT_EQ(c.timestamp, aio->timestamp) << c.micros;
    EXPECT_EQ(1, aio->packet_pending) << c.micros;
    EXPECT_LE(aio->decode_packet->pts, c.timestamp) << c.micros;
    EXPECT_EQ(encoder, aio->encode_context) << c.micros;
    EXPECT_EQ(22050, SwrOutput(aio->swr_context).rate) << c.micros;
  }
  std::filesystem::remove(copy);
  const AVFormatContext* fmt_ctx = aio->format_context;
  const AVCodecContext* dec_ctx = aio->decode_context;
  const SwrContext* swr = aio->swr_context;
  const int64_t pts = aio->decode_packet->pts;
  Java_com_brumwald_quaversmith_FFURLInputStream_seek(env, nullptr, handle, 1000000);
  EXPECT_EQ("java.io.IOException: Failed to seek. (No such file or directory)",
            take_exception(env));
  EXPECT_EQ(fmt_ctx, aio->format_context);
  EXPECT_EQ(dec_ctx, aio->decode_context);
  EXPECT_EQ(swr, aio->swr_context);
  EXPECT_EQ(22050, aio->timestamp);
  EXPECT_EQ(1, aio->packet_pending);
  EXPECT_EQ(pts, aio->decode_packet->pts);
}

}  // namespace
