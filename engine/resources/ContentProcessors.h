#pragma once
// The engine's content processors for images, textures, atlases and fonts
// (the scene, particle and sound processors live with their content):
//   CImageTextureProcessor            "itex"  device textures made from images;
//                                             follows the video driver and
//                                             rebuilds its textures on a change
//   CAtlasTextureProcessor            "atex"  a whole image as one atlas texture
//   CAtlasTextureCollectionProcessor  "atxc"  atlas collection files
//   CImageProcessor                   "imag"  images through the image loader
//                                             registry; writes PNG and JPEG
//   CFontProcessor                    "font"  bitmap font files
// Processors that follow the video driver grab the driver they are given
// and the one each driver-created event carries, and let it go on the
// driver-releasing event. Each load hands the content manager one reference.

#include "engine/core/IReadFile.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/IContentProcessor.h"

namespace engine {

class IVideoDriver;
class VirtualFileSystem;
class XmlReader;

// The video driver a processor follows through the device events.
class CVideoDriverProcessor : public IContentProcessor {
public:
    explicit CVideoDriverProcessor(IVideoDriver* driver);
    ~CVideoDriverProcessor() override;

    bool onVideoDriverReleased(CEventDeviceVideoDriverReleasing* event) override;
    bool onVideoDriverCreated(CEventDeviceVideoDriverCreated* event) override;
    IVideoDriver* getVideoDriver() const { return videoDriver; }

protected:
    IVideoDriver* videoDriver;
};

class CImageTextureProcessor : public CVideoDriverProcessor {
public:
    explicit CImageTextureProcessor(IVideoDriver* driver) : CVideoDriverProcessor(driver) {}
    s32 getPriority() const override { return 1; }
    u32 getContentType() const override { return ECT_IMAGE_TEXTURE; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
    // 10: every cached image texture loses its device texture; 11: each gets
    // a new one made from its image file, unless the new driver is the null
    // driver.
    void onContentEvent(CEvent* event, ContentMap& items) override;
};

class CAtlasTextureProcessor : public CVideoDriverProcessor {
public:
    explicit CAtlasTextureProcessor(IVideoDriver* driver) : CVideoDriverProcessor(driver) {}
    u32 getContentType() const override { return ECT_ATLAS_TEXTURE; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
};

class CAtlasTextureCollectionProcessor : public IContentProcessor {
public:
    explicit CAtlasTextureCollectionProcessor(VirtualFileSystem* fileSystem);
    ~CAtlasTextureCollectionProcessor() override;
    u32 getContentType() const override { return ECT_ATLAS_TEXTURE_COLLECTION; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
    bool save(CContentManager* manager, IContent* item, IWriteFile* file, void* option) override;

private:
    VirtualFileSystem* fileSystem;
};

class CImageProcessor : public IContentProcessor {
public:
    u32 getContentType() const override { return ECT_IMAGE; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
    // option: a const s32* JPEG quality, null for the default.
    bool save(CContentManager* manager, IContent* item, IWriteFile* file, void* option) override;
};

class CFontProcessor : public CVideoDriverProcessor {
public:
    CFontProcessor(VirtualFileSystem* fileSystem, IVideoDriver* driver);
    ~CFontProcessor() override;
    u32 getContentType() const override { return ECT_FONT; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;

private:
    VirtualFileSystem* fileSystem;
};

// An XML reader over the file through the file system (directly when there
// is none); null for no file.
XmlReader* createContentXmlReader(VirtualFileSystem* fileSystem, IReadFile* file);

// Runs read with the file's name on the manager's directory stack, so that
// the names inside the file are taken relative to its folder.
template <class Read>
void readInFileFolder(CContentManager* manager, IReadFile* file, Read read)
{
    if (manager)
        manager->pushDirectory(file->getFileName());
    read();
    if (manager)
        manager->popDirectory();
}

} // namespace engine
