# JUnit classes as CTest entries, one per class, in a real JVM under -Xcheck:jni; in the
# sanitizer preset the JVM gets the sanitizer runtime and the JVM's own leaks are suppressed.
set(LARK_JUNIT_CONSOLE /usr/share/java/junit-platform-console-standalone.jar)

# lark_add_junit_test(NAME CLASS <class> CLASS_PATH <entries...> [JVM_ARGS <args...>])
function(lark_add_junit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CLASS" "CLASS_PATH;JVM_ARGS")
  if(LARK_ASAN)
    set(asan 1)
  else()
    set(asan 0)
  endif()
  string(JOIN ":" class_path ${ARG_CLASS_PATH})
  add_test(NAME ${name}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-junit.sh ${Java_JAVA_EXECUTABLE} ${asan}
            ${class_path} ${ARG_CLASS} ${ARG_JVM_ARGS})
endfunction()
