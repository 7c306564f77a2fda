/*
 * Turns an atlas file into atlas textures that other code can request by name, and writes the same
 * data back as XML. Loading walks the elements once: a file element appends to two parallel
 * arrays, its name and its image texture, and a rectangle element refers to one of those files by
 * index. Each accepted rectangle is scaled from pixels to fractions of the texture, put in the
 * content manager's cache and remembered twice, as a texture and as the entry it was read from.
 * Writing uses just the file names and those entries, so it needs no loaded textures. Clearing
 * releases the references held here and runs before a read and on destruction.
 */
#include "engine/resources/AtlasTextureCollection.h"

#include "engine/core/FilePaths.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/ITexture.h"

#include <cstdio>

namespace engine {

namespace {

const core::stringw RootName = L"AtlasTextureCollection";

// Joins the numbers with semicolons, the form the rectangle and margin attributes are read from.
// With %g whole numbers carry no decimals, so 0, 16 and 32.5 become "0;16;32.5". A count of 0
// gives an empty text.
core::stringw numbersText(const f32* numbers, u32 count)
{
    core::stringw text;
    char digits[32];
    for (u32 i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, i ? ";%g" : "%g", double(numbers[i]));
        text += core::stringw(digits);
    }
    return text;
}

} // namespace

CAtlasTextureCollection::CAtlasTextureCollection(const ContentId& id) : IContent(id, ECFL_NEVER_CACHED) {}

CAtlasTextureCollection::~CAtlasTextureCollection() { clear(); }

void CAtlasTextureCollection::clear()
{
    // A file that failed to load has a null slot here, while atlasTextures receives objects made
    // with new and needs no such test.
    for (u32 i = 0; i < imageTextures.size(); ++i) {
        if (imageTextures[i])
            imageTextures[i]->drop();
    }
    for (u32 i = 0; i < atlasTextures.size(); ++i)
        atlasTextures[i]->drop();
    imageTextures.clear();
    atlasTextures.clear();
    entries.clear();
    fileNames.clear();
}

core::array<core::stringw> CAtlasTextureCollection::listTextureFiles(VirtualFileSystem& files,
                                                                    const core::stringw& collectionFile)
{
    core::array<core::stringw> names;
    // The reader belongs to this method from here on and is dropped once the loop ends.
    XmlReader* reader = files.createXMLReader(collectionFile);
    if (!reader)
        return names;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == RootName)
            break;
        if (type == XmlNodeType::Element && reader->getNodeName() == L"a")
            names.push_back(joinRelativePath(collectionFile, reader->getAttributeValue(L"f")));
    }
    reader->drop();
    return names;
}

void CAtlasTextureCollection::read(XmlReader* reader, u32)
{
    // Clearing comes before the checks, so a second read replaces the first and a read without a
    // reader or manager leaves the collection empty.
    clear();
    CContentManager* manager = getContentId().manager;
    if (!reader || !manager)
        return;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == RootName)
            break;
        if (type != XmlNodeType::Element)
            continue;
        const core::stringw& name = reader->getNodeName();
        if (name == L"a") {
            const core::stringw& file = reader->getAttributeValue(L"f");
            fileNames.push_back(file);
            // Null is stored too when the file does not load or is not an image texture: the slot
            // keeps imageTextures in step with fileNames, and rectangles find both by one index.
            imageTextures.push_back(
                dynamic_cast<CImageTexture*>(manager->getContent(ECT_IMAGE_TEXTURE, file, true)));
        } else if (name == L"t") {
            readRectangle(reader);
        }
    }
}

// Handles one "t" element. An early return leaves the collection as it was, because both arrays
// are appended to at the very end.
void CAtlasTextureCollection::readRectangle(XmlReader* reader)
{
    CContentManager* manager = getContentId().manager;
    Entry entry;
    entry.name = reader->getAttributeValue(L"n");
    entry.fileIndex = reader->getAttributeValueAsInt(L"i", 0);
    f32 numbers[4] = {0.f, 0.f, 0.f, 0.f};
    parseFloats4W(reader->getAttributeValue(L"r").c_str(), numbers);
    // Fractions are cut off, so "10.9" counts as pixel 10.
    entry.rect = core::recti(truncateToS32(numbers[0]), truncateToS32(numbers[1]), truncateToS32(numbers[2]),
                             truncateToS32(numbers[3]));
    entry.marginBefore = parseVector2dW(reader->getAttributeValue(L"b").c_str());
    entry.marginAfter = parseVector2dW(reader->getAttributeValue(L"a").c_str());
    // The index is checked against the files read so far, so a rectangle must follow its file
    // element. With two files read, 0 and 1 pass and 2 is skipped. The negative test comes first
    // because the cast to u32 would hide the sign.
    if (entry.name.empty() || entry.fileIndex < 0 || u32(entry.fileIndex) >= fileNames.size())
        return;

    // The stored pointer is grabbed because the other branch obtains a reference of its own:
    // either way this method holds one, and each later exit drops it.
    CImageTexture* texture = imageTextures[u32(entry.fileIndex)];
    if (texture)
        texture->grab();
    else
        texture = dynamic_cast<CImageTexture*>(
            manager->getContent(ECT_IMAGE_TEXTURE, fileNames[u32(entry.fileIndex)], true));
    if (!texture)
        return;
    // Without a device texture (no video driver) the rectangle has no size
    // to be measured against: it is skipped.
    const ITexture* device = texture->getTexture();
    const core::dimension2d<u32> size = device ? device->getOriginalSize() : core::dimension2d<u32>(0, 0);
    // A zero size would be a divisor below.
    if (size.Width == 0 || size.Height == 0) {
        texture->drop();
        return;
    }
    // The correction is made on a copy: entry.rect keeps the numbers from the file, and write
    // returns those.
    core::recti rect = entry.rect;
    if (rect.LowerRightCorner.X < rect.UpperLeftCorner.X || rect.LowerRightCorner.Y < rect.UpperLeftCorner.Y)
        rect = core::recti(0, 0, s32(size.Width), s32(size.Height));
    const f32 w = f32(size.Width);
    const f32 h = f32(size.Height);
    // Pixels become fractions of the original size. On a 256 x 128 texture the rectangle
    // 64;32;128;64 gives 0.25, 0.25, 0.5, 0.5.
    const core::rectf coordinates(f32(rect.UpperLeftCorner.X) / w, f32(rect.UpperLeftCorner.Y) / h,
                                  f32(rect.LowerRightCorner.X) / w, f32(rect.LowerRightCorner.Y) / h);
    ContentId id;
    id.set(manager, entry.name);
    CAtlasTexture* atlas = new CAtlasTexture(id, texture, coordinates, entry.marginBefore, entry.marginAfter);
    manager->addToCache(atlas);
    // The reference from new passes to this array, and clear drops it. The entry is appended
    // alongside, so one index finds both.
    atlasTextures.push_back(atlas);
    entries.push_back(entry);
    texture->drop();
}

// Files are written before rectangles, as readRectangle needs them in that order. Rectangles
// skipped during reading have no entry and do not reappear.
void CAtlasTextureCollection::write(XmlWriter* writer, u32) const
{
    if (!writer)
        return;
    writer->writeElement(RootName.c_str());
    writer->writeLineBreak();
    for (u32 i = 0; i < fileNames.size(); ++i) {
        writer->writeElement(L"a", true, L"f", fileNames[i].c_str());
        writer->writeLineBreak();
    }
    for (u32 i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const f32 rect[4] = {f32(e.rect.UpperLeftCorner.X), f32(e.rect.UpperLeftCorner.Y),
                             f32(e.rect.LowerRightCorner.X), f32(e.rect.LowerRightCorner.Y)};
        const f32 before[2] = {e.marginBefore.X, e.marginBefore.Y};
        const f32 after[2] = {e.marginAfter.X, e.marginAfter.Y};
        const core::stringw index(e.fileIndex);
        writer->writeElement(L"t", true, L"n", e.name.c_str(), L"i", index.c_str(), L"r",
                             numbersText(rect, 4).c_str(), L"b", numbersText(before, 2).c_str(), L"a",
                             numbersText(after, 2).c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(RootName.c_str());
    writer->writeLineBreak();
}

} // namespace engine
