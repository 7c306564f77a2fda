#pragma once
// ImageLoaderRegistry: turns an open file into a CImage and writes an image
// to a file, through its loaders (JPEG, two-part JPEG, PNG, engine image, in
// that order) and writers (JPEG, PNG). One registry lives in the services
// hub; getImageLoaderRegistry reaches it. The image content processor is its
// user: images are loaded for the content types "imag", "itex" and "atex",
// and the developer screenshot is written through it.
//
// Loading first offers the file to every loader that takes its extension
// (lowered), then to every loader whose content test accepts the bytes; the
// first image wins. The registry itself reports nothing; the loaders log
// their own errors. Every loader refuses images with a side longer than
// getMaxImageSide pixels (16384 unless a program with a smaller memory
// budget lowers it).
//
// Ownership: loaders, writers and the registry are reference counted; the
// registry holds one reference per loader and writer. loadImage hands the
// caller one reference to the image.

#include "engine/core/EventReceiver.h"
#include "engine/core/Types.h"

#include <memory>

namespace engine {

class CImage;
struct ContentId;
class IReadFile;
class IWriteFile;
class ImageDecodeAhead;
class VirtualFileSystem;

class IImageLoader : public virtual ReferenceCounted {
public:
    // extension comes without its dot, in lower case.
    virtual bool isALoadableFileExtension(const core::stringw& extension) const = 0;
    // Looks at the content; may move the read position.
    virtual bool isALoadableFileFormat(IReadFile* file) const = 0;
    virtual CImage* loadImage(IReadFile* file, const ContentId& id) const = 0;
};

class IImageWriter : public virtual ReferenceCounted {
public:
    // Takes the whole file name.
    virtual bool isAWriteableFileExtension(const core::stringw& fileName) const = 0;
    virtual bool writeImage(IWriteFile* file, CImage* image, u32 quality) const = 0;
};

class ImageLoaderRegistry : public EventReceiver {
public:
    // The longest side, in pixels, of an image any loader accepts.
    static u32 getMaxImageSide();
    static void setMaxImageSide(u32 pixels);

    ImageLoaderRegistry();
    ~ImageLoaderRegistry() override;
    ImageLoaderRegistry(const ImageLoaderRegistry&) = delete;
    ImageLoaderRegistry& operator=(const ImageLoaderRegistry&) = delete;

    // Null for a null file or when no loader reads it. A file decoded ahead
    // (decodeAhead) gives its picture without being read again.
    CImage* loadImage(IReadFile* file, const ContentId& id) const;
    // The loaders' part of loadImage, which never looks at the pictures
    // decoded ahead.
    CImage* decodeImage(IReadFile* file, const ContentId& id) const;
    // Reads the files now and decodes them on a thread of their own, for
    // the loads that ask for them later (ImageDecodeAhead); false when a
    // file cannot be read (the others are queued).
    bool decodeAhead(VirtualFileSystem& files, const core::array<core::stringw>& names);
    // Waits for that thread and drops the pictures no load took.
    void stopDecodingAhead();
    // quality null means 100. False when no writer takes the file's name or
    // the writer fails.
    bool writeImage(CImage* image, IWriteFile* file, const s32* quality) const;

    u32 getLoaderCount() const { return loaders.size(); }
    IImageLoader* getLoader(u32 index) const { return index < loaders.size() ? loaders[index] : nullptr; }

private:
    core::array<IImageLoader*> loaders;
    core::array<IImageWriter*> writers;
    std::unique_ptr<ImageDecodeAhead> ahead;
};

// The services hub's registry, made on first use and kept by the hub.
ImageLoaderRegistry* getImageLoaderRegistry();

// The kinds of the parts of an engine image file.
enum EImagePartKind : u8 { EIPK_NONE = 0, EIPK_RAW = 1, EIPK_PNG = 2, EIPK_JPEG = 3 };

// The loaders and writers, each with one reference for the caller.
IImageLoader* createImageLoaderJPG();
IImageLoader* createImageLoaderJPGA();
IImageLoader* createImageLoaderPNG();
IImageLoader* createImageLoaderVIMG();
IImageWriter* createImageWriterJPG();
IImageWriter* createImageWriterPNG();

// The PNG and JPEG readers, also used for the parts of the engine's own
// formats: null (with the reason logged) when the file does not decode.
CImage* readPngImage(IReadFile* file, const ContentId& id);
CImage* readJpegImage(IReadFile* file, const ContentId& id);

// The lowered extension of a name ("" when it has none).
core::stringw getLoweredExtension(const core::stringw& name);

} // namespace engine
