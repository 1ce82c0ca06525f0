# Checks the export and import tables of the DLL as objdump shows them: exactly the ten natives,
# undecorated and without JNI_OnLoad, and imports of system DLLs only (the runtime is linked in).
# Usage: cmake -DOBJDUMP=... -DDLL=... -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump -p ${DLL} failed: ${result}")
endif()

# The name table lists the exports by name, one "[ n] name" line each, up to a blank line.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" name_table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" export_lines "${name_table}")
set(exports "")
foreach(line IN LISTS export_lines)
  string(REGEX REPLACE "^.*\\] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)

set(expected
  Java_app_WindowsFuncJNI_doComputerSleep
  Java_app_WindowsFuncJNI_doKeyPressDown
  Java_app_WindowsFuncJNI_doKeyPressUp
  Java_app_WindowsFuncJNI_doMediaNextTrack
  Java_app_WindowsFuncJNI_doMediaPlayPause
  Java_app_WindowsFuncJNI_doMediaPreviousTrack
  Java_app_WindowsFuncJNI_doMediaStop
  Java_app_WindowsFuncJNI_doMediaVolumeDown
  Java_app_WindowsFuncJNI_doMediaVolumeMute
  Java_app_WindowsFuncJNI_doMediaVolumeUp)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports are\n  ${exports}\nexpected\n  ${expected}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(SUBSTRING "${line}" 10 -1 name)
  string(TOLOWER "${name}" name)
  list(APPEND imports "${name}")
endforeach()
if(NOT "user32.dll" IN_LIST imports)
  message(FATAL_ERROR "no import of user32.dll, the home of keybd_event and SendInput: ${imports}")
endif()
foreach(name IN LISTS imports)
  if(NOT name MATCHES "^(kernel32|user32|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "imports ${name}, not a system DLL (all imports: ${imports})")
  endif()
endforeach()
message(STATUS "exports: ${exports}")
message(STATUS "imports: ${imports}")
