#include "engine/video/SMaterial.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace engine;

namespace {

// Gives a distinct, suitably aligned address for n from 0 to 3. No texture object lives there, so
// nothing may call through the pointer. The storage is static, so the same n gives the same
// address in each test.
IMaterialTexture* fakeTexture(int n)
{
    static std::max_align_t storage[4];
    return reinterpret_cast<IMaterialTexture*>(&storage[n]);
}

core::matrix4 translation(f32 x)
{
    core::matrix4 m;
    m.setTranslation(core::vector3df(x, 0.f, 0.f));
    return m;
}

} // namespace

TEST(SMaterial, CopyComparesEqualAndEveryFieldCountsInTheComparison)
{
    SMaterial base;
    // Layer 1 gets a texture and a matrix so that the copy and the later cases have something to
    // own and to change; layer 0 stays without a matrix for the identity case below.
    base.layers[1].texture = fakeTexture(0);
    base.layers[1].setTextureMatrix(translation(2.f));
    const SMaterial copy(base);
    EXPECT_TRUE(copy == base) << "a copied material equals its source, texture matrix included";
    // Compares the pointers, not the matrices. With a shared matrix, a change through one material
    // would reach the other.
    EXPECT_NE(copy.layers[1].textureMatrix, base.layers[1].textureMatrix) << "the copy owns its own matrix";

    struct Case {
        const char* field;
        // Lambdas without captures convert to this plain function pointer, which lets each case be
        // one row of a table.
        void (*change)(SMaterial&);
    };
    // Each new value has to differ from the one in base, or its row fails. The row for layer 3
    // also needs a default layerCount above 3, since uncounted layers are not compared. A field
    // added to SMaterial needs a row of its own here.
    const Case cases[] = {
        {"materialType", [](SMaterial& m) { m.materialType = 24; }},
        {"ambientColor", [](SMaterial& m) { m.ambientColor = 1; }},
        {"diffuseColor", [](SMaterial& m) { m.diffuseColor = 1; }},
        {"emissiveColor", [](SMaterial& m) { m.emissiveColor = 1; }},
        {"specularColor", [](SMaterial& m) { m.specularColor = 1; }},
        {"shininess", [](SMaterial& m) { m.shininess = 1.f; }},
        {"typeParam", [](SMaterial& m) { m.typeParam = 1.f; }},
        {"typeParam2", [](SMaterial& m) { m.typeParam2 = 1.f; }},
        {"thickness", [](SMaterial& m) { m.thickness = 2.f; }},
        {"layerCount", [](SMaterial& m) { m.layerCount = 3; }},
        {"colorMask", [](SMaterial& m) { m.colorMask = ECP_RGB; }},
        {"colorMaterial", [](SMaterial& m) { m.colorMaterial = ECM_NONE; }},
        {"wireframe", [](SMaterial& m) { m.wireframe = true; }},
        {"pointCloud", [](SMaterial& m) { m.pointCloud = true; }},
        {"gouraudShading", [](SMaterial& m) { m.gouraudShading = false; }},
        {"lighting", [](SMaterial& m) { m.lighting = false; }},
        {"zWriteEnable", [](SMaterial& m) { m.zWriteEnable = false; }},
        {"backfaceCulling", [](SMaterial& m) { m.backfaceCulling = false; }},
        {"frontfaceCulling", [](SMaterial& m) { m.frontfaceCulling = true; }},
        {"fogEnable", [](SMaterial& m) { m.fogEnable = true; }},
        {"normalizeNormals", [](SMaterial& m) { m.normalizeNormals = true; }},
        {"zBuffer", [](SMaterial& m) { m.zBuffer = ECFN_ALWAYS; }},
        {"antiAliasing", [](SMaterial& m) { m.antiAliasing = EAAM_OFF; }},
        {"layer texture", [](SMaterial& m) { m.layers[3].texture = fakeTexture(1); }},
        {"layer matrix value", [](SMaterial& m) { m.layers[1].setTextureMatrix(translation(3.f)); }},
        {"layer wrap", [](SMaterial& m) { m.layers[0].textureWrap = ETC_MIRROR; }},
        {"layer bilinear", [](SMaterial& m) { m.layers[0].bilinearFilter = false; }},
        {"layer trilinear", [](SMaterial& m) { m.layers[0].trilinearFilter = true; }},
        {"layer anisotropy", [](SMaterial& m) { m.layers[0].anisotropicFilter = 8; }},
        {"layer lod bias", [](SMaterial& m) { m.layers[0].lodBias = -1; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the changes from adding up, so one field alone can make
        // the difference.
        SMaterial changed(base);
        c.change(changed);
        EXPECT_TRUE(changed != base) << "a change of " << c.field << " makes the materials differ";
        // Both operators are asked, so that neither can drift from the other.
        EXPECT_FALSE(changed == base) << c.field;
    }

    // Changes of bits that keep every value.
    const Case sameValues[] = {
        {"shininess -0", [](SMaterial& m) { m.shininess = -0.f; }},
        {"a matrix of the same value", [](SMaterial& m) { m.layers[1].setTextureMatrix(translation(2.f)); }},
        {"layer 0 given the identity matrix", [](SMaterial& m) { m.layers[0].setTextureMatrix(core::matrix4()); }},
    };
    // A bytewise comparison would fail these rows: -0 and 0 differ in their sign bit, an equal
    // matrix sits at another address, and an identity matrix stands against a null pointer.
    for (const Case& c : sameValues) {
        SMaterial changed(base);
        c.change(changed);
        EXPECT_TRUE(changed == base) << "materials compare by value: " << c.field << " keeps them equal";
    }
}

TEST(SMaterial, LayersBeyondTheLayerCountAreNeitherComparedNorAssigned)
{
    SMaterial a;
    a.layerCount = 2;
    SMaterial b(a);
    b.layers[3].texture = fakeTexture(0);
    EXPECT_TRUE(a == b) << "layer 3 does not count while layerCount is 2";

    SMaterial source;
    source.layerCount = 1;
    source.layers[0].texture = fakeTexture(1);
    source.layers[1].texture = fakeTexture(2);
    SMaterial target;
    // The target's own texture in layer 1 differs from the source's, so the check below can tell a
    // kept layer from a copied one.
    target.layers[1].texture = fakeTexture(3);
    target = source;
    EXPECT_EQ(target.layers[0].texture, fakeTexture(1)) << "the counted layer is assigned";
    EXPECT_EQ(target.layers[1].texture, fakeTexture(3)) << "an uncounted layer keeps its own value";
    EXPECT_EQ(target.layerCount, 1u);

    SMaterial wide;
    // The layer array has four entries, so copying and comparing must cap the count at 4; going by
    // 99 would run far past its end.
    wide.layerCount = 99;
    SMaterial wideCopy(wide);
    EXPECT_TRUE(wideCopy == wide) << "a layer count above 4 uses the four layers there are";
}

TEST(MaterialLayer, OwnsItsTextureMatrix)
{
    MaterialLayer withMatrix;
    withMatrix.setTextureMatrix(translation(5.f));
    MaterialLayer copy(withMatrix);
    ASSERT_NE(copy.textureMatrix, nullptr);
    EXPECT_NE(copy.textureMatrix, withMatrix.textureMatrix) << "a copied layer gets its own matrix";
    EXPECT_EQ(copy.getTextureMatrix(), translation(5.f));

    // The layer held a matrix until now, so this covers going from a matrix to none, the opposite
    // of the copy above.
    copy = MaterialLayer();
    EXPECT_EQ(copy.textureMatrix, nullptr) << "assigning a layer without matrix frees the matrix";
    EXPECT_TRUE(copy.getTextureMatrix().isIdentity()) << "a layer without matrix uses the identity";

    MaterialLayer identity;
    identity.setTextureMatrix(core::matrix4());
    EXPECT_TRUE(identity == MaterialLayer()) << "an identity matrix equals having none";
    copy = withMatrix;
    // An assignment that freed its own matrix before reading the source's would lose the
    // translation of 5 here.
    copy = copy;
    EXPECT_EQ(copy.getTextureMatrix(), translation(5.f)) << "self-assignment keeps the matrix";
}

TEST(SMaterial, NamesTheBuiltInTypes)
{
    struct Case {
        u32 type;
        const char* name;
    };
    const Case cases[] = {
        {EMT_SOLID, "solid"},
        {EMT_LIGHTMAP_LIGHTING_M4, "lightmap_light_m4"},
        {EMT_TRANSPARENT_VERTEX_ALPHA, "trans_vertex_alpha"},
        {EMT_ONETEXTURE_BLEND, "onetexture_blend"},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA, "trans_alphach_vertexalpha"},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD, "trans_alphach_vertexalpha_add"},
    };
    for (const Case& c : cases) {
        // Ends the test at the first type without a name and prints its number.
        ASSERT_NE(getBuiltInMaterialTypeName(c.type), nullptr) << c.type;
        EXPECT_STREQ(getBuiltInMaterialTypeName(c.type), c.name) << "type " << c.type;
    }
    // 26 is the first number past the built-in types, so a bound that is off by one shows here.
    EXPECT_EQ(getBuiltInMaterialTypeName(26), nullptr) << "types above 25 have no built-in name";
}
