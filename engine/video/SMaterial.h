#pragma once
// SMaterial: the material of a draw call, a value record that is copied,
// compared and assigned. Its texture layers point at texture holders
// (IMaterialTexture, such as the image texture content items) without
// holding a reference: whoever sets a texture keeps the holder alive while
// the material may be drawn. The drivers bind the driver texture that the
// holder holds, or none.
//
// Material types 0 to 25 are built in (EMaterialType); 24 and 25 are the
// engine's own 2D types (texture times vertex colour, and texture plus vertex
// colour, both alpha blended without depth writes). Numbers above 25 are free
// for renderers that a driver or the game adds.

#include "engine/core/Types.h"

#include <cstddef>
#include <cstring>

namespace engine {

class IMaterialTexture;

enum EMaterialType : u32 {
    EMT_SOLID = 0,
    EMT_SOLID_2_LAYER = 1,
    EMT_LIGHTMAP = 2,
    EMT_LIGHTMAP_ADD = 3,
    EMT_LIGHTMAP_M2 = 4,
    EMT_LIGHTMAP_M4 = 5,
    EMT_LIGHTMAP_LIGHTING = 6,
    EMT_LIGHTMAP_LIGHTING_M2 = 7,
    EMT_LIGHTMAP_LIGHTING_M4 = 8,
    EMT_DETAIL_MAP = 9,
    EMT_SPHERE_MAP = 10,
    EMT_REFLECTION_2_LAYER = 11,
    EMT_TRANSPARENT_ADD_COLOR = 12,
    EMT_TRANSPARENT_ALPHA_CHANNEL = 13,
    EMT_TRANSPARENT_ALPHA_CHANNEL_REF = 14,
    EMT_TRANSPARENT_VERTEX_ALPHA = 15,
    EMT_TRANSPARENT_REFLECTION_2_LAYER = 16,
    EMT_NORMAL_MAP_SOLID = 17,
    EMT_NORMAL_MAP_TRANSPARENT_ADD_COLOR = 18,
    EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA = 19,
    EMT_PARALLAX_MAP_SOLID = 20,
    EMT_PARALLAX_MAP_TRANSPARENT_ADD_COLOR = 21,
    EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA = 22,
    EMT_ONETEXTURE_BLEND = 23,
    EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA = 24,
    EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD = 25,
    EMT_BUILT_IN_COUNT = 26,
};

// The name of a built-in material type ("solid" ... "trans_alphach_vertexalpha_add"),
// or null for a number above 25.
const char* getBuiltInMaterialTypeName(u32 materialType);

// Texture wrap modes of a layer.
enum ETextureClamp : u8 {
    ETC_REPEAT = 0,
    ETC_CLAMP = 1,
    ETC_CLAMP_TO_EDGE = 2,
    ETC_CLAMP_TO_BORDER = 3,
    ETC_MIRROR = 4,
};

// Which material colour follows the vertex colour.
enum EColorMaterial : u8 {
    ECM_NONE = 0,
    ECM_DIFFUSE = 1,
    ECM_AMBIENT = 2,
    ECM_EMISSIVE = 3,
    ECM_SPECULAR = 4,
    ECM_DIFFUSE_AND_AMBIENT = 5,
};

// Depth comparisons; 0 turns the depth test off.
enum EComparisonFunc : u8 {
    ECFN_NEVER = 0,
    ECFN_LESSEQUAL = 1,
    ECFN_EQUAL = 2,
    ECFN_LESS = 3,
    ECFN_NOTEQUAL = 4,
    ECFN_GREATEREQUAL = 5,
    ECFN_GREATER = 6,
    ECFN_ALWAYS = 7,
};

// Bits of colorMask.
enum EColorPlane : u8 {
    ECP_NONE = 0,
    ECP_ALPHA = 1,
    ECP_RED = 2,
    ECP_GREEN = 4,
    ECP_BLUE = 8,
    ECP_RGB = 14,
    ECP_ALL = 15,
};

// Bits of antiAliasing.
enum EAntiAliasingMode : u8 {
    EAAM_OFF = 0,
    EAAM_SIMPLE = 1,
    EAAM_QUALITY = 2,
    EAAM_LINE_SMOOTH = 4,
    EAAM_POINT_SMOOTH = 8,
    EAAM_ALPHA_TO_COVERAGE = 16,
};

constexpr u32 MATERIAL_MAX_TEXTURES = 4;

// One texture layer. The texture matrix belongs to the layer: it is made when
// a matrix is first set, copied with the layer and freed with it. A layer
// without a matrix uses the identity.
struct MaterialLayer {
    IMaterialTexture* texture = nullptr;
    core::matrix4* textureMatrix = nullptr;
    u8 textureWrap = ETC_REPEAT;
    bool bilinearFilter = true;
    bool trilinearFilter = false;
    // 0 off, else the wanted degree (drivers clamp it to the hardware's).
    u8 anisotropicFilter = 0;
    s8 lodBias = 0;

    MaterialLayer() = default;
    MaterialLayer(const MaterialLayer& other);
    MaterialLayer& operator=(const MaterialLayer& other);
    ~MaterialLayer();

    // The layer's matrix, or the identity while it has none.
    const core::matrix4& getTextureMatrix() const;
    void setTextureMatrix(const core::matrix4& matrix);

    // Layers differ in texture, effective texture matrix, wrap, filters or bias.
    bool operator!=(const MaterialLayer& other) const;

    // textureWrap to lodBias, without padding.
    static constexpr std::size_t SettingBytes = 5;
    bool operator==(const MaterialLayer& other) const { return !(*this != other); }
};

struct SMaterial {
    u32 materialType = EMT_SOLID;
    video::SColor ambientColor{0xFFFFFFFF};
    video::SColor diffuseColor{0xFFFFFFFF};
    video::SColor emissiveColor{0};
    video::SColor specularColor{0xFFFFFFFF};
    f32 shininess = 0.f;
    f32 typeParam = 0.f;
    f32 typeParam2 = 0.f;
    // Point size and line width.
    f32 thickness = 1.f;
    // Layers that count in comparisons, assignment and the drivers' texture
    // set-up (at most MATERIAL_MAX_TEXTURES take part).
    u32 layerCount = MATERIAL_MAX_TEXTURES;
    u8 colorMask = ECP_ALL;
    u8 colorMaterial = ECM_DIFFUSE;
    bool wireframe = false;
    bool pointCloud = false;
    bool gouraudShading = true;
    bool lighting = true;
    bool zWriteEnable = true;
    bool backfaceCulling = true;
    bool frontfaceCulling = false;
    bool fogEnable = false;
    bool normalizeNormals = false;
    u8 zBuffer = ECFN_LESSEQUAL;
    u8 antiAliasing = EAAM_SIMPLE | EAAM_LINE_SMOOTH;
    // After the scalars, so that comparing a material of one layer reads the
    // fewest cache lines.
    MaterialLayer layers[MATERIAL_MAX_TEXTURES];

    SMaterial() = default;
    SMaterial(const SMaterial& other);
    // Copies the scalar fields and flags and the first layerCount layers; the
    // layers beyond keep what they held.
    SMaterial& operator=(const SMaterial& other);

    // Materials differ in any scalar field or flag, or in one of the first
    // layerCount layers.
    bool operator!=(const SMaterial& other) const { return !sameBytes(other) && differs(other); }
    bool operator==(const SMaterial& other) const { return !(*this != other); }

    // Layers taking part in comparisons and assignment.
    u32 usedLayers() const { return layerCount < MATERIAL_MAX_TEXTURES ? layerCount : MATERIAL_MAX_TEXTURES; }

private:
    // Most materials compared (a quad batch's, against each quad's) are
    // equal byte for byte: the scalars and flags in one block compare, and
    // each used layer's texture, matrix and settings. False answers nothing;
    // differs then compares field by field (values, not bits).
    bool sameBytes(const SMaterial& other) const
    {
        if (!bytesEqual(this, &other, ScalarBytes))
            return false;
        for (u32 i = 0; i < usedLayers(); ++i) {
            const MaterialLayer& a = layers[i];
            const MaterialLayer& b = other.layers[i];
            if (a.texture != b.texture || a.textureMatrix != b.textureMatrix ||
                !bytesEqual(&a.textureWrap, &b.textureWrap, MaterialLayer::SettingBytes))
                return false;
        }
        return true;
    }
    bool differs(const SMaterial& other) const;
    // memcmp of a few bytes, inlined: eight at a time, then the rest.
    static bool bytesEqual(const void* first, const void* second, std::size_t count)
    {
        const unsigned char* a = static_cast<const unsigned char*>(first);
        const unsigned char* b = static_cast<const unsigned char*>(second);
        u64 difference = 0;
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            u64 x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            difference |= x ^ y;
        }
        for (; i < count; ++i)
            difference |= u64(a[i] ^ b[i]);
        return difference == 0;
    }

    // The scalars and flags, materialType to antiAliasing, without padding.
    static constexpr std::size_t ScalarBytes = 2 * sizeof(u32) + 4 * sizeof(video::SColor) + 4 * sizeof(f32) + 13;
};

} // namespace engine
