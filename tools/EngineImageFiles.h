#pragma once
// Makes the engine's own image files from an image in memory:
//   engine image files (".vimg"): a colour part and an optional alpha part,
//       each raw, PNG or JPEG, then the 16-byte trailer (colour part size,
//       alpha kind, colour kind, flag, colour format, version 256, "GMIV");
//   two-part JPEG files (".jpga"): "AGPJ", version 256, the offset of the
//       alpha part, the colour JPEG, then a JPEG whose red channel is the
//       alpha.
// The alpha of an image without one is 255. Used by the image tool and by
// the tests that read such files back. Part kinds are EImagePartKind.

#include "engine/resources/ImageLoaderRegistry.h"

#include <string>
#include <vector>

namespace engine {

class CImage;

namespace tools {

// False with a reason when the image cannot be written so: a raw alpha part
// is written only with the format A8R8G8B8, whose first byte per pixel
// carries it.
bool makeEngineImage(const CImage& image, u8 colourKind, u8 alphaKind, s32 format, bool flag, u32 jpegQuality,
                     std::vector<u8>& out, std::string& reason);
bool makeTwoPartJpeg(const CImage& image, u32 jpegQuality, std::vector<u8>& out, std::string& reason);

} // namespace tools
} // namespace engine
