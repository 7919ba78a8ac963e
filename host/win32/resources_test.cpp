// Reads the program's resources back from a built file: icon group 101 with its seven 32-bit sizes,
// the manifest's entries and the version block. Without an argument it reads its own file, which
// carries the same resource script; `resources_test PATH` reads another one (the built zantux.exe).
// Prints one line per test and "N passed, N failed" at the end; exits 1 on any failure.

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/win32/tray_icon_win32.h"
#include "host/win32/win32_api.h"
#include "testing/wine/wine_check.h"

namespace {

// Opened by main before the checks run and freed after them. The version check goes by filePath
// instead, since that API takes a path and not a module.
HMODULE file = nullptr;
std::wstring filePath;

#pragma pack(push, 2)
// The packing matches the resource's layout: an entry takes 14 bytes, where default alignment
// would pad it to 16 and shift every entry after the first.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    // The number of the RT_ICON resource that holds this image.
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// Copies the resource out of the module; a missing one gives an empty string, which the callers
// check for.
std::string ResourceBytes(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(file, name, type);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(file, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    return data != nullptr ? std::string(static_cast<const char*>(data), SizeofResource(file, found))
                           : std::string{};
}

void IconGroup() {
    const std::string group =
        ResourceBytes(MAKEINTRESOURCEW(zt::host::win32::kProgramIconResource), RT_GROUP_ICON);
    CHECK(group.size() >= sizeof(GroupIconHeader));
    // Returns as well as checking, because the copy below would read past the end of a shorter
    // string.
    if (group.size() < sizeof(GroupIconHeader)) {
        return;
    }
    GroupIconHeader header;
    // Copied rather than cast, as the string's bytes need not be aligned for the structure.
    std::memcpy(&header, group.data(), sizeof header);
    CHECK(header.type == 1);
    CHECK(header.count == 7);
    // For seven images this is 6 + 7 * 14 = 104 bytes.
    CHECK(group.size() == sizeof header + header.count * sizeof(GroupIconEntry));
    if (group.size() != sizeof header + header.count * sizeof(GroupIconEntry)) {
        return;
    }
    // A multiset, so that a size present twice fails the comparison at the end.
    std::multiset<int> sides;
    for (int i = 0; i < header.count; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        CHECK(entry.width == entry.height);
        CHECK(entry.bitCount == 32);
        // The width is one byte and cannot hold 256, so the format writes that size as 0.
        sides.insert(entry.width == 0 ? 256 : entry.width);
        // Each image of the group is there, as large as the group says.
        const std::string image = ResourceBytes(MAKEINTRESOURCEW(entry.id), RT_ICON);
        CHECK(!image.empty() && image.size() == entry.bytesInResource);
    }
    CHECK((sides == std::multiset<int>{16, 24, 32, 48, 64, 128, 256}));
}

// The icon loads at the sizes the window class, the tray and the taskbar ask for, and is not blank.
void IconLoads() {
    for (int side : {16, 32, 48, 256}) {
        // Loaded without sharing, so each handle is this function's own to destroy.
        auto* icon =
            static_cast<HICON>(LoadImageW(file, MAKEINTRESOURCEW(zt::host::win32::kProgramIconResource),
                                          IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
        CHECK(icon != nullptr);
        if (icon == nullptr) {
            continue;
        }
        // GetIconInfo makes new bitmaps for the colour and the mask; both are deleted below, apart
        // from the icon itself.
        ICONINFO info{};
        CHECK(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        CHECK(info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) == sizeof bitmap);
        CHECK(bitmap.bmWidth == side && bitmap.bmHeight == side);
        // Read the pixels back: some are opaque (the picture), and the alpha channel is in use.
        std::vector<DWORD> pixels(static_cast<size_t>(side) * side);
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = side;
        // A negative height asks for the rows from the top down.
        format.bmiHeader.biHeight = -side;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        HDC screen = GetDC(nullptr);
        // The result is the number of rows copied, so a full read equals the side.
        CHECK(GetDIBits(screen, info.hbmColor, 0, side, pixels.data(), &format, DIB_RGB_COLORS) == side);
        ReleaseDC(nullptr, screen);
        int opaque = 0;
        for (DWORD pixel : pixels) {
            // The top byte of a 32-bit pixel is its alpha.
            opaque += (pixel >> 24) == 0xFF ? 1 : 0;
        }
        // More than a quarter of the picture must be opaque: at 16 pixels, at least 65 of 256.
        CHECK(opaque > side * side / 4);
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
        if (info.hbmMask != nullptr) {
            DeleteObject(info.hbmMask);
        }
        DestroyIcon(icon);
    }
}

void Manifest() {
    // Resource number 1 is where Windows looks for a program's own manifest.
    const std::string manifest = ResourceBytes(MAKEINTRESOURCEW(1), RT_MANIFEST);
    CHECK(!manifest.empty());
    // These are plain text searches, so a change of quoting or spacing in the manifest fails them
    // even if its meaning stays the same.
    CHECK(manifest.find("level=\"asInvoker\"") != std::string::npos);
    CHECK(manifest.find("uiAccess=\"false\"") != std::string::npos);
    CHECK(manifest.find(">PerMonitorV2</dpiAwareness>") != std::string::npos);
    // The Windows 10 (and 11) compatibility identifier.
    CHECK(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
}

std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // The path names one string table by language and code page; a string stored only under
    // another one counts as missing.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr || length == 0) {
        return L"(missing)";
    }
    // The value points into the block and ends with a null, so it is copied out here.
    return std::wstring(static_cast<const wchar_t*>(value));
}

void VersionBlock() {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(filePath.c_str(), &ignored);
    CHECK(size > 0);
    if (size == 0) {
        return;
    }
    std::vector<char> block(size);
    CHECK(GetFileVersionInfoW(filePath.c_str(), 0, size, block.data()));
    // Will point into block, which must stay alive while it is used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr);
    if (fixed != nullptr) {
        CHECK(fixed->dwFileVersionMS == MAKELONG(18, 1) && fixed->dwFileVersionLS == MAKELONG(30, 0));
        CHECK(fixed->dwProductVersionMS == MAKELONG(18, 1) && fixed->dwProductVersionLS == MAKELONG(30, 0));
        CHECK(fixed->dwFileType == VFT_APP);
    }
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"CompanyName", L"Fernhollow Works LLC"}, {L"ProductName", L"Zantux"},
        {L"FileDescription", L"Zantux"},           {L"InternalName", L"zantux"},
        {L"OriginalFilename", L"zantux.exe"},      {L"FileVersion", L"1.18.0.30"},
        {L"ProductVersion", L"1.18.0.30"},
    };
    for (const auto& entry : strings) {
        const std::wstring value = VersionString(block, entry.name);
        if (value != entry.value) {
            // Counted by hand instead of through CHECK, so that the output can show the found and
            // the expected text.
            ++zt::wine::failures;
            std::printf("    %ls is \"%ls\", not \"%ls\"\n", entry.name, value.c_str(), entry.value);
        }
    }
}

}  // namespace

int main() {
    int count = 0;
    // Taken from the wide command line, so a path outside the ANSI code page survives. The array
    // is one allocation, freed once filePath has its copy.
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count > 1) {
        filePath = arguments[1];
    } else {
        wchar_t own[MAX_PATH * 4] = {};
        GetModuleFileNameW(nullptr, own, static_cast<DWORD>(std::size(own)));
        filePath = own;
    }
    LocalFree(arguments);
    // Mapped as data: the resources can be read, but none of the file's code runs.
    file =
        LoadLibraryExW(filePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    std::printf("resources of %ls\n", filePath.c_str());
    if (file == nullptr) {
        // Ends with the same kind of summary line as a normal run, so a reader of the output still
        // finds a failure count.
        std::printf("FAILED cannot open the file (error %lu)\n0 passed, 1 failed\n", GetLastError());
        return 1;
    }
    const int code = zt::wine::runChecks({
        {"icon group 101", IconGroup},
        {"icon 101 loads", IconLoads},
        {"manifest", Manifest},
        {"version block", VersionBlock},
    });
    FreeLibrary(file);
    return code;
}
