// Text conversions and the expectations the peer derives from its own process.
#pragma once

#include <string>
#include <string_view>

namespace lark::peer {

std::wstring widen(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);
// In the OEM code page, as the services process sends audio source names and ids.
std::string toOem(std::wstring_view wide);

// A title or path as the services process puts it into a JSON string: backslashes doubled,
// then quotes escaped, then control characters as \u00XX.
std::string jsonEscaped(std::string_view text);

// This process's image path in the device form that K32GetProcessImageFileNameA gives.
std::string ownImagePath();
// The file name of this program, e.g. "services_e2e_windows.exe".
std::string ownExeName();
// The folder of this program, with a trailing backslash.
std::wstring ownFolder();

}  // namespace lark::peer
