#include "engine/core/SystemServices.h"

#include "engine/core/Unicode.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// Sections: version description, processor speed and memory, clipboard.

namespace engine {

namespace {

using GetProductInfoFunction = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);

const char* editionFromProductType(DWORD productType)
{
    switch (productType) {
    case 1: case 28: case 71: return "Ultimate Edition ";
    case 2: case 5: case 67: return "Home Basic Edition ";
    case 3: case 26: case 68: return "Home Premium Edition ";
    case 4: case 27: case 70: return "Enterprise Edition ";
    case 6: case 16: return "Business Edition ";
    case 11: case 47: case 66: return "Starter Edition ";
    case 48: case 49: case 69: return "Professional Edition ";
    default: return "";
    }
}

// The edition of a major version 6 system as GetProductInfo reports it;
// the function is missing before that version.
const char* editionFromProductInfo(const OSVERSIONINFOEXA& info)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return "";
    const FARPROC proc = GetProcAddress(kernel, "GetProductInfo");
    if (!proc)
        return "";
    const auto getProductInfo = reinterpret_cast<GetProductInfoFunction>(reinterpret_cast<void*>(proc));
    DWORD productType = 0;
    if (!getProductInfo(info.dwMajorVersion, info.dwMinorVersion, 0, 0, &productType))
        return "";
    return editionFromProductType(productType);
}

const char* editionFromVersionRecord(const OSVERSIONINFOEXA& info)
{
    if (info.wProductType == VER_NT_WORKSTATION)
        return (info.wSuiteMask & VER_SUITE_PERSONAL) ? "Personal " : "Professional ";
    if (info.wProductType == VER_NT_SERVER) {
        if (info.wSuiteMask & VER_SUITE_DATACENTER)
            return "DataCenter Server ";
        if (info.wSuiteMask & VER_SUITE_ENTERPRISE)
            return "Advanced Server ";
        return "Server ";
    }
    return "";
}

// Systems too old for the extended record name their edition in the registry.
const char* editionFromRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    char productType[80] = {};
    DWORD size = sizeof productType;
    const LONG result = RegQueryValueExA(key, "ProductType", nullptr, nullptr,
                                         reinterpret_cast<LPBYTE>(productType), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return "";
    // A stored string need not carry its terminating zero.
    productType[size < sizeof productType ? size : sizeof productType - 1] = 0;
    if (lstrcmpiA(productType, "WINNT") == 0)
        return "Professional ";
    if (lstrcmpiA(productType, "LANMANNT") == 0)
        return "Server ";
    if (lstrcmpiA(productType, "SERVERNT") == 0)
        return "Advanced Server ";
    return "";
}

const char* ntFamilyName(const OSVERSIONINFOEXA& info)
{
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    const bool workstation = info.wProductType == VER_NT_WORKSTATION;
    if (major <= 4)
        return "Microsoft Windows NT ";
    if (major == 5 && minor == 0)
        return "Microsoft Windows 2000 ";
    if (major == 5 && minor == 1)
        return "Microsoft Windows XP ";
    if (major == 6 && minor == 0)
        return workstation ? "Microsoft Windows Vista " : "Microsoft Windows Server 2008 ";
    if (major == 6 && minor == 1)
        return workstation ? "Microsoft Windows 7 " : "Microsoft Windows Server 2008 R2 ";
    return "";
}

core::stringw describeVersion()
{
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    OSVERSIONINFOA* basic = reinterpret_cast<OSVERSIONINFOA*>(&info);
    const bool extended = GetVersionExA(basic) != 0;
    if (!extended) {
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(basic))
            return core::stringw();
    }
    info.szCSDVersion[sizeof info.szCSDVersion - 1] = 0;
    const char* servicePack = info.szCSDVersion;

    core::stringc text;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        text += "Microsoft Win32s ";
        return widen(text);
    case VER_PLATFORM_WIN32_WINDOWS:
        if (info.dwMajorVersion == 4) {
            if (info.dwMinorVersion == 0) {
                text += "Microsoft Windows 95 ";
                if (servicePack[0] && (servicePack[1] == 'C' || servicePack[1] == 'B'))
                    text += "OSR2 ";
            } else if (info.dwMinorVersion == 10) {
                text += "Microsoft Windows 98 ";
                if (servicePack[0] && servicePack[1] == 'A')
                    text += "SE ";
            } else if (info.dwMinorVersion == 90) {
                text += "Microsoft Windows Me ";
            }
        }
        return widen(text);
    case VER_PLATFORM_WIN32_NT:
        break;
    default:
        return widen(text);
    }

    text += ntFamilyName(info);
    if (extended)
        text += info.dwMajorVersion == 6 ? editionFromProductInfo(info) : editionFromVersionRecord(info);
    else
        text += editionFromRegistry();

    char build[256];
    if (info.dwMajorVersion > 4)
        std::snprintf(build, sizeof build, "%s (Build %ld)", servicePack, long(info.dwBuildNumber));
    else
        std::snprintf(build, sizeof build, "version %ld.%ld %s (Build %ld)", long(info.dwMajorVersion),
                      long(info.dwMinorVersion), servicePack, long(info.dwBuildNumber));
    text += build;
    return widen(text);
}

u32 toKilobytes(DWORDLONG bytes)
{
    const DWORDLONG kilobytes = bytes >> 10;
    return kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(kilobytes);
}

class SystemServicesWin32 final : public SystemServices {
public:
    core::stringw getOSVersion() override { return describeVersion(); }

    void copyToClipboard(const core::stringw& text) override
    {
        if (text.size() == 0 || !OpenClipboard(nullptr))
            return;
        EmptyClipboard();
        const SIZE_T bytes = (SIZE_T(text.size()) + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
        if (memory) {
            void* data = GlobalLock(memory);
            if (data) {
                std::memcpy(data, text.c_str(), bytes);
                GlobalUnlock(memory);
                // Once placed, the memory belongs to the clipboard.
                if (SetClipboardData(CF_UNICODETEXT, memory))
                    memory = nullptr;
            }
            if (memory)
                GlobalFree(memory);
        }
        CloseClipboard();
    }

    core::stringw getTextFromClipboard() override
    {
        if (!OpenClipboard(nullptr))
            return core::stringw();
        core::stringw text;
        HANDLE memory = GetClipboardData(CF_UNICODETEXT);
        if (memory) {
            const wchar_t* data = static_cast<const wchar_t*>(GlobalLock(memory));
            if (data) {
                // Another program may have placed text without its terminating zero.
                const SIZE_T capacity = GlobalSize(memory) / sizeof(wchar_t);
                SIZE_T length = 0;
                while (length < capacity && data[length] != 0)
                    ++length;
                text.append(data, u32(length));
                GlobalUnlock(memory);
            }
        }
        CloseClipboard();
        return text;
    }

    bool getProcessorSpeedMHz(u32* mhz) override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                          KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof value;
        const LONG result =
            RegQueryValueExA(key, "~MHz", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
            return false;
        if (mhz)
            *mhz = value;
        return true;
    }

    bool getSystemMemory(u32* totalKB, u32* availableKB) override
    {
        MEMORYSTATUSEX status;
        std::memset(&status, 0, sizeof status);
        status.dwLength = sizeof status;
        DWORDLONG total = 0;
        DWORDLONG available = 0;
        if (GlobalMemoryStatusEx(&status)) {
            total = status.ullTotalPhys;
            available = status.ullAvailPhys;
        } else {
            MEMORYSTATUS basic;
            std::memset(&basic, 0, sizeof basic);
            basic.dwLength = sizeof basic;
            GlobalMemoryStatus(&basic);
            total = basic.dwTotalPhys;
            available = basic.dwAvailPhys;
        }
        if (totalKB)
            *totalKB = toKilobytes(total);
        if (availableKB)
            *availableKB = toKilobytes(available);
        return true;
    }
};

} // namespace

SystemServices* createSystemServices()
{
    return new SystemServicesWin32();
}

} // namespace engine
