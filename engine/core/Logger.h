#pragma once
// Logger: the process-wide log. Each line is a level prefix ("DBG: ",
// "INF: ", "WRN: ", "ERR: "), the message and a carriage return, written to
// the standard output (as UTF-8) followed by a line feed, and, when a log
// file is held, to that file as UTF-16 code units under the logger's mutex.
// Messages below the minimum level (1) are dropped. The logger is created on
// first use under the singleton lock and destroyed at process exit.
//
// A program keeps its log on disk with openLogFile: the run's file
// "log.txt" in a folder of the user's, the run before's kept beside it as
// "log.previous.txt". Until a file is held, the logger keeps the first
// lines it writes (the start-up's, up to 32 KB) for that file.

#include "engine/core/Mutex.h"

#include <cstdio>
#include <string>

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

    // The logger writes to the stream and closes it at its destruction; a
    // stream set here and then replaced stays open, for the caller to close
    // (a file openLogFile opened is closed).
    void setLogFile(std::FILE* file);

    // Renames <folder>/log.txt to log.previous.txt (replacing that one),
    // creates log.txt with the byte-order mark of UTF-16LE and the lines
    // kept from before, and holds it as the log file (closing the one held
    // before). False, logged, when the file cannot be created: the log then
    // goes to the standard output alone.
    bool openLogFile(const core::stringw& folder);

    static bool wasDestroyed() { return destroyed; }

private:
    Logger();
    ~Logger() override;

    s32 minLevel = ELL_INFORMATION;
    std::FILE* logFile = nullptr;
    Mutex* mutex;
    // The UTF-16LE lines written while no log file has been held yet.
    std::string earlyLines;
    bool keepingEarlyLines = true;
    bool ownsLogFile = false;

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
