#include "engine/core/SystemServices.h"

#include "engine/core/Unicode.h"
#include "engine/core/posix/ClipboardHooks.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

ClipboardCopyFunction clipboardCopy = nullptr;
ClipboardPasteFunction clipboardPaste = nullptr;

core::stringw& processClipboard()
{
    static core::stringw text;
    return text;
}

// Reads a decimal number at text, rounded to the nearest whole number.
// False when text does not start with a digit.
bool parseRoundedNumber(const char* text, u64* out)
{
    if (*text < '0' || *text > '9')
        return false;
    u64 value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value > (~u64(0) - 9) / 10)
            return false;
        value = value * 10 + u64(*text - '0');
    }
    if (*text == '.' && text[1] >= '5' && text[1] <= '9')
        ++value;
    *out = value;
    return true;
}

// The number after the first line of file whose key (the text before the
// colon, trailing blanks and tabs cut) equals key.
bool readProcValue(const char* path, const char* key, u64* out)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    const size_t keyLength = std::strlen(key);
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, file)) {
        const char* colon = std::strchr(line, ':');
        if (!colon)
            continue;
        size_t length = size_t(colon - line);
        while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t'))
            --length;
        if (length != keyLength || std::strncmp(line, key, keyLength) != 0)
            continue;
        const char* value = colon + 1;
        while (*value == ' ' || *value == '\t')
            ++value;
        found = parseRoundedNumber(value, out);
        break;
    }
    std::fclose(file);
    return found;
}

u32 clampToU32(u64 value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(value);
}

class SystemServicesPosix final : public SystemServices {
public:
    core::stringw getOSVersion() override
    {
        struct utsname name;
        if (uname(&name) != 0)
            return core::stringw();
        core::stringw text;
        for (const char* piece : {name.sysname, name.release, name.machine}) {
            text += widen(piece);
            text += L' ';
        }
        return text;
    }

    void copyToClipboard(const core::stringw& text) override
    {
        if (text.size() == 0)
            return;
        if (clipboardCopy && clipboardPaste)
            clipboardCopy(text);
        else
            processClipboard() = text;
    }

    core::stringw getTextFromClipboard() override
    {
        if (clipboardCopy && clipboardPaste)
            return clipboardPaste();
        return processClipboard();
    }

    bool getProcessorSpeedMHz(u32* mhz) override
    {
        u64 value = 0;
        if (!readProcValue("/proc/cpuinfo", "cpu MHz", &value))
            return false;
        if (mhz)
            *mhz = clampToU32(value);
        return true;
    }

    bool getSystemMemory(u32* totalKB, u32* availableKB) override
    {
        u64 total = 0;
        u64 available = 0;
        if (!readProcValue("/proc/meminfo", "MemTotal", &total)
            || !readProcValue("/proc/meminfo", "MemAvailable", &available))
            return false;
        if (totalKB)
            *totalKB = clampToU32(total);
        if (availableKB)
            *availableKB = clampToU32(available);
        return true;
    }
};

} // namespace

void setClipboardHooks(ClipboardCopyFunction copy, ClipboardPasteFunction paste)
{
    clipboardCopy = copy;
    clipboardPaste = paste;
}

SystemServices* createSystemServices()
{
    return new SystemServicesPosix();
}

} // namespace engine
