#!/bin/sh
# Runs one JUnit class in a real JVM under -Xcheck:jni; fails on any JNI warning or sanitizer
# report. Usage: run-junit.sh JAVA ASAN(0|1) CLASS_PATH TEST_CLASS [JVM_ARG...]
set -u
java=$1 asan=$2 class_path=$3 test_class=$4
shift 4
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if [ "$asan" = 1 ]; then
  # ASan must come first in the process; UBSan's runtime loads with the library.
  LD_PRELOAD=$(g++ -print-file-name=libasan.so)
  ASAN_OPTIONS=handle_segv=0:detect_leaks=1:allow_user_segv_handler=1
  LSAN_OPTIONS=use_tls=0:suppressions=$(dirname "$0")/jvm-lsan.supp:print_suppressions=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LD_PRELOAD ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

"$java" -Xcheck:jni "$@" -jar /usr/share/java/junit-platform-console-standalone.jar \
  --class-path "$class_path" --select-class "$test_class" \
  --disable-banner --disable-ansi-colors --details=tree >"$log" 2>&1
status=$?
cat "$log"
# -Xcheck:jni reports misuse on the console without failing the run: "WARNING in native
# method", "FATAL ERROR in native method", "WARNING: JNI local refs: ... exceeds capacity".
if grep -q -E "(WARNING|FATAL ERROR) in native method|WARNING: JNI |JNI (WARNING|ERROR)" "$log"; then
  echo "run-junit: -Xcheck:jni reported a problem" >&2
  status=1
fi
if grep -q -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
  echo "run-junit: the sanitizer reported an error" >&2
  status=1
fi
exit $status
