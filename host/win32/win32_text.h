#pragma once
// Text conversions at the Windows boundary: the system speaks UTF-16, the channel UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace zt::host::win32 {

// At most the first 32767 characters of `text` in UTF-8; empty for a missing text or invalid UTF-16.
std::string ToUtf8(const wchar_t* text);
// UTF-8 to UTF-16; invalid bytes become replacement characters, an empty text stays empty.
std::wstring ToWide(std::string_view utf8);

// wchar_t is 16 bits on Windows: the host's platform-free UTF-16 texts cross by copy.
std::wstring FromU16(const std::u16string& text);
std::u16string ToU16(const std::wstring& text);

// Every command-line argument after the program name, in UTF-8 (empty when the line cannot be split).
std::vector<std::string> EntryArguments();

}  // namespace zt::host::win32
