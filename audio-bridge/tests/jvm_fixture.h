// A JVM embedded in a C++ test program, with -Xcheck:jni and its output kept.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <jni.h>

// The JVM of this process, made at the first call with the given class path.
JavaVM* test_jvm(const char* class_path);
// Attaches the calling thread to the JVM made before.
JNIEnv* attach_test_jvm();
std::string media(const char* name);
std::string call_string(JNIEnv* env, jobject obj, const char* name);
// The pending exception as "class: message", cleared; "" when none is pending.
std::string take_exception(JNIEnv* env);
jobject new_object(JNIEnv* env, const char* class_name);
void clear_jvm_output();
std::string jvm_output_text();

// Each test starts with no JVM output and must end with no exception pending and no warning.
class JvmTest : public ::testing::Test {
 protected:
  explicit JvmTest(const char* class_path) : class_path_(class_path) {}
  void SetUp() override;
  void TearDown() override;
  JNIEnv* env = nullptr;

 private:
  const char* class_path_;
};
