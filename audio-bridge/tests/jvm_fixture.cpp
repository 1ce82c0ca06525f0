#include "jvm_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// The JVM handles SIGSEGV itself (null checks, safepoints): AddressSanitizer must let it.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=1";
}

namespace {

std::mutex jvm_output_mutex;
std::string jvm_output;  // everything the JVM printed, -Xcheck:jni's warnings included

jint JNICALL keep_jvm_output(FILE* stream, const char* format, va_list args) {
  char line[2048];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(line, sizeof line, format, copy);
  va_end(copy);
  std::lock_guard<std::mutex> lock(jvm_output_mutex);
  jvm_output += line;
  std::fputs(line, stream);
  return n;
}

// After a Java call: -Xcheck:jni wants the exception state looked at before the next call.
std::string java_text(JNIEnv* env, jstring s) {
  if (env->ExceptionCheck()) return "(exception)";
  if (s == nullptr) return "(null)";
  const char* chars = env->GetStringUTFChars(s, nullptr);
  std::string text(chars);
  env->ReleaseStringUTFChars(s, chars);
  env->DeleteLocalRef(s);
  return text;
}

JavaVM* the_jvm = nullptr;

}  // namespace

JavaVM* test_jvm(const char* class_path) {
  static JavaVM* vm = [class_path] {
    std::string class_path_option = std::string("-Djava.class.path=") + class_path;
    JavaVMOption options[] = {
        {const_cast<char*>(class_path_option.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(keep_jvm_output)}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = std::size(options);
    args.options = options;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) std::abort();
    return created;
  }();
  the_jvm = vm;
  return vm;
}

JNIEnv* attach_test_jvm() {
  JNIEnv* env = nullptr;
  the_jvm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  return env;
}

std::string media(const char* name) { return std::string(QS_MEDIA) + "/" + name; }

std::string call_string(JNIEnv* env, jobject obj, const char* name) {
  jclass cls = env->GetObjectClass(obj);
  jmethodID id = env->GetMethodID(cls, name, "()Ljava/lang/String;");
  env->DeleteLocalRef(cls);
  return java_text(env, static_cast<jstring>(env->CallObjectMethod(obj, id)));
}

std::string take_exception(JNIEnv* env) {
  jthrowable e = env->ExceptionOccurred();
  if (e == nullptr) return "";
  env->ExceptionClear();
  jclass cls = env->GetObjectClass(e);
  jclass class_class = env->FindClass("java/lang/Class");
  jmethodID get_name = env->GetMethodID(class_class, "getName", "()Ljava/lang/String;");
  std::string name = java_text(env, static_cast<jstring>(env->CallObjectMethod(cls, get_name)));
  std::string message = call_string(env, e, "getMessage");
  env->DeleteLocalRef(class_class);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(e);
  return name + ": " + message;
}

jobject new_object(JNIEnv* env, const char* class_name) {
  jclass cls = env->FindClass(class_name);
  jobject obj = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
  env->DeleteLocalRef(cls);
  return obj;
}

void clear_jvm_output() {
  std::lock_guard<std::mutex> lock(jvm_output_mutex);
  jvm_output.clear();
}

std::string jvm_output_text() {
  std::lock_guard<std::mutex> lock(jvm_output_mutex);
  return jvm_output;
}

void JvmTest::SetUp() {
  test_jvm(class_path_);
  env = attach_test_jvm();
  clear_jvm_output();
}

void JvmTest::TearDown() {
  EXPECT_EQ("", take_exception(env));
  const std::string output = jvm_output_text();
  EXPECT_EQ(std::string::npos, output.find("WARNING")) << output;
}
