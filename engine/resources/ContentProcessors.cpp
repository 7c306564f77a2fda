// Content processors for images, textures, atlases and fonts
//   following the video driver
//   image textures
//   atlas textures of whole images
//   atlas collections
//   images
//   fonts

#include "engine/resources/ContentProcessors.h"

#include "engine/core/IReadFile.h"
#include "engine/core/Logger.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/HeldServices.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

// Callers own the reader they get and must drop it. The file system's answer is passed on
// unchecked, so the load methods test the result for null even when they were given a file.
XmlReader* createContentXmlReader(VirtualFileSystem* fileSystem, IReadFile* file)
{
    if (!file)
        return nullptr;
    return fileSystem ? fileSystem->createXMLReader(file) : new XmlReader(file);
}

// ---------------------------------------------------------------------------
// following the video driver

CVideoDriverProcessor::CVideoDriverProcessor(IVideoDriver* driver) : videoDriver(driver)
{
    // CContentProcessorsManager::routeToChildren forwards an event only to processors that accept
    // its category, so without this bit the driver handlers below would not be reached that way.
    eventMask |= EEC_DEVICE;
    grabIfAny(videoDriver);
}

CVideoDriverProcessor::~CVideoDriverProcessor() { dropField(videoDriver); }

// From here until the created event there is no driver to make textures with; makeTexture answers
// null in that gap instead of calling a driver that is going away.
bool CVideoDriverProcessor::onVideoDriverReleased(CEventDeviceVideoDriverReleasing*)
{
    dropField(videoDriver);
    return false;
}

// The event must not be null, as it is read without a check.
bool CVideoDriverProcessor::onVideoDriverCreated(CEventDeviceVideoDriverCreated* event)
{
    replaceField(videoDriver, event->getDriver());
    return false;
}

// ---------------------------------------------------------------------------
// image textures

namespace {

// A device texture made by driver from the image, or null.
ITexture* makeTexture(IVideoDriver* driver, IContent* imageItem)
{
    // The cast also turns a null item into null, so callers may pass a failed lookup straight in.
    // The caller owns the reference to the texture that comes back.
    CImage* image = dynamic_cast<CImage*>(imageItem);
    return driver && image ? driver->createDeviceDependentTexture(image) : nullptr;
}

} // namespace

IContent* CImageTextureProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    if (!manager || !file)
        return nullptr;
    // The pixels come from the image processor by way of the manager, so this load needs no
    // knowledge of file formats.
    IContent* image = manager->getContentFromFile(ECT_IMAGE, file);
    if (!image)
        return nullptr;
    ITexture* texture = makeTexture(videoDriver, image);
    // The image is needed only while the texture is made. Dropping it before the texture is tested
    // covers the failure return as well.
    image->drop();
    if (!texture)
        return nullptr;
    // The file name stored here is what onContentEvent later uses to find the image again when the
    // driver changes.
    CImageTexture* item = new CImageTexture(id, texture, file->getFileName(), texture->getImage() != nullptr);
    // This gives up the reference from making the texture; the item keeps the texture from here
    // on.
    texture->drop();
    return item;
}

// The new driver is read from the field and not from the event, so onVideoDriverCreated must
// already have run for the same event. The items themselves stay in the map and only their
// textures change, so whoever holds an item needs no update.
void CImageTextureProcessor::onContentEvent(CEvent* event, ContentMap& items)
{
    if (!event)
        return;
    const u32 type = event->getTypeId();
    if (type == EET_DEVICE_VIDEO_DRIVER_RELEASING) {
        for (ContentMap::Iterator it = items.getIterator(); !it.atEnd(); ++it) {
            // Entries that are null or of another class fail the cast and are passed over.
            if (CImageTexture* item = dynamic_cast<CImageTexture*>(it.getValue()))
                item->setTexture(nullptr);
        }
        return;
    }
    if (type != EET_DEVICE_VIDEO_DRIVER_CREATED || !videoDriver || videoDriver->getDriverType() == EDT_NULL)
        return;
    for (ContentMap::Iterator it = items.getIterator(); !it.atEnd(); ++it) {
        CImageTexture* item = dynamic_cast<CImageTexture*>(it.getValue());
        // An item without a manager has nobody to load its image again, so it is skipped and gets
        // no new texture.
        CContentManager* manager = item ? item->getContentId().manager : nullptr;
        if (!manager)
            continue;
        IContent* image = manager->getContent(ECT_IMAGE, item->getFileName(), false);
        ITexture* texture = makeTexture(videoDriver, image);
        if (image)
            image->drop();
        // When the image or the texture could not be had, this sets null: the item stays cached
        // without a texture, and the next created event tries again.
        item->setTexture(texture);
        if (texture)
            texture->drop();
    }
}

// ---------------------------------------------------------------------------
// atlas textures of whole images

IContent* CAtlasTextureProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    if (!manager || !file)
        return nullptr;
    // Asking for the image texture of the same file leaves all driver work to
    // CImageTextureProcessor; this class does not touch its own driver here.
    IContent* item = manager->getContentFromFile(ECT_IMAGE_TEXTURE, file);
    CImageTexture* imageTexture = dynamic_cast<CImageTexture*>(item);
    const ITexture* texture = imageTexture ? imageTexture->getTexture() : nullptr;
    if (!texture) {
        // The item can be present and still be of another class or without a texture, so the drop
        // goes through item and not through the cast pointer, which may be null.
        if (item)
            item->drop();
        return nullptr;
    }
    // The rectangle covers the part of the texture that the image fills, as fractions. A 96x50
    // image in a 128x64 texture gives 0.75 and 0.78125. A side of zero gives 0 and avoids the
    // division.
    const core::dimension2d<u32>& image = texture->getOriginalSize();
    const core::dimension2d<u32>& real = texture->getSize();
    const core::rectf rect(0.f, 0.f, real.Width ? f32(image.Width) / f32(real.Width) : 0.f,
                           real.Height ? f32(image.Height) / f32(real.Height) : 0.f);
    CAtlasTexture* atlas = new CAtlasTexture(id, imageTexture, rect);
    // This comes after the atlas texture is built, because until then the reference held here
    // keeps imageTexture alive.
    item->drop();
    return atlas;
}

// ---------------------------------------------------------------------------
// atlas collections

CAtlasTextureCollectionProcessor::CAtlasTextureCollectionProcessor(VirtualFileSystem* files) : fileSystem(files)
{
    grabIfAny(fileSystem);
}

CAtlasTextureCollectionProcessor::~CAtlasTextureCollectionProcessor() { dropField(fileSystem); }

IContent* CAtlasTextureCollectionProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    // A reader exists only when file is not null, so the later use of the file's name needs no
    // check of its own. The manager may be null.
    XmlReader* reader = createContentXmlReader(fileSystem, file);
    if (!reader)
        return nullptr;
    CAtlasTextureCollection* collection = new CAtlasTextureCollection(id);
    readInFileFolder(manager, file, [&] { collection->read(reader); });
    // The reader must live until read has returned, as the lambda uses it directly.
    reader->drop();
    return collection;
}

// Fails for a null item, an item of another class, a null file or when no writer can be had.
bool CAtlasTextureCollectionProcessor::save(CContentManager*, IContent* item, IWriteFile* file, void*)
{
    CAtlasTextureCollection* collection = dynamic_cast<CAtlasTextureCollection*>(item);
    if (!collection || !file)
        return false;
    XmlWriter* writer = fileSystem ? fileSystem->createXMLWriter(file) : new XmlWriter(file);
    if (!writer)
        return false;
    writer->writeXMLHeader();
    collection->write(writer);
    writer->drop();
    return true;
}

// ---------------------------------------------------------------------------
// images

IContent* CImageProcessor::load(CContentManager*, IReadFile* file, const ContentId& id)
{
    CImage* image = getImageLoaderRegistry()->loadImage(file, id);
    // The message needs the file's name, so a null file fails without one.
    if (!image && file)
        logWarning(core::stringw(L"Can't load image: ") + file->getFileName());
    return image;
}

bool CImageProcessor::save(CContentManager*, IContent* item, IWriteFile* file, void* option)
{
    // An item that is not an image reaches writeImage as null. Nothing checks what option points
    // to, so it must be an s32 or null.
    return getImageLoaderRegistry()->writeImage(dynamic_cast<CImage*>(item), file, static_cast<const s32*>(option));
}

// ---------------------------------------------------------------------------
// fonts

CFontProcessor::CFontProcessor(VirtualFileSystem* files, IVideoDriver* driver)
    : CVideoDriverProcessor(driver), fileSystem(files)
{
    grabIfAny(fileSystem);
}

CFontProcessor::~CFontProcessor() { dropField(fileSystem); }

IContent* CFontProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    XmlReader* reader = createContentXmlReader(fileSystem, file);
    if (!reader)
        return nullptr;
    TextureFont* font = nullptr;
    // Looks for the first Font element whose Type is Bitmap. Other elements are passed over, but a
    // closing Font tag ends the search: a font of another type with a closing tag, followed by a
    // Bitmap one, gives null.
    while (!font && reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == L"Font")
            break;
        if (type != XmlNodeType::Element || reader->getNodeName() != L"Font")
            continue;
        if (reader->getAttributeValue(L"Type") != L"Bitmap")
            continue;
        font = new TextureFont(id);
        // The reader stands on the Font element when loadXml takes it over, and the loop ends
        // afterwards because font is set.
        readInFileFolder(manager, file, [&] { font->loadXml(reader, 0); });
    }
    reader->drop();
    return font;
}

} // namespace engine
