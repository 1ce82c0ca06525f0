#include "java_ids.h"

#include <atomic>
#include <mutex>

ListingIds listing_ids;
JavaInputIds java_input_ids;
OutputIds output_ids;
TargetFormatIds target_format_ids;

namespace {

std::atomic<bool> listing_ready{false};
std::atomic<bool> java_input_ready{false};
std::atomic<bool> output_ready{false};
std::atomic<bool> target_format_ready{false};

// Serialises only the first filling of each group; afterwards the ready flags answer alone.
std::mutex fill_mutex;

// A local class reference that is deleted when the lookup ends.
class LocalClass {
 public:
  LocalClass(JNIEnv* env, jclass cls) : env_(env), cls_(cls) {}
  ~LocalClass() {
    if (cls_ != nullptr) env_->DeleteLocalRef(cls_);
  }
  LocalClass(const LocalClass&) = delete;
  LocalClass& operator=(const LocalClass&) = delete;
  jclass get() const { return cls_; }

 private:
  JNIEnv* env_;
  jclass cls_;
};

// Looks the group up into a local copy and publishes it only when every id was found.
template <typename Ids, typename Lookup>
int fill_once(std::atomic<bool>& ready, Ids& ids, Lookup lookup) {
  if (ready.load(std::memory_order_acquire)) return 0;
  std::lock_guard<std::mutex> lock(fill_mutex);
  if (ready.load(std::memory_order_relaxed)) return 0;
  Ids found{};
  if (!lookup(found)) return -1;
  ids = found;
  ready.store(true, std::memory_order_release);
  return 0;
}

// Each stores the id and says whether it was found; a missing one leaves NoSuchMethodError or
// NoSuchFieldError pending.
bool method(JNIEnv* env, jclass cls, const char* name, const char* signature, jmethodID& id) {
  id = env->GetMethodID(cls, name, signature);
  return id != nullptr;
}

bool field(JNIEnv* env, jclass cls, const char* name, const char* signature, jfieldID& id) {
  id = env->GetFieldID(cls, name, signature);
  return id != nullptr;
}

}  // namespace

int ff_fill_listing_ids(JNIEnv* env) {
  return fill_once(listing_ready, listing_ids, [env](ListingIds& ids) {
    LocalClass buffer(env, env->FindClass("java/nio/Buffer"));
    if (buffer.get() == nullptr) return false;
    LocalClass format(env, env->FindClass("com/brumwald/quaversmith/FFAudioFileFormat"));
    if (format.get() == nullptr) return false;
    return method(env, buffer.get(), "limit", "()I", ids.limit) &&
           method(env, format.get(), "<init>",
                  "(Ljava/lang/String;IFIIIFIZJILjava/lang/Boolean;Z)V", ids.format_init);
  });
}

// The buffer fields are taken from the classes that declare them: a subclass may declare a
// field of the same name, and the id of that one would not fit the next stream's class. The
// methods the library calls are final, so the class of the stream object gives their own ids.
int ff_fill_java_input_ids(JNIEnv* env, jobject stream) {
  return fill_once(java_input_ready, java_input_ids, [env, stream](JavaInputIds& ids) {
    LocalClass declaring(env, env->FindClass("com/brumwald/quaversmith/FFStreamInputStream"));
    if (declaring.get() == nullptr) return false;
    LocalClass cls(env, env->GetObjectClass(stream));
    return field(env, declaring.get(), "readBuffer", "Ljava/nio/ByteBuffer;", ids.read_buffer) &&
           method(env, cls.get(), "fillReadBuffer", "()I", ids.fill_read_buffer);
  });
}

int ff_fill_output_ids(JNIEnv* env, jobject stream) {
  return fill_once(output_ready, output_ids, [env, stream](OutputIds& ids) {
    LocalClass buffer(env, env->FindClass("java/nio/Buffer"));
    if (buffer.get() == nullptr) return false;
    LocalClass declaring(env, env->FindClass("com/brumwald/quaversmith/FFNativeInputStream"));
    if (declaring.get() == nullptr) return false;
    LocalClass cls(env, env->GetObjectClass(stream));
    return field(env, declaring.get(), "nativeBuffer", "Ljava/nio/ByteBuffer;",
                 ids.native_buffer) &&
           method(env, buffer.get(), "rewind", "()Ljava/nio/Buffer;", ids.rewind) &&
           method(env, buffer.get(), "limit", "(I)Ljava/nio/Buffer;", ids.limit) &&
           method(env, cls.get(), "setNativeBufferCapacity", "(I)I",
                  ids.set_native_buffer_capacity) &&
           method(env, cls.get(), "logFine", "(Ljava/lang/String;)V", ids.log_fine) &&
           method(env, cls.get(), "logWarning", "(Ljava/lang/String;)V", ids.log_warning);
  });
}

int ff_fill_target_format_ids(JNIEnv* env) {
  return fill_once(target_format_ready, target_format_ids, [env](TargetFormatIds& ids) {
    LocalClass format(env, env->FindClass("javax/sound/sampled/AudioFormat"));
    if (format.get() == nullptr) return false;
    LocalClass encoding(env, env->FindClass("javax/sound/sampled/AudioFormat$Encoding"));
    if (encoding.get() == nullptr) return false;
    jclass f = format.get();
    return method(env, f, "getEncoding", "()Ljavax/sound/sampled/AudioFormat$Encoding;",
                  ids.get_encoding) &&
           method(env, f, "getSampleRate", "()F", ids.get_sample_rate) &&
           method(env, f, "getSampleSizeInBits", "()I", ids.get_sample_size_in_bits) &&
           method(env, f, "getChannels", "()I", ids.get_channels) &&
           method(env, f, "isBigEndian", "()Z", ids.is_big_endian) &&
           method(env, encoding.get(), "toString", "()Ljava/lang/String;", ids.encoding_to_string);
  });
}

bool ff_output_ids_ready() { return output_ready.load(std::memory_order_acquire); }
