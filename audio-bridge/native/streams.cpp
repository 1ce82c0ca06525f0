// The natives of FFURLInputStream (but its seek, in seek.cpp) and FFStreamInputStream (and the
// interrupt of their base), and the read function through which a Java-fed stream's input
// arrives.
#include <cstdlib>
#include <cstring>

#include "java_ids.h"
#include "pipeline.h"
#include "quaversmith.h"

namespace {

FFAudioIO* from_handle(jlong handle) {
  return reinterpret_cast<FFAudioIO*>(static_cast<intptr_t>(handle));
}

jlong to_handle(FFAudioIO* aio) { return static_cast<jlong>(reinterpret_cast<intptr_t>(aio)); }

// FFmpeg's interrupt callback, which its protocols poll while they wait for data.
int input_interrupted(void* opaque) { return ff_close_requested(static_cast<FFAudioIO*>(opaque)); }

// Before the open, which copies the callback into every protocol it opens for the container.
void interrupt_on_close(FFAudioIO* aio) {
  aio->format_context->interrupt_callback = {input_interrupted, aio};
}

int ff_read_from_java_stream(void* opaque, uint8_t* buf, int size) {
  auto* aio = static_cast<FFAudioIO*>(opaque);
  // Closed: the source is closed too, or being closed; it has nothing more to give.
  if (ff_close_requested(aio)) return AVERROR_EXIT;
  JNIEnv* env = aio->env;
  // A failed read may be retried by FFmpeg; Java must not be called with its exception pending.
  if (env->ExceptionCheck()) return -1;
  const jint n = env->CallIntMethod(aio->java_instance, java_input_ids.fill_read_buffer);
  if (env->ExceptionCheck()) return -1;
  // FFmpeg 5.1 takes AVERROR_EOF, not 0, for the end of a custom input.
  if (n <= 0) return AVERROR_EOF;
  if (n > size) {
    throwIOExceptionIfError(env, 1, "Available data must not be larger than callback buffer.");
    return -1;
  }
  jobject read_buffer = env->GetObjectField(aio->java_instance, java_input_ids.read_buffer);
  if (read_buffer == nullptr) {
    throwIOExceptionIfError(env, 1, "Failed to get read buffer.");
    return -1;
  }
  const void* address = env->GetDirectBufferAddress(read_buffer);
  const jlong capacity = env->GetDirectBufferCapacity(read_buffer);
  env->DeleteLocalRef(read_buffer);
  if (address == nullptr) {
    throwIOExceptionIfError(env, 1, "Failed to get address for read buffer.");
    return -1;
  }
  if (n > capacity) {
    throwIOExceptionIfError(env, 1, "Available data must not be larger than read buffer.");
    return -1;
  }
  std::memcpy(buf, address, size_t(n));
  return n;
}

// The JNI pointers of a call are good for that call only.
void forget_call(FFAudioIO* aio) {
  aio->env = nullptr;
  aio->java_instance = nullptr;
}

jint fill(JNIEnv* env, jobject obj, jlong handle) {
  FFAudioIO* aio = ff_record_of(env, handle);
  if (aio == nullptr) return -1;
  aio->env = env;
  aio->java_instance = obj;
  const int ret = ff_fill_buffer(aio);
  forget_call(aio);
  return ret;
}

void close_stream(JNIEnv* env, jlong handle) {
  FFAudioIO* aio = from_handle(handle);
  if (aio != nullptr) ff_drop_deferred_failure(env, aio);
  ff_audioio_free(aio);
}

jlong open_url(JNIEnv* env, jstring url, jint stream_index) {
  const char* url_chars = url == nullptr ? nullptr : env->GetStringUTFChars(url, nullptr);
  if (url_chars == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Failed to get url");
    return 0;
  }
  auto* aio = static_cast<FFAudioIO*>(std::calloc(1, sizeof(FFAudioIO)));
  if (aio == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate audio io");
    env->ReleaseStringUTFChars(url, url_chars);
    return 0;
  }
  aio->stream_index = stream_index;
  int ret = AVERROR(ENOMEM);
  aio->url = av_strdup(url_chars);  // for the fresh container of a seek
  if (aio->url != nullptr) aio->format_context = avformat_alloc_context();
  if (aio->url == nullptr) {
    throwIOExceptionIfError(env, ret, "Could not allocate audio io");
  } else if (aio->format_context == nullptr) {
    throwIOExceptionIfError(env, ret, "Could not allocate format context.");
  } else {
    interrupt_on_close(aio);
    ret = ff_open_file(env, &aio->format_context, &aio->stream, &aio->decode_context,
                       &aio->stream_index, url_chars);
  }
  if (ret != 0 || ff_init_audioio(env, aio) != 0) {
    ff_audioio_free(aio);
    aio = nullptr;
  }
  env->ReleaseStringUTFChars(url, url_chars);
  return to_handle(aio);
}

jlong open_java_fed(JNIEnv* env, jobject obj, jint stream_index) {
  if (ff_fill_java_input_ids(env, obj) != 0) return 0;
  auto* aio = static_cast<FFAudioIO*>(std::calloc(1, sizeof(FFAudioIO)));
  if (aio == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate audio IO.");
    return 0;
  }
  // The read function calls Java during the open.
  aio->env = env;
  aio->java_instance = obj;
  aio->stream_index = stream_index;
  // The custom input: FFmpeg reads the Java object's bytes through the record.
  int ret = ff_alloc_custom_input(env, aio, ff_read_from_java_stream, &aio->format_context,
                                  &aio->avio_context);
  if (ret == 0) {
    interrupt_on_close(aio);
    ret = ff_open_file(env, &aio->format_context, &aio->stream, &aio->decode_context,
                       &aio->stream_index, "MemoryAVIOContext");
  }
  if (ret != 0 || ff_init_audioio(env, aio) != 0) {
    ff_audioio_free(aio);  // also the custom input, which a failed open leaves behind
    return 0;
  }
  forget_call(aio);
  return to_handle(aio);
}

}  // namespace

bool ff_is_seekable(const FFAudioIO* aio) {
  const AVIOContext* pb = aio->format_context->pb;
  // Any kind: by bytes (AVIO_SEEKABLE_NORMAL) or by time (AVIO_SEEKABLE_TIME).
  return pb != nullptr && pb->seekable != 0;
}

FFAudioIO* ff_record_of(JNIEnv* env, jlong handle) {
  if (handle == 0) {
    throwIOExceptionIfError(env, AVERROR(EINVAL), "Stream handle is 0.");
    return nullptr;
  }
  return from_handle(handle);
}

extern "C" {

// On the closing thread, while another thread's call may be using the record: it touches the
// flag alone.
JNIEXPORT void JNICALL Java_com_brumwald_quaversmith_FFNativeInputStream_interrupt(JNIEnv*, jclass,
                                                                                   jlong handle) {
  FFAudioIO* aio = from_handle(handle);
  if (aio != nullptr) ff_request_close(aio);
}

JNIEXPORT jlong JNICALL Java_com_brumwald_quaversmith_FFURLInputStream_open(JNIEnv* env, jclass,
                                                                            jstring url,
                                                                            jint stream_index) {
  return open_url(env, url, stream_index);
}

JNIEXPORT jint JNICALL Java_com_brumwald_quaversmith_FFURLInputStream_fillNativeBuffer(
    JNIEnv* env, jobject obj, jlong handle) {
  return fill(env, obj, handle);
}

JNIEXPORT jboolean JNICALL Java_com_brumwald_quaversmith_FFURLInputStream_isSeekable(JNIEnv* env,
                                                                                     jobject,
                                                                                     jlong handle) {
  FFAudioIO* aio = ff_record_of(env, handle);
  return aio != nullptr && ff_is_seekable(aio) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_brumwald_quaversmith_FFURLInputStream_close(JNIEnv* env, jobject,
                                                                            jlong handle) {
  close_stream(env, handle);
}

JNIEXPORT jlong JNICALL Java_com_brumwald_quaversmith_FFStreamInputStream_open(JNIEnv* env,
                                                                               jobject obj,
                                                                               jint stream_index) {
  return open_java_fed(env, obj, stream_index);
}

JNIEXPORT jint JNICALL Java_com_brumwald_quaversmith_FFStreamInputStream_fillNativeBuffer(
    JNIEnv* env, jobject obj, jlong handle) {
  return fill(env, obj, handle);
}

JNIEXPORT void JNICALL Java_com_brumwald_quaversmith_FFStreamInputStream_close(JNIEnv* env, jobject,
                                                                               jlong handle) {
  close_stream(env, handle);
}

}  // extern "C"
