option(LARK_WERROR "Treat compiler warnings as errors" ON)

# Warnings every target of ours compiles with.
function(lark_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(LARK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
