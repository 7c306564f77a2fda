#include "engine/core/Logger.h"

#include "engine/core/DurableFile.h"
#include "engine/core/FileStream.h"
#include "engine/core/Unicode.h"

#include <cstdlib>
#include <string>

namespace engine {

Logger* Logger::instance = nullptr;
bool Logger::destroyed = false;
void (*Logger::releaseFunction)(Logger*) = nullptr;

SingletonLock::SingletonLock() : lockMutex(new Mutex) {}

SingletonLock::~SingletonLock() { lockMutex->drop(); }

SingletonLock& getSingletonLock()
{
    static SingletonLock holder;
    return holder;
}

Logger::Logger() : mutex(new Mutex)
{
    instance = this;
    destroyed = false;
    releaseFunction = nullptr;
}

Logger::~Logger()
{
    if (logFile)
        std::fclose(logFile);
    mutex->drop();
    instance = nullptr;
    destroyed = true;
    releaseFunction = nullptr;
}

Logger* Logger::getLogger()
{
    if (instance)
        return instance;
    SingletonLock& lock = getSingletonLock();
    lock.lock();
    if (!instance) {
        releaseFunction = nullptr;
        destroyed = false;
        new Logger;
        std::atexit(&Logger::destroyLogger);
    }
    lock.unlock();
    return instance;
}

void Logger::destroyLogger()
{
    if (!instance)
        return;
    SingletonLock& lock = getSingletonLock();
    lock.lock();
    if (instance) {
        Logger* logger = instance;
        if (releaseFunction)
            releaseFunction(logger);
        else
            logger->drop();
        instance = nullptr;
        destroyed = true;
    }
    lock.unlock();
}

namespace {
const wchar_t* const kPrefixes[4] = {L"DBG: ", L"INF: ", L"WRN: ", L"ERR: "};
// What is kept of the start-up's lines for a log file opened later.
const size_t kEarlyLinesLimit = 32 * 1024;
} // namespace

void Logger::log(const core::stringw& message, s32 level)
{
    if (level < minLevel)
        return;
    const wchar_t* prefix = (level >= 0 && level <= 3) ? kPrefixes[level] : L"";
    core::stringw line(prefix);
    line += message;
    line.append(L'\r');

    std::string bytes = toUtf8(line);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);

    std::string units;
    appendUtf16LE(units, line.c_str(), line.size());
    mutex->lock();
    if (logFile) {
        std::fwrite(units.data(), 1, units.size(), logFile);
        std::fflush(logFile);
    } else if (keepingEarlyLines && earlyLines.size() + units.size() <= kEarlyLinesLimit) {
        earlyLines += units;
    }
    mutex->unlock();
}

void Logger::setLogFile(std::FILE* file)
{
    mutex->lock();
    std::FILE* opened = ownsLogFile ? logFile : nullptr;
    logFile = file;
    ownsLogFile = false;
    if (file) {
        keepingEarlyLines = false;
        earlyLines.clear();
        earlyLines.shrink_to_fit();
    }
    mutex->unlock();
    if (opened)
        std::fclose(opened);
}

bool Logger::openLogFile(const core::stringw& folder)
{
    const core::stringw name = folder + L"/log.txt";
    const core::stringw previous = folder + L"/log.previous.txt";
    // A file this logger opened is closed first: Windows renames no open file.
    mutex->lock();
    std::FILE* held = ownsLogFile ? logFile : nullptr;
    if (held) {
        logFile = nullptr;
        ownsLogFile = false;
    }
    mutex->unlock();
    if (held)
        std::fclose(held);
    replaceDiskFile(name, previous);
    std::FILE* file = openFileStream(name, "wb");
    if (!file) {
        log(core::stringw(L"The log file could not be created: ") + name, ELL_WARNING);
        return false;
    }
    mutex->lock();
    std::fwrite("\xFF\xFE", 1, 2, file);
    std::fwrite(earlyLines.data(), 1, earlyLines.size(), file);
    std::fflush(file);
    logFile = file;
    ownsLogFile = true;
    keepingEarlyLines = false;
    earlyLines.clear();
    earlyLines.shrink_to_fit();
    mutex->unlock();
    return true;
}

void Logger::log(const wchar_t* message, s32 level) { log(core::stringw(message ? message : L""), level); }

void Logger::log(const core::stringc& message, s32 level) { log(widen(message), level); }

void Logger::log(const char* message, s32 level) { log(widen(message), level); }

} // namespace engine
