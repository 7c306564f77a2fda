#pragma once
// CAtlasTextureCollection: an atlas file ("atxc") that lists texture files and
// named rectangles on them. Reading one makes an atlas texture per rectangle
// and publishes it in the content cache under its name, so that later
// requests for that name are answered with the rectangle.
//
// Collection file: root "AtlasTextureCollection" holding, in any order,
//   <a f="file"/>  a texture file, relative to the collection file's folder;
//   <t n="name" i="index" r="x1;y1;x2;y2" b="x;y" a="x;y"/>  a rectangle in
//       pixels on file number i (from 0, in the order of the "a" elements),
//       named n (taken as given), with the margins trimmed off before (b) and
//       after (a) it.
// A rectangle with an empty name, an index outside the files, or on a file
// whose texture cannot be loaded is skipped; an inverted rectangle covers
// the whole texture. write produces the same form from what was read.
//
// Content type "atxc", never cached: whoever asks for a collection owns it.
// The collection holds its image textures and atlas textures (one reference
// each); the cache holds one more reference to each published atlas texture.

#include "engine/resources/IContent.h"

namespace engine {

class CAtlasTexture;
class CImageTexture;
class VirtualFileSystem;
class XmlReader;
class XmlWriter;

class CAtlasTextureCollection : public IContent {
public:
    // One rectangle as the file gives it.
    struct Entry {
        core::stringw name;
        s32 fileIndex = 0;
        core::recti rect;
        core::vector2df marginBefore;
        core::vector2df marginAfter;
    };

    explicit CAtlasTextureCollection(const ContentId& id);
    ~CAtlasTextureCollection() override;
    CAtlasTextureCollection(const CAtlasTextureCollection&) = delete;
    CAtlasTextureCollection& operator=(const CAtlasTextureCollection&) = delete;

    u32 getContentType() const override { return ECT_ATLAS_TEXTURE_COLLECTION; }

    // Reads up to the end of the "AtlasTextureCollection" element, with the
    // collection file on the content manager's directory stack. Without a
    // content manager nothing is read.
    void read(XmlReader* reader, u32 flags = 0);
    void write(XmlWriter* writer, u32 flags = 0) const;

    const core::array<core::stringw>& getFileNames() const { return fileNames; }
    // The texture files a collection file lists, each joined to the
    // collection's folder as a load resolves it; none when it cannot be read.
    static core::array<core::stringw> listTextureFiles(VirtualFileSystem& files, const core::stringw& collectionFile);
    // Lent; an entry is null when its file could not be loaded.
    CImageTexture* getImageTexture(u32 index) const
    {
        return index < imageTextures.size() ? imageTextures[index] : nullptr;
    }
    u32 getAtlasTextureCount() const { return atlasTextures.size(); }
    CAtlasTexture* getAtlasTexture(u32 index) const
    {
        return index < atlasTextures.size() ? atlasTextures[index] : nullptr;
    }
    const core::array<Entry>& getEntries() const { return entries; }

private:
    void clear();
    void readRectangle(XmlReader* reader);

    core::array<Entry> entries;
    core::array<core::stringw> fileNames;
    core::array<CImageTexture*> imageTextures;
    core::array<CAtlasTexture*> atlasTextures;
};

} // namespace engine
