// Listing the audio streams of a URL or of a direct byte buffer as FFAudioFileFormat objects.
#include <cstdlib>
#include <cstring>

#include "java_ids.h"
#include "listing_values.h"
#include "pipeline.h"
#include "quaversmith.h"

namespace {

// The custom input of a buffer listing: the whole source arrives at the first read.
struct FFCallback {
  JNIEnv* env;
  jobject byte_buffer;
  int32_t call_count;
};

int ff_read_from_byte_buffer(void* opaque, uint8_t* buf, int size) {
  auto* callback = static_cast<FFCallback*>(opaque);
  // FFmpeg 5.1 takes AVERROR_EOF, not 0, for the end of a custom input.
  if (callback->call_count > 0) return AVERROR_EOF;
  callback->call_count = 1;
  JNIEnv* env = callback->env;
  void* address = env->GetDirectBufferAddress(callback->byte_buffer);
  if (address == nullptr) {
    throwIOExceptionIfError(env, 1, "Failed to get address for byte buffer");
    return -1;
  }
  jint available = env->CallIntMethod(callback->byte_buffer, listing_ids.limit);
  if (env->ExceptionCheck()) return -1;
  if (available > size) {
    throwIOExceptionIfError(env, 1, "Available data must not be larger than callback buffer.");
    return -1;
  }
  if (available <= 0) return AVERROR_EOF;
  std::memcpy(buf, address, static_cast<size_t>(available));
  return available;
}

jobject new_format(JNIEnv* env, jclass format_class, const AVFormatContext* fmt_ctx,
                   const AVStream* stream, jstring url) {
  const AVCodecParameters* par = stream->codecpar;
  const StreamValues values = ff_listed_values(fmt_ctx, stream);
  int sample_bits =
      par->bits_per_raw_sample != 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
  if (sample_bits <= 0) sample_bits = -1;
  // Only the low 32 bits of the bit rate travel.
  const auto bit_rate = static_cast<jint>(static_cast<uint32_t>(par->bit_rate));
  const jboolean big_endian = ff_big_endian(par->codec_id) != 0 ? JNI_TRUE : JNI_FALSE;
  const jboolean encrypted = par->codec_tag == CODEC_TAG_DRMS ? JNI_TRUE : JNI_FALSE;
  return env->NewObject(
      format_class, listing_ids.format_init, url, static_cast<jint>(par->codec_id),
      static_cast<jfloat>(par->sample_rate), static_cast<jint>(sample_bits),
      static_cast<jint>(par->ch_layout.nb_channels), static_cast<jint>(values.frame_size),
      static_cast<jfloat>(values.frame_rate), static_cast<jint>(values.frame_length), big_endian,
      static_cast<jlong>(values.duration), bit_rate, static_cast<jobject>(nullptr), encrypted);
}

// Leaves the array in *result, or null with an exception pending.
int ff_build_format_array(JNIEnv* env, const AVFormatContext* fmt_ctx, jobjectArray* result,
                          jstring url) {
  *result = nullptr;
  jsize count = 0;
  for (unsigned i = 0; i < fmt_ctx->nb_streams; ++i) {
    if (fmt_ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++count;
  }
  if (count == 0) {
    throwUnsupportedAudioFileExceptionIfError(env, -1, "Failed to find audio stream");
    return -1;
  }
  jclass element_class = env->FindClass("javax/sound/sampled/AudioFileFormat");
  if (element_class == nullptr) return -1;
  jobjectArray array = env->NewObjectArray(count, element_class, nullptr);
  env->DeleteLocalRef(element_class);
  if (array == nullptr) return -1;
  jclass format_class = env->FindClass("com/brumwald/quaversmith/FFAudioFileFormat");
  if (format_class == nullptr) {
    env->DeleteLocalRef(array);
    return -1;
  }
  jsize k = 0;
  for (unsigned i = 0; i < fmt_ctx->nb_streams; ++i) {
    const AVStream* stream = fmt_ctx->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    jobject format = new_format(env, format_class, fmt_ctx, stream, url);
    if (format == nullptr || env->ExceptionCheck()) {
      if (format != nullptr) env->DeleteLocalRef(format);
      env->DeleteLocalRef(format_class);
      env->DeleteLocalRef(array);
      return -1;
    }
    env->SetObjectArrayElement(array, k++, format);
    env->DeleteLocalRef(format);
  }
  env->DeleteLocalRef(format_class);
  *result = array;
  return 0;
}

jobjectArray list_buffer(JNIEnv* env, jobject buffer) {
  auto* callback = static_cast<FFCallback*>(std::calloc(1, sizeof(FFCallback)));
  if (callback == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate callback.");
    return nullptr;
  }
  callback->env = env;
  callback->byte_buffer = buffer;

  jobjectArray result = nullptr;
  AVFormatContext* fmt_ctx = nullptr;
  AVIOContext* avio_ctx = nullptr;
  if (ff_alloc_custom_input(env, callback, ff_read_from_byte_buffer, &fmt_ctx, &avio_ctx) == 0 &&
      ff_open_format_context(env, &fmt_ctx, "MemoryAVIOContext") == 0) {
    ff_build_format_array(env, fmt_ctx, &result, nullptr);
  }
  ff_close_input(&fmt_ctx, &avio_ctx);
  std::free(callback);
  return result;
}

jobjectArray throw_null_argument(JNIEnv* env, const char* name) {
  jclass cls = env->FindClass("java/lang/NullPointerException");
  if (cls != nullptr) env->ThrowNew(cls, name);
  return nullptr;
}

}  // namespace

bool ff_is_linear_pcm(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_U16LE:
    case AV_CODEC_ID_PCM_U16BE:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_U32LE:
    case AV_CODEC_ID_PCM_U32BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_F64LE:
      return true;
    default:
      return false;
  }
}

StreamValues ff_listed_values(const AVFormatContext* fmt_ctx, const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  return ff_stream_values({
      .duration = fmt_ctx->duration == AV_NOPTS_VALUE ? -1 : fmt_ctx->duration,
      .nb_frames = stream->nb_frames,
      .sample_rate = par->sample_rate,
      .frame_size = par->frame_size,
      .channels = par->ch_layout.nb_channels,
      .bits_per_coded_sample = par->bits_per_coded_sample,
      .linear_pcm = ff_is_linear_pcm(par->codec_id),
  });
}

int ff_big_endian(int codec_id) {
  switch (codec_id) {
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_U16BE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_U32BE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_U24BE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64BE:
      return 1;
    default:
      return 0;
  }
}

extern "C" JNIEXPORT jobjectArray JNICALL
Java_com_brumwald_quaversmith_FFAudioFileReader_getAudioFileFormatsFromURL(JNIEnv* env, jclass,
                                                                           jstring url) {
  if (ff_fill_listing_ids(env) != 0) return nullptr;
  if (url == nullptr) return throw_null_argument(env, "url");
  const char* url_chars = env->GetStringUTFChars(url, nullptr);
  if (url_chars == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Failed to get url");
    return nullptr;
  }
  jobjectArray result = nullptr;
  AVFormatContext* fmt_ctx = nullptr;
  if (ff_open_format_context(env, &fmt_ctx, url_chars) == 0) {
    ff_build_format_array(env, fmt_ctx, &result, url);
  }
  avformat_close_input(&fmt_ctx);
  env->ReleaseStringUTFChars(url, url_chars);
  return result;
}

extern "C" JNIEXPORT jobjectArray JNICALL
Java_com_brumwald_quaversmith_FFAudioFileReader_getAudioFileFormatsFromBuffer(JNIEnv* env, jclass,
                                                                              jobject buffer) {
  if (ff_fill_listing_ids(env) != 0) return nullptr;
  if (buffer == nullptr) return throw_null_argument(env, "buffer");
  return list_buffer(env, buffer);
}

// The format of the stream that a decoding stream has open, without opening its source again.
extern "C" JNIEXPORT jobject JNICALL Java_com_brumwald_quaversmith_FFNativeInputStream_streamFormat(
    JNIEnv* env, jclass, jlong handle, jstring url) {
  FFAudioIO* aio = ff_record_of(env, handle);
  if (aio == nullptr || ff_fill_listing_ids(env) != 0) return nullptr;
  jclass format_class = env->FindClass("com/brumwald/quaversmith/FFAudioFileFormat");
  if (format_class == nullptr) return nullptr;
  jobject format = new_format(env, format_class, aio->format_context, aio->stream, url);
  env->DeleteLocalRef(format_class);
  return format;
}

// Every audio stream of the container that a decoding stream has open, as a listing gives
// them for a source read from memory.
extern "C" JNIEXPORT jobjectArray JNICALL
Java_com_brumwald_quaversmith_FFNativeInputStream_containerFormats(JNIEnv* env, jclass,
                                                                   jlong handle) {
  FFAudioIO* aio = ff_record_of(env, handle);
  if (aio == nullptr || ff_fill_listing_ids(env) != 0) return nullptr;
  jobjectArray result = nullptr;
  ff_build_format_array(env, aio->format_context, &result, nullptr);
  return result;
}
