#include "engine/core/Logger.h"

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
}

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

    if (logFile) {
        std::string units;
        appendUtf16LE(units, line.c_str(), line.size());
        mutex->lock();
        std::fwrite(units.data(), 1, units.size(), logFile);
        std::fflush(logFile);
        mutex->unlock();
    }
}

void Logger::log(const wchar_t* message, s32 level) { log(core::stringw(message ? message : L""), level); }

void Logger::log(const core::stringc& message, s32 level) { log(widen(message), level); }

void Logger::log(const char* message, s32 level) { log(widen(message), level); }

} // namespace engine
