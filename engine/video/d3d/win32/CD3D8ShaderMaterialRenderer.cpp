/*
 * Turns 1.x assembly text into Direct3D 8 shader handles and puts them in force while a material
 * that uses them is drawn. The constructor assembles the vertex stage, then the pixel stage, and
 * enters the renderer in the driver's table only when both report success. OnSetMaterial hands the
 * vertex handles to the driver and sets the pixel shader on the device; OnUnsetMaterial takes both
 * back. A handle of 0 stands for no shader, which is what the destructor and both material methods
 * test.
 */
#include "engine/video/d3d/win32/CD3D8ShaderMaterialRenderer.h"

#include "engine/video/d3d/win32/D3DXShaderLibrary.h"

#include <cstring>

namespace engine {

namespace {

// The engine's vertex layouts as Direct3D 8 shader declarations.
const DWORD Declaration2D[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                               D3DVSD_REG(3, D3DVSDT_FLOAT2), D3DVSD_END()};
// Tokens follow the order of the fields in memory, not register order, because each D3DVSD_REG
// reads from where the one before it ended. Position takes bytes 0 to 11, colour 12 to 15 and
// texture coordinates 16 to 23, so the normal starts at 24 although it goes to register 1.
const DWORD DeclarationStandard[] = {D3DVSD_STREAM(0),
                                     D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                                     D3DVSD_REG(3, D3DVSDT_FLOAT2),
                                     D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                     D3DVSD_END()};
const DWORD DeclarationTwoCoords[] = {D3DVSD_STREAM(0),
                                      D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                      D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                                      D3DVSD_REG(3, D3DVSDT_FLOAT2),
                                      D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                      D3DVSD_REG(4, D3DVSDT_FLOAT2),
                                      D3DVSD_END()};
const DWORD DeclarationTangents[] = {D3DVSD_STREAM(0),
                                     D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                                     D3DVSD_REG(3, D3DVSDT_FLOAT2),
                                     D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(4, D3DVSDT_FLOAT3),
                                     D3DVSD_REG(5, D3DVSDT_FLOAT3),
                                     D3DVSD_END()};
// Indexed by vertex type in step with vertexShaders, so the order here must match the type numbers
// 0 to 3.
const DWORD* const Declarations[4] = {Declaration2D, DeclarationStandard, DeclarationTwoCoords, DeclarationTangents};

} // namespace

CD3D8ShaderMaterialRenderer::CD3D8ShaderMaterialRenderer(CD3D8Driver* owner, const char* vertexProgram,
                                                         const char* pixelProgram,
                                                         IShaderConstantSetCallBack* callback,
                                                         IMaterialRenderer* base, s32 userData)
    : CShaderMaterialRendererBase(callback, base, userData), device(owner->getDevice()), driver(owner)
{
    // A failed vertex stage skips the pixel stage. Handles made before a failure stay in the
    // members until the destructor deletes them.
    if (assemble(true, vertexProgram) && assemble(false, pixelProgram))
        registerWith(driver);
}

CD3D8ShaderMaterialRenderer::~CD3D8ShaderMaterialRenderer()
{
    for (DWORD handle : vertexShaders) {
        if (handle)
            device->DeleteVertexShader(handle);
    }
    if (pixelShader)
        device->DeletePixelShader(pixelShader);
}

bool CD3D8ShaderMaterialRenderer::assemble(bool vertexStage, const char* program)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    if (!d3dx::assembleStage(vertexStage, program, u32(std::strlen(program)), &code))
        return false;
    const DWORD* tokens = static_cast<const DWORD*>(d3dx::bufferData(code));
    bool made = tokens != nullptr;
    if (vertexStage) {
        // The loop stops at the first failure. Type 0 is created first, so vertexShaders[0] is
        // nonzero whenever one of the others is, and testing it alone is enough elsewhere.
        for (u32 type = 0; made && type < 4; ++type) {
            made = SUCCEEDED(device->CreateVertexShader(Declarations[type], tokens, &vertexShaders[type], 0));
            if (!made)
                vertexShaders[type] = 0;
        }
    } else if (made) {
        made = SUCCEEDED(device->CreatePixelShader(tokens, &pixelShader));
        if (!made)
            pixelShader = 0;
    }
    d3dx::releaseBuffer(code);
    if (!made)
        logInfo(vertexStage ? "Could not create vertex shader." : "Could not create pixel shader.");
    return made;
}

void CD3D8ShaderMaterialRenderer::OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                bool resetAllRenderStates, IMaterialRendererServices* services)
{
    // Shaders and base states are set only on a change of type or a full reset; the callback and
    // the basic states below run on every call.
    if (material.materialType != lastMaterial.materialType || resetAllRenderStates) {
        if (vertexShaders[0])
            driver->setShaderVertexFormats(vertexShaders);
        if (pixelShader && FAILED(device->SetPixelShader(pixelShader)))
            logInfo("Could not set pixel shader.");
        // The base gets the same material twice with a forced reset, so that it does not compare
        // against a material of another type.
        if (baseRenderer)
            baseRenderer->OnSetMaterial(material, material, true, services);
    }
    if (callback)
        callback->OnSetMaterial(material);
    services->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

void CD3D8ShaderMaterialRenderer::OnUnsetMaterial()
{
    // The fixed vertex formats come back with the next vertex-type selection.
    if (vertexShaders[0])
        driver->setShaderVertexFormats(nullptr);
    if (pixelShader)
        device->SetPixelShader(0);
    if (baseRenderer)
        baseRenderer->OnUnsetMaterial();
}

} // namespace engine
