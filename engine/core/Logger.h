#pragma once
// Logger: the process-wide log. Each line is a level prefix ("DBG: ",
// "INF: ", "WRN: ", "ERR: "), the message and a carriage return, written to
// the standard output (as UTF-8) followed by a line feed, and, when a log
// file is held, to that file as UTF-16 code units under the logger's mutex.
// Messages below the minimum level (1) are dropped. The logger is created on
// first use under the singleton lock and destroyed at process exit.

#include "engine/core/Mutex.h"

#include <cstdio>

namespace engine {

enum ELogLevel : s32 {
    ELL_DEBUG = 0,
    ELL_INFORMATION = 1,
    ELL_WARNING = 2,
    ELL_ERROR = 3,
};

class Logger : public ReferenceCounted {
public:
    static Logger* getLogger();
    // Registered with atexit by getLogger; safe to call more than once.
    static void destroyLogger();

    void log(const core::stringw& message, s32 level);
    void log(const wchar_t* message, s32 level);
    void log(const core::stringc& message, s32 level);
    void log(const char* message, s32 level);

    s32 getMinLevel() const { return minLevel; }
    void setMinLevel(s32 level) { minLevel = level; }

    // The logger does not own the stream; nothing in the game sets one.
    void setLogFile(std::FILE* file) { logFile = file; }

    static bool wasDestroyed() { return destroyed; }

private:
    Logger();
    ~Logger() override;

    s32 minLevel = ELL_INFORMATION;
    std::FILE* logFile = nullptr;
    Mutex* mutex;

    static Logger* instance;
    static bool destroyed;
    static void (*releaseFunction)(Logger*);
};

// Shorthands used everywhere: engine::logError("...") etc.
inline void logDebug(const core::stringw& m) { Logger::getLogger()->log(m, ELL_DEBUG); }
inline void logInfo(const core::stringw& m) { Logger::getLogger()->log(m, ELL_INFORMATION); }
inline void logWarning(const core::stringw& m) { Logger::getLogger()->log(m, ELL_WARNING); }
inline void logError(const core::stringw& m) { Logger::getLogger()->log(m, ELL_ERROR); }
inline void logDebug(const char* m) { Logger::getLogger()->log(m, ELL_DEBUG); }
inline void logInfo(const char* m) { Logger::getLogger()->log(m, ELL_INFORMATION); }
inline void logWarning(const char* m) { Logger::getLogger()->log(m, ELL_WARNING); }
inline void logError(const char* m) { Logger::getLogger()->log(m, ELL_ERROR); }

} // namespace engine
