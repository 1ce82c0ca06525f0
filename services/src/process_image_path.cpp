#include "process_image_path.h"

#include <algorithm>
#include <vector>

std::optional<std::string> readProcessImagePath(DWORD processId, DWORD bufferSize) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return std::nullopt;
  std::vector<char> buffer(bufferSize, '\0');
  DWORD length = K32GetProcessImageFileNameA(process, buffer.data(), bufferSize);
  CloseHandle(process);
  if (length == 0) return std::nullopt;
  return std::string(buffer.data(), std::min<std::size_t>(length, bufferSize));
}
