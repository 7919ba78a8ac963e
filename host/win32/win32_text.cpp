/*
 * Converts between the UTF-16 of Win32 calls and UTF-8 or char16_t strings. A failed conversion
 * returns an empty string, the same as empty input does.
 */
#include "host/win32/win32_text.h"

#include "host/win32/win32_api.h"

namespace zt::host::win32 {

std::string ToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    const int length = static_cast<int>(wcsnlen(text, 32767));
    if (length == 0) {
        return {};
    }
    // This call only measures. The flag makes a lone surrogate fail the whole text instead of
    // being replaced.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr,
                            nullptr) != size) {
        return {};
    }
    return out;
}

std::wstring ToWide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    // With no flags, a bad byte becomes U+FFFD: "a\xFFb" gives three wide characters.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// Copies unit by unit, which keeps surrogate pairs intact because wchar_t is 16 bits on Windows.
std::wstring FromU16(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string ToU16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

std::vector<std::string> EntryArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> out;
    // Skips the program name; an argument that fails conversion stays as an empty entry, so later
    // ones keep their positions.
    for (int i = 1; i < count; ++i) {
        out.push_back(ToUtf8(arguments[i]));
    }
    LocalFree(arguments);
    return out;
}

}  // namespace zt::host::win32
