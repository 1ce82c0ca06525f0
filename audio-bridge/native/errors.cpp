// The exception throwers and the log calls shared by every native.
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

#include "java_ids.h"
#include "quaversmith.h"

namespace {

constexpr size_t kErrorTextSize = 64;

// A C text on the heap, freed when it goes out of scope.
class Text {
 public:
  explicit Text(size_t size)
      : data_(size == 0 ? nullptr : static_cast<char*>(std::malloc(size))), size_(size) {}
  ~Text() { std::free(data_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  char* data_;
  size_t size_;
};

void throw_new(JNIEnv* env, const char* class_name, const char* text) {
  // The exception already pending is the cause of this failure; keep it and add none.
  if (env->ExceptionCheck()) return;
  jclass cls = env->FindClass(class_name);
  if (cls == nullptr) return;  // NoClassDefFoundError is pending instead
  env->ThrowNew(cls, text);
  env->DeleteLocalRef(cls);
}

// "%s (%.64s)": the message, then FFmpeg's text for the error number.
void throw_with_error_text(JNIEnv* env, const char* class_name, int err, const char* message) {
  if (err == 0) return;
  char error_text[kErrorTextSize] = {};
  av_strerror(err, error_text, sizeof error_text);
  Text text(std::strlen(message) + 68);
  if (text.data() == nullptr) {
    throw_new(env, class_name, message);
    return;
  }
  std::snprintf(text.data(), text.size(), "%s (%.64s)", message, error_text);
  throw_new(env, class_name, text.data());
}

void call_log_method(FFAudioIO* aio, jmethodID method, int err, const char* message) {
  JNIEnv* env = aio->env;
  // "%s %i (%.64s)" when there is an error number, else the message alone.
  Text text(err == 0 ? 0 : std::strlen(message) + 84);
  const char* line = message;
  if (err != 0) {
    if (text.data() == nullptr) return;
    char error_text[kErrorTextSize] = {};
    av_strerror(err, error_text, sizeof error_text);
    std::snprintf(text.data(), text.size(), "%s %i (%.64s)", message, err, error_text);
    line = text.data();
  }
  // JNI allows no Java call while an exception is pending: set it aside and raise it again
  // afterwards, so that the warning arrives and the failure is still the caller's to see.
  jthrowable pending = env->ExceptionOccurred();
  if (pending != nullptr) env->ExceptionClear();
  jstring jline = env->NewStringUTF(line);
  if (jline != nullptr) {
    env->CallVoidMethod(aio->java_instance, method, jline);
    // Looked at so that the caller's next JNI call is a checked one; whatever the method threw
    // stays pending for the caller.
    env->ExceptionCheck();
    env->DeleteLocalRef(jline);
  }
  if (pending != nullptr) {
    // The first failure wins over anything the log method threw.
    env->ExceptionClear();
    env->Throw(pending);
    env->DeleteLocalRef(pending);
  }
}

}  // namespace

void throwIOExceptionIfError(JNIEnv* env, int err, const char* message) {
  throw_with_error_text(env, "java/io/IOException", err, message);
}

void throwUnsupportedAudioFileExceptionIfError(JNIEnv* env, int err, const char* message) {
  throw_with_error_text(env, "javax/sound/sampled/UnsupportedAudioFileException", err, message);
}

void throwFileNotFoundExceptionIfError(JNIEnv* env, int err, const char* message) {
  if (err == 0) return;
  throw_new(env, "java/io/FileNotFoundException", message);
}

void throwIndexOutOfBoundsExceptionIfError(JNIEnv* env, int err, int index) {
  if (err == 0) return;
  char text[15];
  std::snprintf(text, sizeof text, "%d", index);
  throw_new(env, "java/lang/IndexOutOfBoundsException", text);
}

void logWarning(FFAudioIO* aio, int err, const char* message) {
  // The ids come from the decoding's first call; before it there is no method to call.
  if (aio == nullptr || !ff_output_ids_ready()) return;
  call_log_method(aio, output_ids.log_warning, err, message);
}

void logFine(FFAudioIO* aio, int err, const char* message) {
  if (aio == nullptr || !ff_output_ids_ready()) return;
  call_log_method(aio, output_ids.log_fine, err, message);
}
