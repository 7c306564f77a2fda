#pragma once
// Helpers of the content tests: a file system over in-memory files that
// records what is opened and written, a small content class with its
// processor, and a processors manager that lets the test processors take
// precedence over the engine's own for the types the tests borrow.

#include "engine/core/IWriteFile.h"
#include "engine/core/Logger.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/IContentProcessor.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace enginetest {

inline std::string narrow(const engine::core::stringw& text)
{
    std::string result;
    for (engine::u32 i = 0; i < text.size(); ++i)
        result += char(text[i]);
    return result;
}

inline engine::core::stringw widen(const std::string& text) { return engine::core::stringw(text.c_str()); }

// Files by exact name; a name that was never added is found nowhere.
class MemoryFileSystem : public engine::VirtualFileSystem {
public:
    void addFile(const std::string& name, const std::string& bytes) { files[name] = bytes; }

    engine::IReadFile* createAndOpenFile(const engine::core::stringw& name) override
    {
        opened.push_back(narrow(name));
        const auto found = files.find(narrow(name));
        if (found == files.end())
            return nullptr;
        char* copy = new char[found->second.size() + 1];
        std::memcpy(copy, found->second.data(), found->second.size());
        return createMemoryReadFile(copy, engine::s32(found->second.size()), name, true);
    }

    engine::IWriteFile* createWriteFile(const engine::core::stringw& name, bool append) override
    {
        if (refuseWrites)
            return nullptr;
        files[narrow(name)].clear();
        return new WriteFile(*this, name);
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    bool refuseWrites = false;

private:
    class WriteFile : public engine::IWriteFile {
    public:
        WriteFile(MemoryFileSystem& owner, const engine::core::stringw& name) : fileSystem(owner), fileName(name) {}
        engine::s32 write(const void* buffer, engine::u32 count) override
        {
            fileSystem.files[narrow(fileName)].append(static_cast<const char*>(buffer), count);
            return engine::s32(count);
        }
        bool seek(engine::s32, bool) override { return false; }
        engine::s32 getPos() const override { return engine::s32(fileSystem.files[narrow(fileName)].size()); }
        const engine::core::stringw& getFileName() const override { return fileName; }

    private:
        MemoryFileSystem& fileSystem;
        engine::core::stringw fileName;
    };
};

// A content item holding the text of its file; it may hold another item,
// which it releases when it dies. Counts the instances alive.
class TestContent : public engine::IContent {
public:
    TestContent(const engine::ContentId& id, engine::u32 contentType, engine::u32 flags, const std::string& body)
        : IContent(id, flags), type(contentType), text(body)
    {
        ++alive();
    }
    TestContent(const TestContent& other)
        : engine::ReferenceCounted(), IContent(other), type(other.type), text(other.text), copied(true)
    {
        ++alive();
    }
    ~TestContent() override
    {
        if (dependency)
            dependency->drop();
        --alive();
    }

    engine::IContent* createInstance() override { return new TestContent(*this); }
    engine::u32 getContentType() const override { return type; }

    // Grabs the item, released with this one.
    void hold(engine::IContent* item)
    {
        item->grab();
        dependency = item;
    }
    void changeFlags(engine::u32 flags) { setContentFlags(flags); }

    static int& alive()
    {
        static int count = 0;
        return count;
    }

    engine::u32 type;
    std::string text;
    bool copied = false;
    engine::IContent* dependency = nullptr;
};

// Makes TestContent of its type and flags from a file's whole text; a file
// whose text starts with "broken" cannot be read. Saves an item's text.
class TestProcessor : public engine::IContentProcessor {
public:
    TestProcessor(engine::u32 contentType, engine::u32 itemFlags, engine::s32 processorPriority = 0,
                  std::vector<std::string>* sharedLog = nullptr)
        : type(contentType), flags(itemFlags), priority(processorPriority), log(sharedLog)
    {
        eventMask |= engine::EEC_DEVICE;
    }

    engine::s32 getPriority() const override { return priority; }
    engine::u32 getContentType() const override { return type; }

    engine::IContent* load(engine::CContentManager* manager, engine::IReadFile* file,
                           const engine::ContentId& id) override
    {
        ++loads;
        lastDirectory = narrow(manager->getCurrentDirectory());
        std::string body(std::size_t(file->getSize()), '\0');
        file->read(&body[0], engine::u32(body.size()));
        if (body.compare(0, 6, "broken") == 0) {
            engine::logError(engine::core::stringw(L"Test content unreadable: ") + file->getFileName());
            return nullptr;
        }
        return new TestContent(id, type, flags, body);
    }

    bool save(engine::CContentManager*, engine::IContent* item, engine::IWriteFile* file, void* option) override
    {
        lastOption = option;
        const std::string& body = static_cast<TestContent*>(item)->text;
        return file->write(body.data(), engine::u32(body.size())) == engine::s32(body.size());
    }

    void onContentEvent(engine::CEvent* event, engine::ContentMap& items) override
    {
        if (log)
            log->push_back(engine::contentTypeToString(type).c_str() + std::string(":") +
                           std::to_string(items.size()));
        if (dropItemsOnEvent) {
            for (engine::ContentMap::Iterator it = items.getIterator(); !it.atEnd(); ++it)
                it.getValue()->drop();
            items.clear();
        }
    }

    bool onVideoDriverReleased(engine::CEventDeviceVideoDriverReleasing*) override { return note("video released"); }
    bool onVideoDriverCreated(engine::CEventDeviceVideoDriverCreated*) override { return note("video created"); }
    bool onAudioDriverReleased(engine::CEventDeviceAudioDriverReleasing*) override { return note("audio released"); }
    bool onAudioDriverCreated(engine::CEventDeviceAudioDriverCreated*) override { return note("audio created"); }

    void setEventMask(engine::u32 mask) { eventMask = mask; }

    engine::u32 type;
    engine::u32 flags;
    engine::s32 priority;
    std::vector<std::string>* log;
    int loads = 0;
    std::string lastDirectory;
    void* lastOption = nullptr;
    bool dropItemsOnEvent = false;
    std::vector<std::string> driverEvents;

private:
    bool note(const char* what)
    {
        driverEvents.push_back(what);
        if (log)
            log->push_back(engine::contentTypeToString(type).c_str() + std::string(":") + what);
        return false;
    }
};

// The test processors come first, so that a test may borrow an engine type
// ("imag") whatever the engine registers for it.
class TestProcessorsManager : public engine::CContentProcessorsManager {
public:
    TestProcessorsManager() : CContentProcessorsManager(nullptr, nullptr, nullptr) {}
    ~TestProcessorsManager() override
    {
        for (TestProcessor* processor : testProcessors)
            processor->drop();
    }

    // Registers a new test processor and lends it.
    TestProcessor* addTest(engine::u32 type, engine::u32 flags, engine::s32 priority = 0,
                           std::vector<std::string>* log = nullptr)
    {
        testProcessors.push_back(new TestProcessor(type, flags, priority, log));
        return testProcessors.back();
    }

    engine::IContentProcessor* findProcessor(engine::u32 type) const override
    {
        for (TestProcessor* processor : testProcessors) {
            if (processor->getContentType() == type)
                return processor;
        }
        return CContentProcessorsManager::findProcessor(type);
    }

private:
    std::vector<TestProcessor*> testProcessors;
};

} // namespace enginetest
