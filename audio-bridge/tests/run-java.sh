#!/bin/sh
# Runs one JUnit class against the library under -Xcheck:jni; fails on any JNI warning.
# Usage: run-java.sh JAVA BIN_DIR CLASS_PATH MEDIA_DIR ASAN(0|1) SUPPRESSIONS TEST_CLASS
set -u
java=$1 bin=$2 class_path=$3 media=$4 asan=$5 suppressions=$6 test_class=$7
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if [ "$asan" = 1 ]; then
  # ASan must come first in the process; UBSan's runtime loads with the library.
  LD_PRELOAD=$(g++ -print-file-name=libasan.so)
  ASAN_OPTIONS=handle_segv=0:detect_leaks=1:allow_user_segv_handler=1
  LSAN_OPTIONS=use_tls=0:suppressions=$suppressions:print_suppressions=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LD_PRELOAD ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

"$java" -Xcheck:jni -Djava.library.path="$bin" -Dquaversmith.media="$media" \
  -jar /usr/share/java/junit-platform-console-standalone.jar \
  --class-path "$class_path" --select-class "$test_class" \
  --disable-banner --details=tree >"$log" 2>&1
status=$?
cat "$log"
if grep -q "WARNING in native method" "$log"; then
  echo "run-java: -Xcheck:jni reported a warning" >&2
  status=1
fi
if grep -q -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
  echo "run-java: the sanitizer reported an error" >&2
  status=1
fi
exit $status
