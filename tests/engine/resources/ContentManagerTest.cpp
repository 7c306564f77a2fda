#include "engine/resources/ContentManager.h"

#include "engine/resources/Image.h"

#include "tests/engine/resources/ContentTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::LogCapture;
using enginetest::MemoryFileSystem;
using enginetest::narrow;
using enginetest::TestContent;
using enginetest::TestProcessor;
using enginetest::TestProcessorsManager;
using enginetest::widen;

namespace {

constexpr u32 kShared = makeContentType("tshr");
constexpr u32 kCopied = makeContentType("tcpy");
constexpr u32 kNever = makeContentType("tnvr");
constexpr u32 kNoProcessor = makeContentType("tnop");

class ContentManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        files.reset(new MemoryFileSystem());
        processors.reset(new TestProcessorsManager());
        manager.reset(new CContentManager(nullptr, files.get(), processors.get()));
        shared = processors->addTest(kShared, ECFL_SHARED, 0, &log);
        copied = processors->addTest(kCopied, ECFL_COPIED, 0, &log);
        never = processors->addTest(kNever, ECFL_NEVER_CACHED, 0, &log);
    }

    void TearDown() override
    {
        manager.reset();
        EXPECT_EQ(TestContent::alive(), 0) << "every content item is released once its holders and the manager are gone";
    }

    RefPtr<IContent> get(u32 type, const std::string& name, bool resolveRelative = false)
    {
        return RefPtr<IContent>(manager->getContent(type, widen(name), resolveRelative));
    }

    ContentId idFor(const std::string& name)
    {
        ContentId id;
        id.set(manager.get(), widen(name));
        return id;
    }

    IContent* cached(u32 type, const std::string& name) { return manager->findCached(type, idFor(name)); }

    RefPtr<TestContent> makeItem(u32 type, u32 flags, const std::string& name)
    {
        return RefPtr<TestContent>(new TestContent(idFor(name), type, flags, name));
    }

    std::vector<std::string> log;
    RefPtr<MemoryFileSystem> files;
    RefPtr<TestProcessorsManager> processors;
    RefPtr<CContentManager> manager;
    TestProcessor* shared = nullptr;
    TestProcessor* copied = nullptr;
    TestProcessor* never = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// hand-out rule

TEST_F(ContentManagerTest, HandsOutSharedCopiedAndNeverCachedItemsByTheirFlags)
{
    struct Case {
        const char* what;
        u32 type;
        TestProcessor* processor;
        bool sameObject;
        s32 referencesOfEach;
        u32 cachedCount;
        int loads;
    };
    const Case cases[] = {
        {"shared", kShared, shared, true, 3, 1, 1},
        {"copied", kCopied, copied, false, 1, 1, 1},
        {"never cached", kNever, never, false, 1, 0, 2},
    };
    files->addFile("data/item.txt", "body");
    for (const Case& c : cases) {
        RefPtr<IContent> first = get(c.type, "data/item.txt");
        RefPtr<IContent> second = get(c.type, "data/item.txt");
        ASSERT_TRUE(first && second) << c.what << ": both requests give an item";
        EXPECT_EQ(first == second, c.sameObject) << c.what << ": the two requests give the same object or two";
        EXPECT_EQ(first->getReferenceCount(), c.referencesOfEach) << c.what << ": references held on each item";
        EXPECT_EQ(manager->getCachedCount(c.type), c.cachedCount) << c.what << ": items in the cache";
        EXPECT_EQ(c.processor->loads, c.loads) << c.what << ": times the file was read";
        EXPECT_EQ(narrow(first->getContentId().getName()), "data/item.txt") << "items are named by the path asked for";
        EXPECT_EQ(first->getContentId().manager, manager.get()) << "items know the manager that made them";
    }

    IContent* prototype = cached(kCopied, "data/item.txt");
    RefPtr<IContent> copy = get(kCopied, "data/item.txt");
    EXPECT_NE(copy.get(), prototype) << "callers of a copied type never get the cached prototype";
    EXPECT_TRUE(static_cast<TestContent*>(copy.get())->copied) << "the copy is made by createInstance";
    EXPECT_EQ(prototype->getReferenceCount(), 1) << "the prototype is held by the cache alone";
}

TEST_F(ContentManagerTest, CopiedPrototypeIsFreedByReleaseUnusedAndLoadedAgainOnTheNextRequest)
{
    files->addFile("emitter.xml", "e");
    RefPtr<IContent> copy = get(kCopied, "emitter.xml");
    EXPECT_EQ(TestContent::alive(), 2) << "the prototype and the caller's copy";

    manager->releaseUnused();
    EXPECT_EQ(cached(kCopied, "emitter.xml"), nullptr) << "the prototype is gone after releaseUnused";
    EXPECT_EQ(TestContent::alive(), 1) << "the caller's copy stays";

    RefPtr<IContent> again = get(kCopied, "emitter.xml");
    EXPECT_EQ(copied->loads, 2) << "the next request reads the file again";
}

TEST_F(ContentManagerTest, WithCachingOffNewItemsComeAsLoadedAndCachedOnesByTheirFlags)
{
    files->addFile("old.txt", "o");
    files->addFile("new.txt", "n");
    RefPtr<IContent> old = get(kShared, "old.txt");
    RefPtr<IContent> prototypeUser = get(kCopied, "old.txt");

    manager->setCachingEnabled(false);
    EXPECT_FALSE(manager->isCachingEnabled());

    RefPtr<IContent> fresh = get(kShared, "new.txt");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->getReferenceCount(), 1) << "a newly loaded item belongs to the caller alone";
    EXPECT_EQ(cached(kShared, "new.txt"), nullptr) << "nothing new enters the cache";
    RefPtr<IContent> freshAgain = get(kShared, "new.txt");
    EXPECT_NE(fresh, freshAgain) << "a second request loads the file again";
    EXPECT_EQ(shared->loads, 3);

    RefPtr<IContent> oldAgain = get(kShared, "old.txt");
    EXPECT_EQ(oldAgain, old) << "an item cached earlier is still shared";
    RefPtr<IContent> copyAgain = get(kCopied, "old.txt");
    EXPECT_NE(copyAgain, prototypeUser) << "a prototype cached earlier is still copied";
    EXPECT_EQ(copied->loads, 1);
}

TEST_F(ContentManagerTest, TypedGettersGiveTheClassBehindTheItem)
{
    processors->addTest(ECT_SCENE_NODE, ECFL_COPIED);
    files->addFile("scenes/S.vscn", "scene");
    RefPtr<TestContent> node(manager->getSceneNode<TestContent>(L"scenes/S.vscn", false));
    ASSERT_TRUE(node) << "a scene node request gives the object behind the item";
    EXPECT_EQ(node->text, "scene");
    EXPECT_EQ(manager->getSceneNode<CImage>(L"scenes/S.vscn", false), nullptr)
        << "an item of another class gives null (and is released)";
}

// ---------------------------------------------------------------------------
// finding the file

TEST_F(ContentManagerTest, ImageTypesFallBackToTheEngineImageFile)
{
    processors->addTest(ECT_IMAGE, ECFL_SHARED);
    processors->addTest(ECT_IMAGE_TEXTURE, ECFL_SHARED);
    struct Case {
        u32 type;
        const char* asked;
        const char* present;
        std::vector<std::string> opened;
        bool found;
    };
    const Case cases[] = {
        {ECT_IMAGE, "images/a.png", "images/a.vimg", {"images/a.png", "images/a.vimg"}, true},
        {ECT_IMAGE, "b", "b.vimg", {"b", "b.vimg"}, true},
        {ECT_IMAGE_TEXTURE, "my.dir/c", "my.dir/c.vimg", {"my.dir/c", "my.dir/c.vimg"}, true},
        {kShared, "scenes/s.vscn", "scenes/s.vimg", {"scenes/s.vscn"}, false},
    };
    for (const Case& c : cases) {
        files->opened.clear();
        files->addFile(c.present, "pixels");
        LogCapture capture;
        RefPtr<IContent> item = get(c.type, c.asked);
        EXPECT_EQ(files->opened, c.opened) << c.asked << ": the names tried, in order";
        EXPECT_EQ(bool(item), c.found) << c.asked;
        if (c.found) {
            EXPECT_EQ(cached(c.type, c.asked), item.get()) << c.asked << ": cached under the name asked for";
            EXPECT_EQ(capture.text(), "");
        } else {
            EXPECT_TRUE(capture.contains("ERR: Content file not found")) << "a missing file is logged";
        }
    }
}

TEST_F(ContentManagerTest, FailuresGiveNullAndCacheNothing)
{
    files->addFile("broken.txt", "broken data");
    files->addFile("fine.txt", "fine");
    {
        LogCapture capture;
        EXPECT_FALSE(get(kShared, "")) << "an empty name gives null";
        EXPECT_TRUE(files->opened.empty()) << "an empty name opens nothing";
        EXPECT_EQ(capture.text(), "") << "an empty name is not worth a message";
    }
    {
        LogCapture capture;
        EXPECT_FALSE(get(kNoProcessor, "fine.txt")) << "a type without a processor gives null";
        EXPECT_TRUE(capture.contains("ERR: No content processor for the type (\"tnop\"): fine.txt")) << capture.text();
    }
    {
        LogCapture capture;
        EXPECT_FALSE(get(kShared, "broken.txt")) << "an unreadable file gives null";
        EXPECT_TRUE(capture.contains("ERR: Test content unreadable: broken.txt")) << "the processor says why";
        EXPECT_TRUE(capture.contains("ERR: Content file could not be read (\"tshr\"): broken.txt")) << capture.text();
    }
    EXPECT_EQ(manager->getCachedCount(kShared), 0u) << "nothing that failed is cached";
    {
        LogCapture capture;
        EXPECT_FALSE(get(kShared, "broken.txt"));
    }
    EXPECT_EQ(shared->loads, 2) << "a failed load is tried again on the next request";
}

TEST_F(ContentManagerTest, APictureThatFailedIsNotTriedAgainUntilThePurge)
{
    TestProcessor* pictures = processors->addTest(ECT_IMAGE_TEXTURE, ECFL_SHARED);
    files->addFile("images/broken.png", "broken data");
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::string> opened;
        s32 loads;
    };
    const Case cases[] = {
        {"a missing picture", "images/missing.png", {"images/missing.png", "images/missing.vimg"}, 0},
        {"an unreadable picture", "images/broken.png", {"images/broken.png"}, 1},
    };
    for (const Case& c : cases) {
        for (void (CContentManager::*purge)() : {&CContentManager::releaseUnused, &CContentManager::clearCache}) {
            manager->clearCache();
            pictures->loads = 0;
            files->opened.clear();
            LogCapture capture;
            for (int sprite = 0; sprite < 3; ++sprite)
                EXPECT_FALSE(get(ECT_IMAGE_TEXTURE, c.name)) << c.what;
            EXPECT_EQ(files->opened, c.opened) << c.what << " is looked for once, not once per sprite";
            EXPECT_EQ(pictures->loads, c.loads) << c.what << " is decoded at most once";
            const std::string logged = capture.text();
            EXPECT_EQ(logged.find("ERR: Content file"), logged.rfind("ERR: Content file"))
                << c.what << " is logged once: " << logged;

            ((*manager).*purge)();
            files->opened.clear();
            LogCapture again;
            EXPECT_FALSE(get(ECT_IMAGE_TEXTURE, c.name));
            EXPECT_EQ(files->opened, c.opened) << "after the purge " << c.what << " is tried again";
        }
    }
    files->addFile("images/missing.png", "pixels");
    EXPECT_TRUE(get(ECT_IMAGE_TEXTURE, "images/missing.png")) << "a picture that came meanwhile is found after the purge";
}

TEST_F(ContentManagerTest, ContentFromAnOpenFileIsNamedAfterTheFile)
{
    files->addFile("direct/f.txt", "f");
    RefPtr<IReadFile> file(files->createAndOpenFile(L"direct/f.txt"));
    RefPtr<IContent> item(manager->getContentFromFile(kShared, file.get()));
    ASSERT_TRUE(item);
    EXPECT_EQ(narrow(item->getContentId().getName()), "direct/f.txt");
    EXPECT_EQ(file->getReferenceCount(), 1) << "the caller keeps its file";
    RefPtr<IContent> again(manager->getContentFromFile(kShared, file.get()));
    EXPECT_EQ(again, item) << "the second request is answered from the cache";
    RefPtr<IContent> byName = get(kShared, "direct/f.txt");
    EXPECT_EQ(byName, item) << "a request by the file's name finds the same item";
    EXPECT_EQ(shared->loads, 1);
    EXPECT_EQ(manager->getContentFromFile(kShared, nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// the cache

TEST_F(ContentManagerTest, AddToCacheFilesGrabsAndRefuses)
{
    RefPtr<TestContent> item = makeItem(kShared, ECFL_SHARED, "x");
    EXPECT_TRUE(manager->addToCache(item.get()));
    EXPECT_EQ(item->getReferenceCount(), 2) << "the cache grabs what it files";
    EXPECT_EQ(cached(kShared, "x"), item.get());
    EXPECT_EQ(item->getReferenceCount(), 2) << "findCached lends without a reference";

    RefPtr<TestContent> sameName = makeItem(kShared, ECFL_SHARED, "x");
    RefPtr<TestContent> neverCached = makeItem(kShared, ECFL_NEVER_CACHED, "y");
    struct Case {
        const char* what;
        IContent* item;
    };
    const Case refused[] = {
        {"a name already cached", sameName.get()},
        {"a never-cached item", neverCached.get()},
        {"no item", nullptr},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(manager->addToCache(c.item)) << c.what << " is refused";
    EXPECT_EQ(sameName->getReferenceCount(), 1);
    EXPECT_EQ(cached(kShared, "x"), item.get()) << "the first item under a name stays";

    manager->setCachingEnabled(false);
    EXPECT_FALSE(manager->addToCache(idFor("z"), item.get())) << "nothing is cached while caching is off";
    manager->setCachingEnabled(true);

    EXPECT_TRUE(manager->addToCache(idFor("alias"), item.get()));
    EXPECT_EQ(cached(kShared, "alias"), item.get()) << "the keyed form files the item under the key's name";
    EXPECT_EQ(item->getReferenceCount(), 3);

    manager->removeFromCache(sameName.get());
    EXPECT_EQ(cached(kShared, "x"), item.get()) << "removing another item of the same name leaves the entry";
    manager->removeFromCache(item.get());
    EXPECT_EQ(cached(kShared, "x"), nullptr) << "the item's own entry is removed";
    EXPECT_EQ(item->getReferenceCount(), 2) << "removal drops the cache's reference";
    EXPECT_EQ(cached(kShared, "alias"), item.get()) << "an entry under another key stays";
}

TEST_F(ContentManagerTest, ReleaseUnusedFreesWhatOnlyTheCacheHolds)
{
    files->addFile("held.txt", "h");
    files->addFile("loose.txt", "l");
    RefPtr<IContent> held = get(kShared, "held.txt");
    get(kShared, "loose.txt");
    ASSERT_EQ(manager->getCachedCount(kShared), 2u);

    manager->releaseUnused();
    EXPECT_EQ(cached(kShared, "loose.txt"), nullptr) << "an item held only by the cache is freed";
    EXPECT_EQ(cached(kShared, "held.txt"), held.get()) << "an item somebody holds stays";
    EXPECT_EQ(held->getReferenceCount(), 2);

    held.reset();
    manager->releaseUnused();
    EXPECT_EQ(manager->getCachedCount(kShared), 0u) << "after its holder let go, the next pass frees it";
    EXPECT_EQ(TestContent::alive(), 0);
}

TEST_F(ContentManagerTest, ReleaseUnusedFreesItemsThatAFreedItemHeldInTheSamePass)
{
    // "tsta" sorts before "tstb", so the holder is visited first.
    const u32 holderType = makeContentType("tsta");
    const u32 heldType = makeContentType("tstb");
    RefPtr<TestContent> holder = makeItem(holderType, ECFL_SHARED, "frame");
    RefPtr<TestContent> heldItem = makeItem(heldType, ECFL_SHARED, "texture");
    holder->hold(heldItem.get());
    manager->addToCache(holder.get());
    manager->addToCache(heldItem.get());
    holder.reset();
    heldItem.reset();

    manager->releaseUnused();
    EXPECT_EQ(manager->getCachedCount(holderType) + manager->getCachedCount(heldType), 0u)
        << "the held item, released by its holder, is freed in the same pass";
    EXPECT_EQ(TestContent::alive(), 0);
}

TEST_F(ContentManagerTest, ClearCacheDropsEveryItem)
{
    files->addFile("a.txt", "a");
    RefPtr<IContent> held = get(kShared, "a.txt");
    get(kCopied, "a.txt");
    manager->clearCache();
    EXPECT_EQ(manager->getCachedCount(kShared) + manager->getCachedCount(kCopied), 0u);
    EXPECT_EQ(held->getReferenceCount(), 1) << "an item somebody holds survives with the holder's reference";
    EXPECT_EQ(TestContent::alive(), 1);
    RefPtr<IContent> reloaded = get(kShared, "a.txt");
    EXPECT_NE(reloaded, held) << "after clearing, the file is read again";
}

TEST_F(ContentManagerTest, CImageIsASharedImageContentItem)
{
    RefPtr<CImage> image(new CImage(idFor("images/pic.png"), ECF_A8R8G8B8, core::dimension2d<u32>(2, 2)));
    EXPECT_EQ(image->getContentType(), u32(ECT_IMAGE));
    EXPECT_EQ(image->getContentFlags(), u32(ECFL_SHARED));
    ASSERT_TRUE(manager->addToCache(image.get()));
    RefPtr<IContent> fromCache = get(ECT_IMAGE, "images/pic.png");
    EXPECT_EQ(fromCache.get(), static_cast<IContent*>(image.get())) << "a cached image is handed out itself";
    EXPECT_TRUE(files->opened.empty()) << "no file is opened for a cached image";
}

// ---------------------------------------------------------------------------
// directories and names

TEST_F(ContentManagerTest, DirectoryStackKeepsItsEmptyBottomEntry)
{
    EXPECT_EQ(manager->getDirectoryDepth(), 1u);
    manager->popDirectory();
    EXPECT_EQ(manager->getDirectoryDepth(), 1u) << "popping the bottom entry does nothing";
    EXPECT_EQ(narrow(manager->getCurrentDirectory()), "");

    manager->pushDirectory(L"scenes/Menu.vscn");
    manager->pushDirectory(L"scenes/sub/Part.vscn");
    EXPECT_EQ(narrow(manager->getCurrentDirectory()), "scenes/sub/Part.vscn");
    manager->popDirectory();
    EXPECT_EQ(narrow(manager->getCurrentDirectory()), "scenes/Menu.vscn");
    manager->popDirectory();
    manager->popDirectory();
    EXPECT_EQ(manager->getDirectoryDepth(), 1u);
}

TEST_F(ContentManagerTest, ResolvePathJoinsNamesToTheCurrentFilesFolder)
{
    struct Case {
        const char* base;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"", "x.png", "x.png"},
        {"scenes/Menu.vscn", "images/x.png", "scenes/images/x.png"},
        {"scenes/menus/A.vscn", "../x.png", "scenes/x.png"},
        {"scenes/menus/A.vscn", "./../x.png", "scenes/x.png"},
        {"scenes/A.vscn", "../../x.png", "x.png"},
        {"a\\b\\C.vscn", "..\\x.png", "a/x.png"},
        {"A.vscn", "x.png", "x.png"},
        {"A.vscn", "./x.png", "./x.png"},
        {"scenes/A.vscn", "C:/x.png", "C:/x.png"},
        {"scenes/A.vscn", "//server/x.png", "//server/x.png"},
        {"scenes/A.vscn", "images/../x.png", "scenes/x.png"},
        {"scenes/menus/A.vscn", "img/./../../x.png", "scenes/x.png"},
    };
    for (const Case& c : cases) {
        manager->pushDirectory(widen(c.base));
        core::stringw out;
        manager->resolvePath(out, widen(c.name));
        EXPECT_EQ(narrow(out), c.expected) << c.name << " read in " << c.base;
        manager->popDirectory();
    }
}

TEST_F(ContentManagerTest, MakeRelativePathWritesNamesRelativeToTheCurrentFilesFolder)
{
    struct Case {
        const char* base;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"scenes/Menu.vscn", "scenes/images/x.png", "images/x.png"},
        {"levels/l1/L.vscn", "scenes/images/x.png", "../../scenes/images/x.png"},
        {"scenes/Menu.vscn", "scenes\\images\\x.png", "images/x.png"},
        {"", "scenes\\x.png", "scenes\\x.png"},
        {"C:/game/A.vscn", "C:\\game\\img\\x.png", "img/x.png"},
        {"C:/game/A.vscn", "D:/game/x.png", "D:/game/x.png"},
        {"//srv/share/a/A.vscn", "//srv/other/x.png", "//srv/other/x.png"},
        {"//srv/share/a/A.vscn", "//srv/share/b/x.png", "../b/x.png"},
    };
    for (const Case& c : cases) {
        manager->pushDirectory(widen(c.base));
        core::stringw out;
        manager->makeRelativePath(out, widen(c.name));
        EXPECT_EQ(narrow(out), c.expected) << c.name << " written in " << c.base;
        EXPECT_EQ(narrow(manager->getRelativeName(widen(c.name))), c.expected);
        if (c.base[0] != '\0' && std::string(c.expected).find(':') == std::string::npos &&
            std::string(c.expected).compare(0, 2, "//") != 0) {
            core::stringw back;
            manager->resolvePath(back, out);
            core::stringw expectedBack = widen(c.name);
            expectedBack.replace(L'\\', L'/');
            EXPECT_EQ(narrow(back), narrow(expectedBack)) << "a relative name resolves back to the name";
        }
        manager->popDirectory();
    }
}

TEST_F(ContentManagerTest, RequestsInTheirOwnNameAreReadFromTheCurrentFilesFolder)
{
    files->addFile("scenes/images/x.txt", "x");
    manager->pushDirectory(L"scenes/Menu.vscn");
    RefPtr<IContent> resolved = get(kShared, "images/x.txt", true);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(narrow(resolved->getContentId().getName()), "scenes/images/x.txt")
        << "the item is named by the resolved path";
    {
        LogCapture capture;
        EXPECT_FALSE(get(kShared, "images/x.txt", false)) << "without resolution the name is used as given";
    }
    EXPECT_EQ(files->opened.back(), "images/x.txt");
    manager->popDirectory();
}

// ---------------------------------------------------------------------------
// saving

TEST_F(ContentManagerTest, SaveContentWritesThroughTheTypesProcessor)
{
    RefPtr<TestContent> item = makeItem(kShared, ECFL_SHARED, "saved text");
    s32 quality = 80;
    EXPECT_TRUE(manager->saveContent(kShared, item.get(), L"out/shot.png", &quality));
    EXPECT_EQ(files->files["out/shot.png"], "saved text");
    EXPECT_EQ(shared->lastOption, &quality) << "the option reaches the processor unchanged";

    {
        LogCapture capture;
        EXPECT_FALSE(manager->saveContent(kNoProcessor, item.get(), L"out/a", nullptr));
        EXPECT_TRUE(capture.contains("ERR: No content processor for the type (\"tnop\"): out/a")) << capture.text();
    }
    {
        files->refuseWrites = true;
        LogCapture capture;
        EXPECT_FALSE(manager->saveContent(kShared, item.get(), L"out/b", nullptr));
        EXPECT_TRUE(capture.contains("ERR: Content file could not be created (\"tshr\"): out/b")) << capture.text();
    }
    EXPECT_FALSE(manager->saveContent(kShared, nullptr, L"out/c", nullptr));
}

// ---------------------------------------------------------------------------
// events

TEST_F(ContentManagerTest, RelaysDeviceEventsToTheProcessorsOfCachedTypesByPriority)
{
    // Key order (the last character is the highest byte) puts "late" first.
    const u32 late = makeContentType("tlta");
    const u32 early = makeContentType("terz");
    const u32 empty = makeContentType("temp");
    processors->addTest(late, ECFL_SHARED, 2, &log);
    processors->addTest(early, ECFL_SHARED, -1, &log);
    processors->addTest(empty, ECFL_SHARED, 0, &log);
    files->addFile("a.txt", "a");
    files->addFile("b.txt", "b");
    get(late, "a.txt");
    get(early, "a.txt");
    get(early, "b.txt");
    RefPtr<TestContent> orphan = makeItem(kNoProcessor, ECFL_SHARED, "orphan");
    manager->addToCache(orphan.get());

    log.clear();
    RefPtr<CEvent> releasing(new CEventDeviceVideoDriverReleasing());
    EXPECT_TRUE(manager->acceptsCategory(releasing.get())) << "the manager takes device events";
    EXPECT_FALSE(manager->deliver(EEP_SELF_THEN_DOWN, releasing.get())) << "the manager never takes an event";
    EXPECT_EQ(log, (std::vector<std::string>{"terz:2", "tlta:1"}))
        << "each processor with cached items hears the event once, lowest priority first";
    EXPECT_EQ(manager->getVideoDriver(), nullptr);

    RefPtr<CEvent> created(new CEventDeviceVideoDriverCreated(nullptr));
    EXPECT_FALSE(manager->deliver(EEP_SELF_THEN_DOWN, created.get()));
    EXPECT_EQ(manager->getVideoDriver(), nullptr) << "the manager keeps the driver the event carries";
}

TEST_F(ContentManagerTest, AProcessorMayEmptyItsItemsOnAnEvent)
{
    files->addFile("sound.wav", "s");
    get(kShared, "sound.wav");
    RefPtr<IContent> held = get(kShared, "sound.wav");
    shared->dropItemsOnEvent = true;

    RefPtr<CEvent> releasing(new CEventDeviceAudioDriverReleasing());
    manager->deliver(EEP_SELF_THEN_DOWN, releasing.get());
    EXPECT_EQ(manager->getCachedCount(kShared), 0u) << "the processor emptied its part of the cache";
    EXPECT_EQ(held->getReferenceCount(), 1) << "the cache's reference was dropped";

    RefPtr<IContent> reloaded = get(kShared, "sound.wav");
    EXPECT_NE(reloaded, held) << "a later request loads the item anew";
    EXPECT_EQ(shared->loads, 2);
}
