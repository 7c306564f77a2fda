/*
 * These tests pin down how a collection of named, typed values behaves: adding, replacing,
 * removing, looking up by name or index, cloning, and travelling through XML. Most build a
 * collection in memory, act on it and compare counts, names and texts. The XML tests send it
 * through the real writer into an in-memory file, then either compare the text or feed it to a
 * reader that has first been moved onto an element. Two rules recur throughout: items keep their
 * insertion order with duplicate names allowed, and a name finds the last item that carries it.
 */
#include "engine/core/FileObjects.h"
#include "engine/core/Properties.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

// What the writer produced, as UTF-8 without the byte-order mark.
std::string writtenText(ChunkedMemoryFile* file)
{
    // The file holds UTF-16 text with the low byte first, so its size in bytes is twice the number
    // of units. The seek is needed because reading starts at the file's current position.
    const s32 size = file->getSize();
    std::vector<u8> bytes(static_cast<size_t>(size));
    file->seek(0);
    file->read(bytes.data(), static_cast<u32>(size));
    core::stringw wide;
    // Joins two bytes into one unit: 3C 00 gives U+003C. The bound i + 1 keeps an odd last byte
    // from being read as half of a pair.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const wchar_t unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        // U+FEFF counts as the byte-order mark only in first place; anywhere else it would be kept
        // as text.
        if (i == 0 && unit == 0xFEFF)
            continue;
        wide.append(unit);
    }
    return toUtf8(wide);
}

// Writes the collection to a fresh file and returns its text, so a test can compare the whole
// output with a literal. A failed write is reported here, but the text produced so far is still
// returned.
std::string write(const Properties& properties, bool writeHeader, const core::stringw& elementName, bool writeElement)
{
    // The file is held outside the inner block because it must outlive the writer, whose reference
    // is dropped before the text is read back.
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"properties.xml", 256));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        EXPECT_TRUE(properties.writeXml(writer.get(), writeHeader, elementName, writeElement)) << "writing succeeds";
    }
    return writtenText(file.get());
}

// A reader over a UTF-8 document (given a byte-order mark), moved onto its
// first element.
class Document {
public:
    explicit Document(const std::string& text) : bytes("\xEF\xBB\xBF" + text)
    {
        // The file works on the bytes of the string member in place, so that string must not
        // change or go away while the reader is in use.
        file.reset(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"doc.xml", false));
        reader.reset(new XmlReader(file.get()));
        // Stops on the first element, or at the end of the input when there is none. The
        // collection's readXml expects a reader that already stands on its element.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
    }
    XmlReader* get() const { return reader.get(); }

private:
    // Declared before the file and the reader on purpose: members are destroyed in reverse order,
    // so the buffer goes last, after both objects that use it.
    std::string bytes;
    RefPtr<MemoryFile> file;
    RefPtr<XmlReader> reader;
};

// Joins the names in index order with commas, duplicates included, so one comparison checks count,
// order and names together. An empty collection gives an empty string.
std::string names(const Properties& properties)
{
    std::string out;
    for (u32 i = 0; i < properties.getCount(); ++i)
        out += std::string(i ? "," : "") + properties.getNameAt(static_cast<s32>(i)).c_str();
    return out;
}

} // namespace

TEST(Properties, AddKeepsEveryItemAndTheNameFindsTheLastOne)
{
    RefPtr<Properties> p(new Properties());
    p->addInt("A", 1);
    // The same name again makes a second item at index 1; the first keeps its value 1 at index 0
    // and is reachable by index only.
    p->addInt("A", 2);
    EXPECT_EQ(p->getCount(), 2u) << "add never replaces";
    EXPECT_EQ(p->getInt("A"), 2) << "the name finds the item added last";
    EXPECT_EQ(p->findIndex("A"), 1) << "the last item's index";
    EXPECT_EQ(write(*p, false, L"", true),
              "<Properties>\r\n\t<int Name=\"A\" Value=\"1\" />\r\n\t<int Name=\"A\" Value=\"2\" />\r\n</Properties>\r\n")
        << "both items are written in order";

    // A set on a name that exists must not grow the collection. It goes to index 1, the item the
    // name finds, which changes from 2 to 3.
    p->setInt("A", 3);
    EXPECT_EQ(p->getCount(), 2u) << "set replaces in place";
    EXPECT_EQ(p->getInt("A"), 3) << "set changes the item the name finds";
    EXPECT_EQ(p->getValueAt(0)->toString(), "1") << "the earlier item keeps its value";

    // Takes away the item the name currently finds, so the lookup has to fall back to the earlier
    // duplicate at index 0 instead of reporting the name as missing.
    p->removeAt(1);
    EXPECT_EQ(p->getCount(), 1u) << "one item is left";
    EXPECT_EQ(p->getInt("A"), 1) << "the name finds the remaining item again";
}

TEST(Properties, RemovingAnItemReindexesTheOnesAfterIt)
{
    RefPtr<Properties> p(new Properties());
    p->addInt("A", 1);
    p->addInt("B", 2);
    p->addInt("C", 3);
    p->addInt("B", 4);
    // The items start as A, B, C, B at indexes 0 to 3. Dropping index 0 shifts the rest to 0, 1
    // and 2, so any stored index that was not lowered by one would now point at the wrong item.
    p->remove("A");
    EXPECT_EQ(names(*p), "B,C,B") << "later items move down";
    EXPECT_EQ(p->findIndex("C"), 1) << "C is found at its new index";
    EXPECT_EQ(p->getInt("B"), 4) << "the last B still wins";
    // Index 2 is the second B, with value 4. Once it is gone the name must lead back to the first
    // B at index 0, with value 2.
    p->removeAt(2);
    EXPECT_EQ(p->getInt("B"), 2) << "with the last B gone the first is found";
}

TEST(Properties, CollectionsOfEverySizeFindTheLastItemOfAName)
{
    // Few items are searched, many are indexed: both must answer alike as
    // items come, go and are copied.
    for (const int distinct : {3, 12, 40}) {
        RefPtr<Properties> p(new Properties());
        for (int i = 0; i < distinct; ++i)
            p->addInt(("Key" + std::to_string(i)).c_str(), i);
        // Gives the even keys a second item. Three names thus make 5 items, twelve make 18 and
        // forty make 60, and Key2 has the value 2 at its first item and 102 at its last.
        for (int i = 0; i < distinct; i += 2)
            p->addInt(("Key" + std::to_string(i)).c_str(), 100 + i);
        // Checks a collection through lookups alone, so the same expectations serve the original
        // and its clone. A failing ASSERT inside the lambda leaves only the lambda; the test
        // itself goes on.
        const auto expectValues = [&](const Properties& c, const char* when) {
            for (int i = 0; i < distinct; ++i) {
                const core::stringc name(("Key" + std::to_string(i)).c_str());
                ASSERT_EQ(c.getInt(name), i % 2 == 0 ? 100 + i : i)
                    << distinct << " names, " << when << ": " << name.c_str() << " finds its last item";
                // Goes from name to index and back to name, which fails if the index belongs to a
                // neighbouring item even when the value happens to fit.
                ASSERT_EQ(c.getNameAt(c.findIndex(name)), name) << distinct << " names, " << when;
            }
            // "Key" begins each stored name, so a comparison that stopped at the shorter length
            // would wrongly find an item.
            EXPECT_EQ(c.findIndex("Key"), -1) << distinct << " names, " << when << ": a prefix is no name";
            // The number of names is part of this text, so each round asks for a name that no
            // earlier round has used.
            EXPECT_EQ(c.findIndex(("PropertiesTest.never" + std::to_string(distinct)).c_str()), -1)
                << distinct << " names, " << when << ": a name never seen anywhere";
        };
        expectValues(*p, "after adding");
        // The clone is taken before the removals below, so it can later show that it kept its own
        // items.
        RefPtr<Properties> copy(p->clone());
        expectValues(*copy, "in a clone");

        // Removing the first items moves every later one down.
        p->removeAt(0);
        // Key1 has an odd number and therefore a single item, so removing it by name leaves none.
        // Together with the first Key0 removed above, that puts the first Key2 at index 0.
        p->remove("Key1");
        EXPECT_EQ(p->getInt("Key0"), 100) << distinct << " names: the second Key0 is left";
        EXPECT_EQ(p->findIndex("Key1"), -1) << distinct << " names: Key1 is gone";
        EXPECT_EQ(p->getNameAt(0), core::stringc("Key2")) << distinct << " names: later items moved down";
        // Two items named Key2 are left, with the values 2 and 102. The set must reach the later
        // one, while index 0 still reads 2.
        p->setInt("Key2", 7);
        EXPECT_EQ(p->getValueAt(0)->toString(), "2") << distinct << " names: set changes the last Key2 only";
        EXPECT_EQ(p->getInt("Key2"), 7) << distinct << " names";
        EXPECT_EQ(copy->getInt("Key2"), 102) << distinct << " names: the clone is apart";
        // Shrinks from the end down to four items, which takes the larger collections from many
        // items to few. With three names only three items are left by now, so the loop does
        // nothing there.
        while (p->getCount() > 4)
            p->removeAt(s32(p->getCount()) - 1);
        // In the larger rounds the four survivors are Key2 to Key5, so the last one is Key5 at
        // index 3. With three names it is Key2 at index 2, the later of two.
        const s32 last = s32(p->getCount()) - 1;
        EXPECT_EQ(p->findIndex(p->getNameAt(last)), last) << distinct << " names: found again after shrinking";
    }
}

TEST(Properties, OperationsOutsideTheCollectionChangeNothing)
{
    RefPtr<Properties> p(new Properties());
    p->addString("A", "x");
    RefPtr<CPropertyData> value;
    // create fills the pointer it is given; the value is then used for index calls that must fail
    // and, at the end, for one that succeeds.
    CPropertyDataInt::create(value, 9);
    p->remove("missing");
    // With one item the only valid index is 0. The tests use 1, the first index past the end, and
    // -1, which must not be taken for a large unsigned index or for the last item.
    p->removeAt(1);
    p->removeAt(-1);
    // Setting at the index just past the end does not append: the collection still holds one item
    // afterwards.
    p->setValueAt(1, value);
    p->setValueAt(-1, value);
    EXPECT_EQ(names(*p), "A") << "missing names and indexes leave the collection as it was";
    EXPECT_EQ(p->getString("A"), "x") << "the value is unchanged";
    EXPECT_FALSE(p->getValueAt(1)) << "no value beyond the count";
    EXPECT_FALSE(p->get("missing")) << "no value for a missing name";
    EXPECT_STREQ(p->getNameAt(5).c_str(), "") << "no name beyond the count";
    // Replacing by index may also change the kind: the item was a string and is an int from here
    // on, under the same name.
    p->setValueAt(0, value);
    EXPECT_EQ(p->getInt("A"), 9) << "an index inside the collection is replaced";
}

TEST(Properties, TypedGettersReadOnlyTheirOwnKindButTextOfAnyKind)
{
    RefPtr<Properties> p(new Properties());
    // The text looks like a bool, yet the stored kind is string. The typed getters go by the kind
    // and do not parse text, so getBool gives false.
    p->addString("Flag", "true");
    p->addInt("Count", 5);
    p->addFloat("Speed", 1.5f);
    p->addBool("On", true);
    p->addStringW("Title", L"\u00C9t\u00E9");
    // A name may be stored with a null value. The item exists and counts, but the getters have to
    // cope with there being no object behind it.
    p->add("Empty", RefPtr<CPropertyData>());
    EXPECT_FALSE(p->getBool("Flag")) << "a string true is not a bool";
    // The text getters are the exception to matching kinds: they return the text form of whatever
    // is stored, so int 5 gives "5" and float 1.5 gives six decimals.
    EXPECT_EQ(p->getString("Count"), "5") << "the text of an int";
    EXPECT_EQ(p->getFloat("Count"), 0.f) << "an int is not a float";
    EXPECT_EQ(p->getInt("Speed"), 0) << "a float is not an int";
    EXPECT_EQ(p->getFloat("Speed"), 1.5f) << "a float reads as a float";
    EXPECT_TRUE(p->getBool("On")) << "a bool reads as a bool";
    EXPECT_TRUE(p->getStringW("Title") == L"\u00C9t\u00E9") << "wide text reads back";
    EXPECT_TRUE(p->getStringW("Speed") == L"1.500000") << "the wide text of a float";
    EXPECT_EQ(p->getString("Empty"), "") << "a null value has the empty text";
    EXPECT_EQ(p->getInt("missing"), 0) << "a missing name gives 0";
}

TEST(Properties, ValuesAreSharedWithTheCollection)
{
    RefPtr<Properties> p(new Properties());
    p->addVector2d("Pivot", core::vector2df(1.f, 2.f));
    RefPtr<CPropertyData> value = p->get("Pivot");
    // One reference belongs to the collection and one to the local pointer. A count of 1 would
    // mean that get had handed out a copy.
    EXPECT_EQ(value->getReferenceCount(), 2) << "the collection and the caller share the value";
    // Writes straight into the shared object without a set call. A caller that wants a private
    // value must clone it first.
    propertyDataAs<CPropertyDataVector2d>(value)->value.X = 7.f;
    EXPECT_EQ(p->getString("Pivot"), "7.000000;2.000000") << "a change in place changes the stored value";
}

TEST(Properties, RoundTripsEveryKindThroughTheXmlWriterAndReader)
{
    RefPtr<Properties> p(new Properties());
    p->addInt("Speed", -5);
    p->addBool("Visible", true);
    p->addFloat("Rotation", 12.5f);
    p->addColor("TintColor", 0xFF80FF00u);
    p->addVector2d("PivotPoint", core::vector2df(0.5f, -1.f));
    p->addVector3d("Position", core::vector3df(10.f, 20.f, 0.f));
    // The byte E9 is outside ASCII, so the value survives only if 8-bit text is widened and
    // narrowed as Latin-1 on its way through the file.
    p->addString("Name", "Caf\xE9");
    // Ampersand, angle brackets and quotes have to be escaped inside an attribute, and the euro
    // sign lies beyond Latin-1, so this value tests both the escaping and the wide path.
    p->addStringW("Text", L"A & B <\u20AC> \"quoted\"");
    RefPtr<CPropertyData> extra;
    p->add("Color", CPropertyDataColorf::create(extra, video::SColorf(1.f, 0.5f, 0.f, 1.f)));
    p->add("Frame", CPropertyDataRect::create(extra, core::rectf(0.f, 0.f, 64.f, 32.f)));
    core::array<core::stringw> strings;
    strings.push_back(L"first");
    strings.push_back(L"second");
    p->addStringWArray("Names", strings);
    RefPtr<Properties> nested(new Properties());
    nested->addInt("Inner", 3);
    nested->addStringW("Label", L"in");
    p->addProperties("Nested", nested.get());
    // Comes after the nested collection so that a reader which lost its place at the inner end tag
    // would miss it or attach it to the wrong level.
    p->addInt("After", 1);

    const std::string text = write(*p, true, L"", true);
    // rfind with start position 0 can match only at the very beginning, which makes this a
    // starts-with check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n<Properties>\r\n", 0), 0u) << "the header comes first";
    EXPECT_NE(text.find("\t<vector3d Name=\"Position\" Value=\"10.000000;20.000000;0.000000\" />\r\n"),
              std::string::npos)
        << "a vector as an element of its type name";
    EXPECT_NE(text.find("\t<stringwArray Name=\"Names\">\r\n\t\t<stringw Value=\"first\" />"), std::string::npos)
        << "a list with one child per string";
    EXPECT_NE(text.find("\t<properties Name=\"Nested\">\r\n\t\t<int Name=\"Inner\" Value=\"3\" />"),
              std::string::npos)
        << "a nested collection without an element of its own";

    Document document(text);
    RefPtr<Properties> back(new Properties());
    ASSERT_TRUE(back->readXml(document.get(), true, L"")) << "the written element is read";
    EXPECT_EQ(names(*back), names(*p)) << "the same names in the same order";
    for (u32 i = 0; i < p->getCount(); ++i) {
        const s32 index = static_cast<s32>(i);
        // The nested item is left out because two collection values are equal only when they hold
        // the same collection, and reading makes a new one. Its contents are compared further
        // down.
        if (p->getNameAt(index) == "Nested")
            continue;
        EXPECT_TRUE(back->getValueAt(index)->equals(*p->getValueAt(index)))
            << p->getNameAt(index).c_str() << " reads back equal: " << toUtf8(back->getValueAt(index)->toStringW());
    }
    CPropertyDataProperties* inner = propertyDataAs<CPropertyDataProperties>(back->get("Nested"));
    // Guards the lines below: both the cast and the collection inside the value can be null, and
    // ASSERT ends the test before either is used.
    ASSERT_TRUE(inner && inner->properties) << "the nested collection is read";
    EXPECT_EQ(names(*inner->properties), "Inner,Label") << "with its own items";
    EXPECT_EQ(inner->properties->getInt("Inner"), 3) << "and their values";
    EXPECT_EQ(back->getInt("After"), 1) << "items after the nested ones are read too";
    // The reader is left on the closing tag and not past it, so a caller can go on reading with
    // whatever follows the collection.
    EXPECT_TRUE(document.get()->getNodeType() == XmlNodeType::ElementEnd &&
                document.get()->getNodeName() == L"Properties")
        << "reading stops at the collection's end tag";
}

TEST(Properties, ReadsValuesOfAMegabyteInTime)
{
    // Reading is linear in a value's length: a quadratic step would take
    // minutes here.
    const u32 length = 1u << 20;
    // Both strings are built to 1,048,576 characters. Reserving the room up front keeps the
    // appends below from growing the buffer again and again.
    core::stringc narrowText;
    core::stringw wideText;
    narrowText.reserve(length + 1);
    wideText.reserve(length + 2);
    // Holds characters that must be escaped and one byte above 7F, so a long value also goes
    // through the slower paths.
    const char pattern[] = "abc & \xE9 <def>;";
    for (u32 i = 0; i < length; ++i) {
        narrowText.append(pattern[i % (sizeof pattern - 1)]);
        // Each 97th character is a euro sign. The mask keeps the other characters within ASCII,
        // which avoids sign extension where char is signed: E9 becomes 69, the letter i.
        wideText.append(i % 97 == 0 ? L'\u20AC' : static_cast<wchar_t>(pattern[i % (sizeof pattern - 1)] & 0x7F));
    }
    RefPtr<Properties> p(new Properties());
    p->addString("Long", narrowText);
    p->addStringW("LongW", wideText);
    core::array<core::stringw> strings;
    strings.push_back(wideText);
    p->addStringWArray("LongList", strings);

    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"long.xml", 65536));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        ASSERT_TRUE(p->writeXml(writer.get(), true, L"", true));
    }
    // The writer and the reader share one file, so it must be rewound before the reader starts.
    file->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
    }
    RefPtr<Properties> back(new Properties());
    ASSERT_TRUE(back->readXml(reader.get(), true, L""));
    // Compared inside EXPECT_TRUE, so that a failure does not print two texts of a megabyte each.
    EXPECT_TRUE(back->getString("Long") == narrowText) << "the 8-bit value reads back whole";
    EXPECT_TRUE(back->getStringW("LongW") == wideText) << "the wide value reads back whole";
    CPropertyDataStringWArray* list = propertyDataAs<CPropertyDataStringWArray>(back->get("LongList"));
    ASSERT_TRUE(list && list->strings.size() == 1) << "the list is read";
    EXPECT_TRUE(list->strings[0] == wideText) << "with its long string";
}

TEST(Properties, ReadingSkipsElementsWithoutANameAndKeepsUnknownKindsAsNull)
{
    Document withoutName("<Properties><int Value=\"1\"/></Properties>");
    RefPtr<Properties> p(new Properties());
    EXPECT_TRUE(p->readXml(withoutName.get(), true, L"")) << "the collection is read";
    EXPECT_EQ(p->getCount(), 0u) << "an element without a name adds nothing";

    // Mixes in what a reader has to step over: plain text, a comment, an unknown element, and an
    // int with a separate end tag in place of the short form. Z lies after the closing tag and
    // must stay unread.
    Document unknown("<Properties>text<!-- note --><widget Name=\"X\" Value=\"1\"/><int Name=\"Y\" Value=\"2\">"
                     "</int></Properties><int Name=\"Z\" Value=\"3\"/>");
    EXPECT_TRUE(p->readXml(unknown.get(), true, L"")) << "the collection is read";
    EXPECT_EQ(names(*p), "X,Y") << "an unknown kind keeps its name; reading ends at the end tag";
    EXPECT_FALSE(p->get("X")) << "the unknown kind has no value";
    EXPECT_EQ(p->getInt("Y"), 2) << "known kinds after it are read";
    // X is in the collection with a null value and leaves no trace in the output, so writing and
    // reading again would lose its name.
    EXPECT_EQ(write(*p, false, L"", false), "<int Name=\"Y\" Value=\"2\" />\r\n") << "null values are not written";
}

TEST(Properties, ReadingChecksTheElementNameAndStartsEmpty)
{
    RefPtr<Properties> p(new Properties());
    p->addInt("Old", 1);
    Document parameters("<Parameters><int Name=\"A\" Value=\"1\"/></Parameters>");
    // The second argument turns on the check of the element name. The old item is gone even though
    // the read is refused.
    EXPECT_FALSE(p->readXml(parameters.get(), true, L"")) << "Parameters is not Properties";
    EXPECT_EQ(p->getCount(), 0u) << "a refused read leaves the collection empty";
    // Reads from the same document as the refused call, which works because the refusal left the
    // reader standing on the element.
    EXPECT_TRUE(p->readXml(parameters.get(), false, L"Parameters")) << "without the check any element is read";
    EXPECT_EQ(names(*p), "A") << "its items are read";

    // A self-closing element has no end tag to wait for. Reading on in search of one would swallow
    // the int that follows and wrongly count one item.
    Document empty("<Properties/><int Name=\"A\" Value=\"1\"/>");
    EXPECT_TRUE(p->readXml(empty.get(), true, L"")) << "an empty element is a collection";
    EXPECT_EQ(p->getCount(), 0u) << "an empty element has no items";

    // A caller may name the element by the reader's own current name.
    Document item("<SetProps><float Name=\"Alpha\" Value=\"0.5\"/></SetProps>");
    // The name comes from the same reader that readXml then moves on, so the check must not depend
    // on that reader's current name staying as it is.
    EXPECT_TRUE(p->readXml(item.get(), true, item.get()->getNodeName())) << "the element named as it stands";
    EXPECT_EQ(p->getFloat("Alpha"), 0.5f) << "its values are read";

    EXPECT_FALSE(p->readXml(nullptr, false, L"")) << "a null reader gives false";
    EXPECT_FALSE(p->writeXml(nullptr, false, L"", true)) << "a null writer gives false";
}

TEST(Properties, WritesUnderItsOwnElementNameOrWithoutOne)
{
    RefPtr<Properties> p(new Properties());
    p->addBool("Sound", false);
    EXPECT_EQ(write(*p, false, L"Parameters", true),
              "<Parameters>\r\n\t<bool Name=\"Sound\" Value=\"false\" />\r\n</Parameters>\r\n")
        << "a profile's parameter element";
    // This value exists but holds no collection, which differs from a null value: it still takes
    // up a line in the output, whereas a null value is left out altogether.
    RefPtr<CPropertyDataProperties> none(new CPropertyDataProperties());
    p->add("Nothing", RefPtr<CPropertyData>(none));
    EXPECT_EQ(write(*p, false, L"", false), "<bool Name=\"Sound\" Value=\"false\" />\r\n\r\n")
        << "a nested value without a collection writes nothing but its line break";
}

TEST(Properties, CloneCopiesNamesAndValuesButSharesNothing)
{
    RefPtr<Properties> p(new Properties());
    p->addInt("A", 1);
    p->add("B", RefPtr<CPropertyData>());
    p->addInt("A", 2);
    RefPtr<Properties> nested(new Properties());
    nested->addInt("Inner", 1);
    p->addProperties("N", nested.get());
    // The source mixes a duplicate name, a null value and a nested collection, so a clone that
    // skipped or merged items would show in the list of names.
    RefPtr<Properties> copy(p->clone());
    EXPECT_EQ(copy->getReferenceCount(), 1) << "a clone has one reference";
    EXPECT_EQ(names(*copy), "A,B,A,N") << "the same names in order";
    EXPECT_FALSE(copy->getValueAt(1)) << "a null value stays null in its place";
    EXPECT_EQ(copy->getInt("A"), 2) << "the name index is copied";
    // Changes the copy at both levels, the outer item and the nested collection, before looking at
    // the originals. Sharing at either level would show there.
    copy->setInt("A", 5);
    propertyDataAs<CPropertyDataProperties>(copy->get("N"))->properties->setInt("Inner", 9);
    EXPECT_EQ(p->getInt("A"), 2) << "changing the clone leaves the original";
    EXPECT_EQ(nested->getInt("Inner"), 1) << "a nested collection is cloned too";

    RefPtr<CPropertyData> same;
    // The new value refers to the very collection that p holds under N. Equality here is about
    // which collection it is and not about its contents.
    CPropertyDataProperties::create(same, nested.get());
    EXPECT_TRUE(same->equals(*p->get("N"))) << "values holding the same collection are equal";
    EXPECT_FALSE(same->equals(*copy->get("N"))) << "a cloned collection is another collection";
    // Even with the start as the output and t at 1, where the other kinds take over their target,
    // nothing is applied.
    EXPECT_FALSE(same->interpolate(*same, *copy->get("N"), 1.f)) << "collections never interpolate";
}

TEST(Properties, DeeplyNestedCollectionsAreCutOffWithAnError)
{
    std::string text = "<Properties>";
    const int depth = 200;
    // Each level holds its own number and the next level: P0 contains Level 0 and P1, P1 contains
    // Level 1 and P2, and so on. The closing tags are added by the second loop.
    for (int i = 0; i < depth; ++i)
        text += "<properties Name=\"P" + std::to_string(i) + "\"><int Name=\"Level\" Value=\"" + std::to_string(i) + "\"/>";
    for (int i = 0; i < depth; ++i)
        text += "</properties>";
    text += "<int Name=\"After\" Value=\"1\"/></Properties>";

    LogCapture log;
    Document document(text);
    RefPtr<Properties> p(new Properties());
    EXPECT_TRUE(p->readXml(document.get(), true, L"")) << "the collection is read";
    EXPECT_TRUE(log.contains("ERR: Properties nested more than 32 levels deep")) << "the cut is logged";
    // After is a direct child of the outermost element. It is found only if the reader skips the
    // inner levels by matching their end tags and does not stop at the first one.
    EXPECT_EQ(names(*p), "P0,After") << "the document after the cut-off part is still read";
    u32 levels = 0;
    RefPtr<CPropertyData> level = p->get("P0");
    // Follows P0, P1, P2 and so on down, counting levels that hold a collection. The pointer stays
    // valid during the step because the parent collection keeps its own reference to the value.
    while (CPropertyDataProperties* data = propertyDataAs<CPropertyDataProperties>(level)) {
        if (!data->properties)
            break;
        ++levels;
        level = data->properties->get(("P" + std::to_string(levels)).c_str());
    }
    EXPECT_EQ(levels, 32u) << "nesting stops at 32 levels";
}

TEST(Properties, ACollectionHoldingItselfIsWrittenAndClonedToABoundedDepth)
{
    RefPtr<Properties> p(new Properties());
    // The collection now holds a reference to itself, so writing or cloning it would never end
    // without a depth limit, and its reference count cannot fall to zero by itself.
    p->addProperties("Self", p.get());
    LogCapture writeLog;
    const std::string text = write(*p, false, L"", true);
    EXPECT_TRUE(writeLog.contains("ERR: Properties nested more than 32 levels deep: the inner ones are not written"))
        << "the cycle is cut and logged";
    EXPECT_LT(text.size(), 100000u) << "the written text stays bounded";
    // Started after the writing is done, so it records only what cloning logs.
    LogCapture cloneLog;
    RefPtr<Properties> copy(p->clone());
    EXPECT_EQ(copy->getCount(), 1u) << "the clone is made";
    EXPECT_TRUE(cloneLog.contains("the copy leaves out the inner ones")) << "the cut copy is logged";
    // Break the cycle so that the collection can be freed.
    p->clear();
}
