#include "text_helpers.h"

#include <algorithm>
#include <vector>

void replaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  if (search.empty()) return;  // would never advance
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  for (std::size_t found = text.find(search, position); found != std::string::npos;
       found = text.find(search, position)) {
    result.append(text, position, found - position);
    result.append(replacement);
    position = found + search.size();
  }
  result.append(text, position, std::string::npos);
  text = std::move(result);
}

namespace {

// The bytes up to the first zero byte, or all of them when there is none.
std::string upToZero(const std::vector<char>& buffer) {
  return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0'));
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool containsIgnoreCase(const std::string& text, const std::string& needle) {
  if (text.empty() || needle.size() > text.size()) return false;
  for (std::size_t start = 0; start + needle.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < needle.size() && upperAscii(text[start + i]) == upperAscii(needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

void toOemString(std::string& output, LPCWSTR input) {
  int size = WideCharToMultiByte(CP_OEMCP, 0, input, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    output.clear();
    return;
  }
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, input, -1, buffer.data(), size, nullptr, nullptr);
  output = upToZero(buffer);
}

std::string getWindowTitleUtf8(HWND window) {
  int length = GetWindowTextLengthA(window);
  if (length < 0) length = 0;
  int units = length + 1;
  std::vector<WCHAR> wide(static_cast<std::size_t>(units), 0);
  GetWindowTextW(window, wide.data(), units);
  wide.back() = 0;  // the title ends inside the buffer whatever the call wrote

  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::vector<char> utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, utf8.data(), size, nullptr, nullptr);
  return upToZero(utf8);
}
