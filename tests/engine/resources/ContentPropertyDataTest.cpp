/*
 * Tests the property values that refer to atlas frames, fonts and sounds by name: loading, writing
 * back, comparing, cloning, interpolating, and storing in XML and property tables. A fixture
 * builds a content manager over an in-memory file system and makes "scenes/Menu.vscn" the current
 * file, against which relative names are resolved. Most checks loop over one table with a row per
 * kind, so the three kinds share the same script and differ only where a row says so. Frames get
 * extra tests because they interpolate through numbered series, either by looking names up or from
 * a cache prepared beforehand. Loaded items are reference counted, and the fixture checks at the
 * end that no font or sound is left.
 */
#include "engine/resources/ContentPropertyData.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/AtlasTexture.h"

#include "tests/engine/resources/ContentTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;
using enginetest::MemoryFileSystem;
using enginetest::TestContent;
using enginetest::TestProcessor;

namespace {

// Makes an empty atlas frame named after its file.
class FrameProcessor : public IContentProcessor {
public:
    // The opened file is never read, which is why the fixture can register files with empty
    // contents.
    u32 getContentType() const override { return ECT_ATLAS_TEXTURE; }
    IContent* load(CContentManager*, IReadFile*, const ContentId& id) override { return new CAtlasTexture(id); }
};

// Frames, fonts and sounds from the test processors, whatever the engine
// registers for those types.
class ReferenceProcessors : public CContentProcessorsManager {
public:
    ReferenceProcessors()
        : CContentProcessorsManager(nullptr, nullptr, nullptr), frames(new FrameProcessor()),
          fonts(new TestProcessor(ECT_FONT, ECFL_SHARED)), sounds(new TestProcessor(ECT_SOUND, ECFL_SHARED))
    {
    }

    // Looks through its own three processors before asking the base. Adding them with
    // addProcessor() would not be enough, since a processor is refused when its type is already
    // taken. The pointer returned is borrowed: the RefPtr members below keep these processors
    // alive as long as this object.
    IContentProcessor* findProcessor(u32 type) const override
    {
        for (IContentProcessor* processor : {static_cast<IContentProcessor*>(frames.get()),
                                             static_cast<IContentProcessor*>(fonts.get()),
                                             static_cast<IContentProcessor*>(sounds.get())}) {
            if (processor->getContentType() == type)
                return processor;
        }
        return CContentProcessorsManager::findProcessor(type);
    }

private:
    RefPtr<FrameProcessor> frames;
    RefPtr<TestProcessor> fonts;
    RefPtr<TestProcessor> sounds;
};

class ContentPropertyDataTest : public testing::Test {
protected:
    // Fills the file system with series chosen for the tests: Walk runs from 1 to 7 without gaps,
    // Run has only 1 and 4, and Idle and Jump carry no number. The value kinds must be registered
    // before make() can create them.
    void SetUp() override
    {
        registerContentPropertyTypes(factory);
        for (const char* name : {"scenes/images/Walk0001.png", "scenes/images/Walk0002.png",
                                 "scenes/images/Walk0003.png", "scenes/images/Walk0004.png",
                                 "scenes/images/Walk0005.png", "scenes/images/Walk0006.png",
                                 "scenes/images/Walk0007.png", "scenes/images/Run0001.png",
                                 "scenes/images/Run0004.png", "scenes/images/Idle.png", "scenes/images/Jump.png",
                                 "fonts/Title.vfnt", "fonts/Small.vfnt", "sounds/Click.wav", "sounds/Pop.wav"})
            files->addFile(name, "");
        // Sets the current file, so that "images/Idle.png" means "scenes/images/Idle.png" and
        // "../fonts/Title.vfnt" means "fonts/Title.vfnt".
        manager->pushDirectory(L"scenes/Menu.vscn");
    }

    // The manager has to go first because it holds references to the items it loaded. The values
    // made in a test body are already destroyed at this point, so any font or sound still alive
    // was leaked. Frames are CAtlasTexture objects and are not part of this count.
    void TearDown() override
    {
        manager.reset();
        EXPECT_EQ(TestContent::alive(), 0) << "every font and sound is released with its holders and the manager";
    }

    // Without the manager the value is created all the same, but it has nothing to load names
    // through.
    RefPtr<CPropertyData> make(const wchar_t* typeName, bool withManager = true)
    {
        return RefPtr<CPropertyData>(factory.create(typeName, withManager ? manager.get() : nullptr));
    }

    // The manager is set by hand before fromString(), because the name is loaded through it at
    // that moment. A failed load fails the calling test here, and the value is returned without a
    // frame.
    RefPtr<CPropertyDataAtlasTexture> frameValue(const char* name)
    {
        RefPtr<CPropertyDataAtlasTexture> value(new CPropertyDataAtlasTexture());
        value->contentManager = manager.get();
        value->fromString(name);
        EXPECT_TRUE(value->texture) << name << " is loaded";
        return value;
    }

    // The loaded item behind a full name (one reference for the caller).
    RefPtr<IContent> item(u32 type, const char* name)
    {
        return RefPtr<IContent>(manager->getContent(type, widen(name), false));
    }

    // The manager is declared last because its initializer needs the file system and the
    // processors. Members are destroyed in reverse order, so it would also be the first to go.
    PropertyDataFactory factory;
    RefPtr<MemoryFileSystem> files{new MemoryFileSystem()};
    RefPtr<ReferenceProcessors> processors{new ReferenceProcessors()};
    RefPtr<CContentManager> manager{new CContentManager(nullptr, files.get(), processors.get())};
};

std::string text(const CPropertyData& value) { return value.toString().c_str(); }

// Asks for each kind in turn, since the three classes are reached by separate casts. The result is
// the full resolved name, unlike text(), which gives the name relative to the current file. A
// value of another kind and a value without content both give an empty string.
std::string heldName(const CPropertyData& value)
{
    IContent* content = nullptr;
    if (const CPropertyDataAtlasTexture* frame = propertyDataAs<CPropertyDataAtlasTexture>(&value))
        content = frame->getContent();
    else if (const CPropertyDataFont* font = propertyDataAs<CPropertyDataFont>(&value))
        content = font->getContent();
    else if (const CPropertyDataSound* sound = propertyDataAs<CPropertyDataSound>(&value))
        content = sound->getContent();
    return content ? toUtf8(content->getContentId().getName()) : std::string();
}

// A null value gets its own text, so a failed lookup cannot pass for a value that holds nothing.
std::string heldName(const RefPtr<CPropertyData>& value) { return value ? heldName(*value) : "(no value)"; }

// Reads a collection from the document's root element with the services
// hub's factory, as a scene or a tool would.
RefPtr<Properties> readCollection(const std::string& document, CContentManager* manager)
{
    // The file is given the string's own buffer, so the document has to stay alive while it is
    // being read.
    RefPtr<MemoryFile> file(
        new MemoryFile(const_cast<char*>(document.data()), s32(document.size()), L"scenes/Menu.vscn", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    // Skips whatever comes before the root element, because readXml() is called with the reader
    // already on it. The loop also ends when the input runs out.
    while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
    }
    RefPtr<Properties> collection(new Properties(manager));
    EXPECT_TRUE(collection->readXml(reader.get(), true, L"")) << "the collection reads";
    return collection;
}

// The collection as XML text (the writer's UTF-16 narrowed to its low bytes).
std::string writeCollection(const Properties& collection)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"scenes/Menu.vscn", 256));
    {
        // The inner block destroys the writer before the file is read back.
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        collection.writeXml(writer.get(), false, L"", true);
    }
    file->seek(0);
    std::string text;
    // Takes one two-byte unit at a time. Comparing i + 1 with the size keeps an odd last byte from
    // being read as half a unit.
    for (s32 i = 0; i + 1 < file->getSize(); i += 2) {
        u8 unit[2];
        file->read(unit, 2);
        // FF FE is the little-endian byte-order mark and is left out of the text. In every other
        // unit the first byte is the low one, which is the whole character for the ASCII documents
        // used here.
        if (unit[0] != 0xFF || unit[1] != 0xFE)
            text += char(unit[0]);
    }
    return text;
}

// One row per content kind: its identity and two names relative to the
// current file "scenes/Menu.vscn" with the full names they resolve to.
struct ReferenceKind {
    const wchar_t* typeName;
    const wchar_t* className;
    u32 typeId;
    const char* relative;
    const char* resolved;
    const char* otherRelative;
    // Tells how the kind treats fromString(""): true when the item held before stays, false when
    // it is let go.
    bool emptyNameKeepsContent;
};

// The frame row keeps its item for an empty name, the other two do not. The second frame name
// starts with "./" to show that such a step is resolved away as well.
const ReferenceKind kKinds[] = {
    {L"atlasTexture", L"CPropertyDataAtlasTexture", 13, "images/Walk0003.png", "scenes/images/Walk0003.png",
     "./images/Idle.png", true},
    {L"font", L"CPropertyDataFont", 14, "../fonts/Title.vfnt", "fonts/Title.vfnt", "../fonts/Small.vfnt", false},
    {L"sound", L"CPropertyDataSound", 15, "../sounds/Click.wav", "sounds/Click.wav", "../sounds/Pop.wav", false},
};

} // namespace

// ---------------------------------------------------------------------------
// frames

TEST(CAtlasTexture, TakesPrefixFrameNumberAndSuffixFromItsName)
{
    // A frame number of -1 means that the name has none.
    struct Case {
        const wchar_t* name;
        const char* prefix;
        s32 frame;
        const char* suffix;
    };
    // The name is split at its last dot, and the digits directly before that dot are the frame
    // number. "Walk3.x.png" therefore has none, because an "x" stands before the last dot. Without
    // a dot, or with nothing before it, all parts stay empty. The digits of "Walk99999999999.png"
    // do not fit into an s32: the number becomes -1, yet the prefix still ends before them.
    const Case cases[] = {
        {L"scenes/images/Walk0012.png", "scenes/images/Walk", 12, ".png"},
        {L"Walk12.png", "Walk", 12, ".png"},
        {L"Walk.png", "Walk", -1, ".png"},
        {L"0007.png", "", 7, ".png"},
        {L"Walk3.x.png", "Walk3.x", -1, ".png"},
        {L"Walk0012", "", -1, ""},
        {L".png", "", -1, ""},
        {L"Walk99999999999.png", "Walk", -1, ".png"},
    };
    for (const Case& c : cases) {
        ContentId id;
        id.set(nullptr, c.name);
        RefPtr<CAtlasTexture> frame(new CAtlasTexture(id));
        const std::string name = toUtf8(c.name);
        EXPECT_EQ(toUtf8(frame->getNamePrefix()), c.prefix) << name << ": prefix up to the frame digits";
        EXPECT_EQ(frame->getFrameNumber(), c.frame) << name << ": the digits before the last dot";
        EXPECT_EQ(toUtf8(frame->getNameSuffix()), c.suffix) << name << ": the suffix from the last dot";
    }

    ContentId id;
    id.set(nullptr, L"scenes/images/Walk0012.png");
    // The image has no name and no manager; only its reference count and its address matter here.
    RefPtr<TestContent> image(new TestContent(ContentId(), ECT_IMAGE_TEXTURE, ECFL_SHARED, ""));
    {
        // The frame lives only in this block, so that the image's count can be checked after the
        // frame is gone.
        RefPtr<CAtlasTexture> frame(new CAtlasTexture(id, image.get(), core::rectf(0.f, 0.f, 0.5f, 1.f)));
        EXPECT_EQ(frame->getContentType(), u32(ECT_ATLAS_TEXTURE)) << "a frame is an \"atex\" item";
        EXPECT_EQ(frame->getContentFlags(), u32(ECFL_SHARED)) << "frames are shared, never copied";
        EXPECT_EQ(image->getReferenceCount(), 2) << "the frame holds its image texture";
        EXPECT_EQ(frame->getImageTexture<TestContent>(), image.get()) << "and hands it out as its class";
        // The new name is put together from prefix, padded number and suffix: 5 becomes "0005",
        // while 12345 already has more than four digits and is not cut.
        EXPECT_EQ(toUtf8(frame->getFrameName(5)), "scenes/images/Walk0005.png") << "frame numbers have four digits";
        EXPECT_EQ(toUtf8(frame->getFrameName(12345)), "scenes/images/Walk12345.png")
            << "a longer number is written whole";
    }
    EXPECT_EQ(image->getReferenceCount(), 1) << "the frame releases its image texture";
}

// ---------------------------------------------------------------------------
// identity, text forms, equality

TEST_F(ContentPropertyDataTest, ReadsNamesRelativeToTheCurrentFileAndWritesThemBackRelative)
{
    for (const ReferenceKind& kind : kKinds) {
        const std::string type = toUtf8(kind.typeName);
        RefPtr<CPropertyData> value = make(kind.typeName);
        ASSERT_TRUE(value) << type << " is registered";
        // Besides its own type id, each kind also answers to the id 0.
        EXPECT_TRUE(value->getTypeName() == kind.typeName && value->getClassName() == kind.className &&
                    value->getTypeId() == kind.typeId && value->isKindOf(kind.typeId) && value->isKindOf(0))
            << type << " has its identity";
        EXPECT_EQ(text(*value), "") << type << " without content has an empty text";

        value->fromString(kind.relative);
        EXPECT_EQ(heldName(*value), kind.resolved) << type << " loads the name resolved against the current file";
        EXPECT_EQ(text(*value), kind.relative) << type << " gives the relative name back";
        EXPECT_TRUE(value->toStringW() == widen(kind.relative)) << type << " in wide text too";
        // This file lies two directories deep, so the way back to the root is "../../" and the
        // full name follows it. The value itself is not touched in between: the relative text is
        // worked out at each call.
        manager->pushDirectory(L"other/deeper/Scene.vscn");
        EXPECT_EQ(text(*value), "../../" + std::string(kind.resolved))
            << type << " writes its name relative to whatever file is current";
        // Restores "scenes/Menu.vscn", which the names below depend on.
        manager->popDirectory();

        // A second value loading the same name gets the same item from the manager, which is what
        // makes the two equal.
        RefPtr<CPropertyData> same = make(kind.typeName);
        same->fromString(kind.relative);
        RefPtr<CPropertyData> other = make(kind.typeName);
        other->fromString(kind.otherRelative);
        RefPtr<CPropertyData> empty = make(kind.typeName);
        RefPtr<CPropertyData> copy(value->clone());
        EXPECT_TRUE(value->equals(*same)) << type << " values holding the same item are equal";
        EXPECT_TRUE(value->equals(*copy) && heldName(*copy) == kind.resolved) << type << " clones hold the same item";
        EXPECT_FALSE(value->equals(*other)) << type << " values holding different items differ";
        EXPECT_FALSE(value->equals(*empty)) << type << " a value with an item differs from one without";
        EXPECT_TRUE(empty->equals(*make(kind.typeName))) << type << " two values without items are equal";
        EXPECT_FALSE(value->equals(*make(L"stringw"))) << type << " differs from other kinds";

        // An empty name is not an error but means something different by kind, so the expectation
        // comes from the row.
        value->fromString("");
        EXPECT_EQ(heldName(*value), kind.emptyNameKeepsContent ? kind.resolved : "")
            << type
            << (kind.emptyNameKeepsContent ? " keeps its item for an empty name" : " has no item for an empty name");
        {
            LogCapture log;
            // This value held an item until now. The failed load must replace it with nothing, so
            // a value never goes on showing an item its last name did not mean.
            same->fromString("images/Missing.png");
            EXPECT_TRUE(log.contains("Content file not found")) << type << " the manager reports the missing name";
        }
        EXPECT_EQ(heldName(*same), "") << type << " a name that cannot be loaded leaves no item";
    }
}

// The manager travels with the value and not with its content. A clone therefore takes it over
// even when there is no item from which it could be learned.
TEST_F(ContentPropertyDataTest, ValuesWithoutAManagerLoadNothingButClonesKeepTheirManager)
{
    for (const ReferenceKind& kind : kKinds) {
        const std::string type = toUtf8(kind.typeName);
        RefPtr<CPropertyData> orphan = make(kind.typeName, false);
        orphan->fromString(kind.relative);
        EXPECT_EQ(heldName(*orphan), "") << type << " made without a manager cannot load by name";

        // The original is a temporary and is gone after this statement, so the clone has to have
        // its own manager pointer.
        RefPtr<CPropertyData> copy(make(kind.typeName)->clone());
        copy->fromString(kind.relative);
        EXPECT_EQ(heldName(*copy), kind.resolved) << type << " cloned without content can still load by name";
    }

    ContentId id;
    // An id set with a null manager gives an item that belongs to no manager, and so there is no
    // current file to make its name relative to.
    id.set(nullptr, L"loose/Frame0001.png");
    RefPtr<CAtlasTexture> loose(new CAtlasTexture(id));
    RefPtr<CPropertyData> value;
    // create() puts the new value into the RefPtr passed as its first argument.
    CPropertyDataAtlasTexture::create(value, loose.get());
    EXPECT_EQ(text(*value), "loose/Frame0001.png") << "an item without a manager writes its name unchanged";
    // Preparing must cope with a numbered frame whose neighbours cannot be looked up.
    value->prepareInterpolation(*value);
    RefPtr<CPropertyData> out(new CPropertyDataAtlasTexture());
    EXPECT_TRUE(value->interpolate(*value, *out, 0.5f)) << "a frame without a manager still interpolates";
    EXPECT_EQ(propertyDataAs<CPropertyDataAtlasTexture>(out)->getTexture(), loose.get())
        << "and keeps its own frame, having no series to look up";
}

// Each value owns one reference to its item, and a prepared frame value owns one more for every
// frame in its cache. Clones own theirs separately. All checks compare with a count taken
// beforehand, because the manager and the local variables hold references too.
TEST_F(ContentPropertyDataTest, ReferencesHoldOneCountOfTheirItems)
{
    RefPtr<IContent> font = item(ECT_FONT, "fonts/Title.vfnt");
    const s32 before = font->getReferenceCount();
    {
        RefPtr<CPropertyData> value;
        CPropertyDataFont::create(value, font.get());
        EXPECT_EQ(propertyDataAs<CPropertyDataFont>(value)->contentManager, manager.get())
            << "a value made from an item takes the item's manager";
        RefPtr<CPropertyData> copy(value->clone());
        // The value adds one reference and the clone another, whatever the starting count was.
        EXPECT_EQ(font->getReferenceCount(), before + 2) << "the value and its clone each hold the font";
        EXPECT_EQ(propertyDataAs<CPropertyDataFont>(value)->getFont<TestContent>(), font.get())
            << "the font is handed out as its class";
    }
    EXPECT_EQ(font->getReferenceCount(), before) << "the values release the font";

    RefPtr<CPropertyDataAtlasTexture> walk = frameValue("images/Walk0003.png");
    RefPtr<CPropertyDataAtlasTexture> to = frameValue("images/Walk0007.png");
    // The returned pointer carries a reference that belongs to this test and is not wrapped in a
    // RefPtr; the drop() at the end gives it back.
    CAtlasTexture* five = manager->getAtlasTexture(L"scenes/images/Walk0005.png", false);
    const s32 fiveBefore = five->getReferenceCount();
    // Going from frame 3 to frame 7 fills the cache with 3, 4, 5, 6 and 7. Frame 5 is held by
    // neither value as its own frame, so its count shows the cache alone.
    walk->prepareInterpolation(*to);
    {
        RefPtr<CPropertyData> copy(walk->clone());
        EXPECT_EQ(propertyDataAs<CPropertyDataAtlasTexture>(copy)->frameCache.size(), 5u)
            << "a clone copies the frame cache";
        EXPECT_EQ(five->getReferenceCount(), fiveBefore + 2) << "the value and its clone each hold the cached frames";
    }
    // The clone has already gone with its block, so this releases the last cache that holds frame
    // 5. The other value was never prepared and holds only frame 7.
    walk.reset();
    EXPECT_EQ(five->getReferenceCount(), fiveBefore) << "the value releases its cached frames";
    // Has to come after the last count, since the pointer may not be used once its reference is
    // returned.
    five->drop();
}

// ---------------------------------------------------------------------------
// interpolation

TEST_F(ContentPropertyDataTest, FrameSeriesInterpolationWalksThroughTheFramesBetween)
{
    // One interpolation between two names at position t. The expected name is the full one, as
    // heldName() gives it.
    struct Case {
        const char* from;
        const char* to;
        f32 t;
        const char* expected; // "" for no frame
        // Says whether a name that has no file was looked up. An empty result does not imply it: a
        // frame number below zero gives no frame without asking the manager.
        bool missingFrameLogged;
    };
    // The distance times t is cut to whole steps and counted from the start frame. From 3 to 7, t
    // = 0.99 gives 3.96, cut to 3, and so frame 6; the target appears only at 1. From 7 to 3, t =
    // 0.8 gives 3.2, cut to 3, and so frame 4. At -0.5 the walk goes two steps back to frame 1,
    // and at -1 it would reach frame -1, which does not exist. NaN stays at the start. Names that
    // form no series switch at the end.
    const Case cases[] = {
        {"images/Walk0003.png", "images/Walk0007.png", 0.f, "scenes/images/Walk0003.png", false},
        {"images/Walk0003.png", "images/Walk0007.png", 0.5f, "scenes/images/Walk0005.png", false},
        {"images/Walk0003.png", "images/Walk0007.png", 0.99f, "scenes/images/Walk0006.png", false},
        {"images/Walk0003.png", "images/Walk0007.png", 1.f, "scenes/images/Walk0007.png", false},
        {"images/Walk0007.png", "images/Walk0003.png", 0.5f, "scenes/images/Walk0005.png", false},
        {"images/Walk0007.png", "images/Walk0003.png", 0.8f, "scenes/images/Walk0004.png", false},
        // Curves that overshoot step outside the series' range.
        {"images/Walk0003.png", "images/Walk0007.png", -0.5f, "scenes/images/Walk0001.png", false},
        {"images/Walk0003.png", "images/Walk0007.png", -1.f, "", false},
        {"images/Walk0003.png", "images/Walk0007.png", std::nanf(""), "scenes/images/Walk0003.png", false},
        {"images/Run0001.png", "images/Run0004.png", 0.5f, "", true},
        {"images/Idle.png", "images/Jump.png", 0.5f, "scenes/images/Idle.png", false},
        {"images/Idle.png", "images/Jump.png", 1.f, "scenes/images/Jump.png", false},
        {"images/Idle.png", "images/Walk0007.png", 0.5f, "scenes/images/Idle.png", false},
    };
    // Every row runs twice, once with names looked up during the interpolation and once from the
    // prepared cache. Both ways must give the same frame, the same result and the same log answer.
    for (bool prepared : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.from) + " to " + c.to + " at " + std::to_string(c.t) +
                                     (prepared ? " (prepared)" : " (by name)");
            RefPtr<CPropertyDataAtlasTexture> from = frameValue(c.from);
            RefPtr<CPropertyDataAtlasTexture> to = frameValue(c.to);
            // The output starts with a frame that lies in no series. Only the row that ends on
            // Jump finds its result already in place and must report no change.
            RefPtr<CPropertyDataAtlasTexture> out = frameValue("images/Jump.png");
            // Capturing starts after the three values are loaded but before preparing, because a
            // prepared series looks up its frames, and reports those without a file, in
            // prepareInterpolation().
            LogCapture log;
            if (prepared)
                from->prepareInterpolation(*to);
            const bool changed = from->interpolate(*to, *out, c.t);
            EXPECT_EQ(heldName(*out), c.expected) << what;
            // Losing the frame counts as a change too, so the rows that expect an empty name
            // return true.
            EXPECT_EQ(changed, heldName(*out) != "scenes/images/Jump.png") << what << ": true exactly when out changed";
            // The output now holds the result, so the same call again must report no change. This
            // holds for an empty result as well.
            EXPECT_FALSE(from->interpolate(*to, *out, c.t)) << what << ": nothing to apply the second time";
            EXPECT_EQ(log.contains("Content file not found"), c.missingFrameLogged)
                << what << (c.missingFrameLogged ? ": the missing frame is reported" : ": nothing is reported");
            if (c.t >= 1.f) {
                // Compares the frame objects and not just their names.
                EXPECT_EQ(out->getTexture(), to->getTexture()) << what << ": the end takes the target's own frame";
            }
        }
    }
}

// Entry i of the cache holds the frame i steps from the start towards the target, with both ends
// included. A cache from 7 to 3 therefore has 7 - 3 + 1 = 5 entries in falling order.
TEST_F(ContentPropertyDataTest, PreparingASeriesCachesEveryFrameFromStartToEnd)
{
    RefPtr<CPropertyDataAtlasTexture> from = frameValue("images/Walk0007.png");
    RefPtr<CPropertyDataAtlasTexture> to = frameValue("images/Walk0003.png");
    from->prepareInterpolation(*to);
    std::string frames;
    // A null entry would show as -1, so a gap could not go unnoticed in the joined text.
    for (u32 i = 0; i < from->frameCache.size(); ++i)
        frames += std::to_string(from->frameCache[i] ? from->frameCache[i]->getFrameNumber() : -1) + " ";
    EXPECT_EQ(frames, "7 6 5 4 3 ") << "the cache runs from this frame to the target's";

    RefPtr<CPropertyDataAtlasTexture> out(new CPropertyDataAtlasTexture());
    // Half of four steps is 2, so the frame comes from entry 2, which is Walk0005. The output
    // value has no manager, which does not matter because the source supplies the frame.
    from->interpolate(*to, *out, 0.5f);
    EXPECT_EQ(out->getTexture(), from->frameCache[2].get()) << "playback takes frames from the cache";

    RefPtr<CPropertyDataAtlasTexture> idle = frameValue("images/Idle.png");
    // Without a number on both ends there is no series to walk, and the frames of the former
    // target must not be played.
    from->prepareInterpolation(*idle);
    EXPECT_EQ(from->frameCache.size(), 0u) << "a target without a frame number empties the cache";
    // Fills the cache again, since the step above emptied it; otherwise the next check could not
    // tell "left alone" from "emptied".
    from->prepareInterpolation(*to);
    from->prepareInterpolation(*make(L"atlasTexture"));
    EXPECT_EQ(from->frameCache.size(), 5u) << "a target without a frame leaves the cache as it was";
    {
        LogCapture log;
        // Run has files for 1 and 4 only. The entries for 2 and 3 stay in the cache as nulls, so
        // that an entry's index still equals its number of steps from the start.
        RefPtr<CPropertyDataAtlasTexture> run = frameValue("images/Run0001.png");
        run->prepareInterpolation(*frameValue("images/Run0004.png"));
        ASSERT_EQ(run->frameCache.size(), 4u) << "a series with gaps still has one entry per step";
        EXPECT_TRUE(run->frameCache[0] && !run->frameCache[1] && !run->frameCache[2] && run->frameCache[3])
            << "frames that do not exist are null entries";
        EXPECT_TRUE(log.contains("Run0002.png") && log.contains("Run0003.png")) << "the missing frames are reported";
    }
}

// Fonts and sounds have nothing in between, so the output holds the start item until t reaches 1
// and the target's item from then on. The return value tells whether the output changed. The calls
// build on one another: each expects the output as the previous call left it, so they cannot be
// reordered.
TEST_F(ContentPropertyDataTest, FontsAndSoundsChangeAtTheEndOfAnInterpolation)
{
    for (const ReferenceKind& kind : kKinds) {
        // Frames walk through their series and have their own tests above.
        if (kind.typeId == CPropertyDataAtlasTexture::TYPE_ID)
            continue;
        const std::string type = toUtf8(kind.typeName);
        RefPtr<CPropertyData> from = make(kind.typeName);
        from->fromString(kind.relative);
        RefPtr<CPropertyData> to = make(kind.typeName);
        to->fromString(kind.otherRelative);
        RefPtr<CPropertyData> out = make(kind.typeName);

        EXPECT_TRUE(from->interpolate(*to, *out, 0.5f)) << type << ": out takes this value's item before the end";
        EXPECT_TRUE(out->equals(*from)) << type << ": out holds this value's item";
        // The output already holds the start item, and 0.9 is still before the end, so nothing
        // changes.
        EXPECT_FALSE(from->interpolateEased(*to, *out, 0.9f, 3, 0.f, 0.f)) << type << ": no change while it holds it";
        EXPECT_TRUE(from->interpolateEased(*to, *out, 1.f, 3, 0.f, 0.f)) << type << ": at the end out takes to's item";
        // The output held the target's item after the previous call. Going back to 0.5 must bring
        // the start item back and report a change, so playback can also run backwards.
        EXPECT_TRUE(from->interpolateEased(*to, *out, 0.5f, 40, 0.f, 0.f) && out->equals(*from))
            << type << ": an unknown curve interpolates as without a curve";
        EXPECT_TRUE(from->interpolateEased(*to, *out, 1.f, 40, 0.f, 0.f))
            << type << ": and reaches the target at the end";
        EXPECT_TRUE(out->equals(*to)) << type << ": out holds the target's item";
        // At t = 1 a matching target would be taken, so this shows that the kind is checked before
        // the position.
        EXPECT_FALSE(from->interpolate(*make(L"int"), *out, 1.f)) << type << ": another kind changes nothing";
        EXPECT_TRUE(out->equals(*to)) << type << ": out is left as it was";
    }
}

// ---------------------------------------------------------------------------
// XML and property tables

TEST_F(ContentPropertyDataTest, CollectionsWriteRelativeNamesAndLoadThemAgain)
{
    // Both collections get the manager, because the one read back needs it to load its items from
    // the written names.
    RefPtr<Properties> written(new Properties(manager.get()));
    RefPtr<CPropertyDataAtlasTexture> walk = frameValue("images/Walk0003.png");
    addAtlasTexture(*written, "Image", walk->getTexture());
    // A null frame still makes an entry, so the table keeps the property and writes it with an
    // empty name.
    addAtlasTexture(*written, "NoImage", nullptr);
    for (const ReferenceKind& kind : kKinds) {
        RefPtr<CPropertyData> value = make(kind.typeName);
        value->fromString(kind.relative);
        // The type name serves as the property name too, which is why the text below contains
        // entries such as a font named "font".
        written->add(engine::narrow(kind.typeName), value);
    }

    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"scenes/Menu.vscn", 256));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        written->writeXml(writer.get(), true, L"", true);
    }
    file->seek(0);
    std::string text;
    for (s32 i = 0; i + 1 < file->getSize(); i += 2) {
        u8 unit[2];
        file->read(unit, 2);
        // Unlike writeCollection(), this keeps the low byte of every unit, a byte-order mark's
        // included. That does not disturb the searches below, which look for text anywhere in the
        // document.
        text += char(unit[0]);
    }
    EXPECT_NE(text.find("<atlasTexture Name=\"Image\" Value=\"images/Walk0003.png\" />"), std::string::npos)
        << "a frame is written as its relative name";
    EXPECT_NE(text.find("<atlasTexture Name=\"NoImage\" Value=\"\" />"), std::string::npos)
        << "a value without content writes an empty name";
    EXPECT_NE(text.find("<font Name=\"font\" Value=\"../fonts/Title.vfnt\" />"), std::string::npos)
        << "a font is written as its relative name";
    EXPECT_NE(text.find("<sound Name=\"sound\" Value=\"../sounds/Click.wav\" />"), std::string::npos)
        << "a sound is written as its relative name";

    // The same file is read again from its start, so the reader gets exactly the bytes that were
    // written.
    file->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
    }
    // "scenes/Menu.vscn" is still the current file, so the relative names resolve to the same full
    // names they were written from.
    RefPtr<Properties> read(new Properties(manager.get()));
    ASSERT_TRUE(read->readXml(reader.get(), true, L"")) << "the collection reads back";
    ASSERT_EQ(read->getCount(), written->getCount()) << "every value reads back";
    // Entries are compared by position, so the order has to survive the round trip along with the
    // values. Equality means the same item here, and the entry without an image must come back
    // without one.
    for (u32 i = 0; i < written->getCount(); ++i) {
        const RefPtr<CPropertyData> back = read->getValueAt(s32(i));
        ASSERT_TRUE(back) << written->getNameAt(s32(i)).c_str() << " is a known kind";
        EXPECT_TRUE(back->equals(*written->getValueAt(s32(i))))
            << written->getNameAt(s32(i)).c_str() << " refers to the same item again";
    }
}

// A nested collection is itself a value inside its owner, so it has to take over the owner's
// manager while it is being read. If the manager were lost on the way, the font, sound and frame
// inside would stay unloaded.
TEST_F(ContentPropertyDataTest, NestedCollectionsLoadContentThroughTheirOwnersManager)
{
    // Button lies one level below the root and Press two levels, so the manager has to be handed
    // on twice.
    const std::string document = "<Properties><properties Name=\"Button\">"
                                 "<font Name=\"Font\" Value=\"../fonts/Title.vfnt\" />"
                                 "<properties Name=\"Press\"><sound Name=\"Cue\" Value=\"../sounds/Click.wav\" />"
                                 "<atlasTexture Name=\"Image\" Value=\"images/Walk0002.png\" /></properties>"
                                 "</properties></Properties>";
    RefPtr<Properties> read = readCollection(document, manager.get());
    const CPropertyDataProperties* button = propertyDataAs<CPropertyDataProperties>(read->get("Button"));
    ASSERT_TRUE(button && button->properties) << "the nested collection reads";
    EXPECT_EQ(button->properties->getContentManager(), manager.get()) << "it takes its owner's content manager";
    EXPECT_EQ(heldName(button->properties->get("Font")), "fonts/Title.vfnt")
        << "a font inside it loads, resolved against the current file";
    const CPropertyDataProperties* press = propertyDataAs<CPropertyDataProperties>(button->properties->get("Press"));
    ASSERT_TRUE(press && press->properties) << "a collection two levels down reads";
    EXPECT_EQ(heldName(press->properties->get("Cue")), "sounds/Click.wav") << "a sound two levels down loads";
    EXPECT_EQ(heldName(press->properties->get("Image")), "scenes/images/Walk0002.png")
        << "a frame two levels down loads";
    // The clone has a collection of its own, which needs the manager to load names later.
    RefPtr<CPropertyData> copy(read->get("Button")->clone());
    EXPECT_EQ(propertyDataAs<CPropertyDataProperties>(copy)->properties->getContentManager(), manager.get())
        << "a clone of the nested collection keeps the manager";
}

// The value kinds come from the services hub, with no fixture factory, device or content manager
// involved. Values that cannot load must still remember their names, so that reading and writing a
// document loses nothing.
TEST(ResourceServices, EveryProgramLinkingTheLibraryGetsItsValueKindsWithoutADevice)
{
    // The hub is destroyed at the end of each pass. The second pass therefore works on a new hub,
    // and the code after the loop on another one again, made when the factory is next asked for.
    for (int hub = 0; hub < 2; ++hub) {
        for (const ReferenceKind& kind : kKinds) {
            RefPtr<CPropertyData> value(getPropertyDataFactory().create(kind.typeName));
            EXPECT_TRUE(value && value->getTypeId() == kind.typeId)
                << toUtf8(kind.typeName) << " is registered in hub " << hub << " without a device";
        }
        // A hub made again (after the first was destroyed) runs the lists again.
        EngineServices::destroyInstance();
    }

    // A tool without content re-saves a scene's values as it read them.
    const std::string document =
        "<Properties>\r\n"
        "\t<atlasTexture Name=\"Image\" Value=\"images/Walk0003.png\" />\r\n"
        "\t<font Name=\"Font\" Value=\"../fonts/Title.vfnt\" />\r\n"
        "\t<properties Name=\"Press\">\r\n"
        "\t\t<sound Name=\"Cue\" Value=\"../sounds/Click.wav\" />\r\n"
        "\t</properties>\r\n"
        "\t<atlasTexture Name=\"NoImage\" Value=\"\" />\r\n"
        "</Properties>\r\n";
    // With no manager the names are neither resolved nor loaded; the values keep them as they were
    // written.
    RefPtr<Properties> read = readCollection(document, nullptr);
    // The whole text is compared, so tabs, line ends, the order of entries and the empty name must
    // all match.
    EXPECT_EQ(writeCollection(*read), document) << "every content value is written back unchanged";
    EXPECT_EQ(heldName(read->get("Font")), "") << "without a manager nothing is loaded";
    const RefPtr<CPropertyData> font = read->get("Font");
    ASSERT_TRUE(font) << "the font value reads";
    RefPtr<CPropertyData> otherName(getPropertyDataFactory().create(L"font"));
    otherName->fromString("../fonts/Small.vfnt");
    // Neither value holds an item, and two empty values would be equal. The names have to be
    // compared in that case, or two different fonts would pass as the same.
    EXPECT_FALSE(otherName->equals(*font)) << "values naming other items differ without their items";
    EXPECT_TRUE(RefPtr<CPropertyData>(font->clone())->equals(*font)) << "a clone keeps the name";
}

namespace {

// An object with two frame properties bound in the two ways a table offers: Frame directly to a
// member, Icon through a setter and getter. The test runs both through the same steps.
class FrameHolder : public PropertyObject {
public:
    static const PropertyTable& getClassPropertyTable()
    {
        // Built on the first call and shared by all objects of the class. It starts from the base
        // class's table, so inherited properties stay available.
        static const PropertyTable table = PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable())
                                               .add<&FrameHolder::frame>("Frame")
                                               .add<&FrameHolder::setIcon, &FrameHolder::getIcon>("Icon");
        return table;
    }
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }

    // The pointer is borrowed from the caller. Building a RefPtr directly would take over a
    // reference that the setter was not given, while share() adds one for the member.
    void setIcon(CAtlasTexture* texture) { icon = RefPtr<CAtlasTexture>::share(texture); }
    CAtlasTexture* getIcon() const { return icon.get(); }

    RefPtr<CAtlasTexture> frame;
    RefPtr<CAtlasTexture> icon;
};

} // namespace

// Going through the table in both directions must keep the very frame that was set. A value of the
// wrong kind is not ignored: it clears the property, which the test can see because a frame was
// set just before.
TEST_F(ContentPropertyDataTest, PropertyTablesTakeFramesOnlyFromFrameValues)
{
    RefPtr<CPropertyDataAtlasTexture> walk = frameValue("images/Walk0003.png");
    FrameHolder holder;
    for (const char* name : {"Frame", "Icon"}) {
        holder.setProperty(name, walk);
        RefPtr<CPropertyData> got;
        const PropertyTable& table = holder.getPropertyTable();
        // Calls the table's getter directly, with the index found by name. The getter makes a new
        // value and puts it into the RefPtr.
        table[u32(table.find(name))].getter(got, &holder);
        EXPECT_TRUE(got && got->getTypeId() == CPropertyDataAtlasTexture::TYPE_ID && got->equals(*walk))
            << name << ": the getter makes a value referring to the member's frame";
        RefPtr<CPropertyData> font = make(L"font");
        font->fromString("../fonts/Title.vfnt");
        // The font is really loaded, so the property is cleared because of the value's kind and
        // not because the value is empty.
        holder.setProperty(name, font);
        // The name is turned into a std::string because comparing two const char pointers would
        // compare addresses and not letters.
        EXPECT_EQ(name == std::string("Frame") ? holder.frame.get() : holder.icon.get(), nullptr)
            << name << ": a value of another kind sets no frame";
    }
}
