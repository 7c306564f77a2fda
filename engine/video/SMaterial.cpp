/*
 * Copies and compares materials and their texture layers, and names the built-in material types.
 * Textures are copied as plain pointers, but each layer owns its matrix on the heap, so the
 * layer's copying and destructor manage it by hand. Copy and comparison both stop at usedLayers,
 * which caps layerCount at the array size. The header's operator!= tries a byte comparison first
 * and calls differs only when that finds a difference, so both have to cover the same fields.
 */
#include "engine/video/SMaterial.h"

namespace engine {

namespace {

// Indexed by material type, so the order must follow EMaterialType. A missing entry would still
// compile and leave a null name at the end.
const char* const builtInMaterialTypeNames[EMT_BUILT_IN_COUNT] = {
    "solid",
    "solid_2layer",
    "lightmap",
    "lightmap_add",
    "lightmap_m2",
    "lightmap_m4",
    "lightmap_light",
    "lightmap_light_m2",
    "lightmap_light_m4",
    "detail_map",
    "sphere_map",
    "reflection_2layer",
    "trans_add",
    "trans_alphach",
    "trans_alphach_ref",
    "trans_vertex_alpha",
    "trans_reflection_2layer",
    "normalmap_solid",
    "normalmap_trans_add",
    "normalmap_trans_vertexalpha",
    "parallaxmap_solid",
    "parallaxmap_trans_add",
    "parallaxmap_trans_vertexalpha",
    "onetexture_blend",
    "trans_alphach_vertexalpha",
    "trans_alphach_vertexalpha_add",
};

} // namespace

const char* getBuiltInMaterialTypeName(u32 materialType)
{
    return materialType < EMT_BUILT_IN_COUNT ? builtInMaterialTypeNames[materialType] : nullptr;
}

// The default member initialisers have already set textureMatrix to null here; the assignment
// tests that pointer before it allocates or reuses a matrix.
MaterialLayer::MaterialLayer(const MaterialLayer& other)
{
    *this = other;
}

MaterialLayer& MaterialLayer::operator=(const MaterialLayer& other)
{
    if (this == &other)
        return *this;
    texture = other.texture;
    if (other.textureMatrix) {
        if (textureMatrix)
            *textureMatrix = *other.textureMatrix;
        else
            textureMatrix = new core::matrix4(*other.textureMatrix);
    } else {
        // Resetting the pointer after the delete keeps the destructor from freeing the matrix
        // twice and makes getTextureMatrix fall back to the identity.
        delete textureMatrix;
        textureMatrix = nullptr;
    }
    textureWrap = other.textureWrap;
    bilinearFilter = other.bilinearFilter;
    trilinearFilter = other.trilinearFilter;
    anisotropicFilter = other.anisotropicFilter;
    lodBias = other.lodBias;
    return *this;
}

MaterialLayer::~MaterialLayer()
{
    delete textureMatrix;
}

// The reference to an own matrix lasts until the layer is destroyed or assigned from a layer
// without one.
const core::matrix4& MaterialLayer::getTextureMatrix() const
{
    return textureMatrix ? *textureMatrix : core::IdentityMatrix;
}

// Setting the identity still allocates a matrix, yet the layer goes on comparing equal to one that
// has none.
void MaterialLayer::setTextureMatrix(const core::matrix4& matrix)
{
    if (textureMatrix)
        *textureMatrix = matrix;
    else
        textureMatrix = new core::matrix4(matrix);
}

bool MaterialLayer::operator!=(const MaterialLayer& other) const
{
    // Bitwise ors, not ||: the usual answer is "equal", which takes every
    // field, and one combined test costs less than a branch per field.
    if ((texture != other.texture) | (textureWrap != other.textureWrap) | (bilinearFilter != other.bilinearFilter) |
        (trilinearFilter != other.trilinearFilter) | (anisotropicFilter != other.anisotropicFilter) |
        (lodBias != other.lodBias))
        return true;
    // Copies carry their own matrices, so the values count, not the pointers.
    if (textureMatrix == other.textureMatrix)
        return false;
    // A layer without a matrix takes part as the identity, so null against a stored identity gives
    // no difference.
    return getTextureMatrix() != other.getTextureMatrix();
}

// Layers beyond the copied count hold their defaults: with layerCount 1, layers 1 to 3 of the new
// material start without texture or matrix.
SMaterial::SMaterial(const SMaterial& other)
{
    *this = other;
}

SMaterial& SMaterial::operator=(const SMaterial& other)
{
    if (this == &other)
        return *this;
    materialType = other.materialType;
    ambientColor = other.ambientColor;
    diffuseColor = other.diffuseColor;
    emissiveColor = other.emissiveColor;
    specularColor = other.specularColor;
    shininess = other.shininess;
    typeParam = other.typeParam;
    typeParam2 = other.typeParam2;
    thickness = other.thickness;
    // The count has to be copied before the loop, since usedLayers reads it from this object.
    // Raising layerCount later exposes whatever the layers beyond it held before the assignment.
    layerCount = other.layerCount;
    for (u32 i = 0; i < usedLayers(); ++i)
        layers[i] = other.layers[i];
    colorMask = other.colorMask;
    colorMaterial = other.colorMaterial;
    wireframe = other.wireframe;
    pointCloud = other.pointCloud;
    gouraudShading = other.gouraudShading;
    lighting = other.lighting;
    zWriteEnable = other.zWriteEnable;
    backfaceCulling = other.backfaceCulling;
    frontfaceCulling = other.frontfaceCulling;
    fogEnable = other.fogEnable;
    normalizeNormals = other.normalizeNormals;
    zBuffer = other.zBuffer;
    antiAliasing = other.antiAliasing;
    return *this;
}

// Floats compare by value here: a shininess of 0 and one of -0 fail the byte comparison but are no
// difference.
bool SMaterial::differs(const SMaterial& other) const
{
    // sameBytes compares this many bytes from the start of the object, ending with the 13 one-byte
    // fields. A scalar added after antiAliasing would pass this check but be ignored by the byte
    // comparison, so new ones belong before it, with ScalarBytes, operator= and the test below
    // extended.
    static_assert(offsetof(SMaterial, antiAliasing) + 1 == ScalarBytes,
                  "the scalars and flags of a material lie in one block without padding");
    static_assert(offsetof(MaterialLayer, lodBias) + 1 - offsetof(MaterialLayer, textureWrap) ==
                      MaterialLayer::SettingBytes,
                  "a layer's settings lie in one block without padding");
    // As for the layers: one combined test of all the scalars and flags.
    if ((materialType != other.materialType) | (ambientColor != other.ambientColor) |
        (diffuseColor != other.diffuseColor) | (emissiveColor != other.emissiveColor) |
        (specularColor != other.specularColor) | (shininess != other.shininess) | (typeParam != other.typeParam) |
        (typeParam2 != other.typeParam2) | (thickness != other.thickness) | (layerCount != other.layerCount) |
        (colorMask != other.colorMask) | (colorMaterial != other.colorMaterial) | (wireframe != other.wireframe) |
        (pointCloud != other.pointCloud) | (gouraudShading != other.gouraudShading) | (lighting != other.lighting) |
        (zWriteEnable != other.zWriteEnable) | (backfaceCulling != other.backfaceCulling) |
        (frontfaceCulling != other.frontfaceCulling) | (fogEnable != other.fogEnable) |
        (normalizeNormals != other.normalizeNormals) | (zBuffer != other.zBuffer) |
        (antiAliasing != other.antiAliasing))
        return true;
    // The layer counts are known to be equal by now, so this object's count holds for both.
    for (u32 i = 0; i < usedLayers(); ++i)
        if (layers[i] != other.layers[i])
            return true;
    return false;
}

} // namespace engine
