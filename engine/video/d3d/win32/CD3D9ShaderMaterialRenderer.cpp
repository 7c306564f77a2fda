#include "engine/video/d3d/win32/CD3D9ShaderMaterialRenderer.h"

#include "engine/video/d3d/win32/D3DXShaderLibrary.h"

#include <d3dx9shader.h>

#include <cstring>

namespace engine {

namespace {

const char* const VertexTargets[4] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0"};
const char* const PixelTargets[8] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};

u32 textLength(const char* text) { return u32(std::strlen(text)); }

} // namespace

// ---- assembly shaders --------------------------------------------------------

CD3D9ShaderMaterialRenderer::CD3D9ShaderMaterialRenderer(CD3D9Driver* owner, IShaderConstantSetCallBack* callback,
                                                         IMaterialRenderer* base, s32 userData)
    : device(owner->getDevice()), driver(owner), callback(callback), baseRenderer(base), userData(userData)
{
    if (callback)
        callback->grab();
    if (baseRenderer)
        baseRenderer->grab();
}

CD3D9ShaderMaterialRenderer::CD3D9ShaderMaterialRenderer(CD3D9Driver* owner, const char* vertexProgram,
                                                         const char* pixelProgram,
                                                         IShaderConstantSetCallBack* callback,
                                                         IMaterialRenderer* base, s32 userData)
    : CD3D9ShaderMaterialRenderer(owner, callback, base, userData)
{
    if (createVertexShader(vertexProgram) && createPixelShader(pixelProgram))
        registerWithDriver();
}

CD3D9ShaderMaterialRenderer::~CD3D9ShaderMaterialRenderer()
{
    if (callback)
        callback->drop();
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
    if (baseRenderer)
        baseRenderer->drop();
}

void CD3D9ShaderMaterialRenderer::registerWithDriver()
{
    materialType = driver->addMaterialRenderer(-1, this, nullptr);
}

bool CD3D9ShaderMaterialRenderer::createVertexShader(const char* program)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    d3dx::assembleShader(program, textLength(program), &code, &errors);
    if (errors) {
        logWarning(core::stringc("Vertex shader compilation failed: ") + d3dx::bufferText(errors));
        d3dx::releaseBuffer(code);
        d3dx::releaseBuffer(errors);
        return false;
    }
    if (!code || FAILED(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                                   &vertexShader))) {
        vertexShader = nullptr;
        logInfo("Could not create vertex shader.");
        d3dx::releaseBuffer(code);
        return false;
    }
    code->Release();
    return true;
}

bool CD3D9ShaderMaterialRenderer::createPixelShader(const char* program)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    d3dx::assembleShader(program, textLength(program), &code, &errors);
    if (errors) {
        logInfo("Pixel shader compilation failed:");
        logInfo(d3dx::bufferText(errors).c_str());
        d3dx::releaseBuffer(code);
        d3dx::releaseBuffer(errors);
        return false;
    }
    if (!code || FAILED(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                                  &pixelShader))) {
        pixelShader = nullptr;
        logInfo("Could not create pixel shader.");
        d3dx::releaseBuffer(code);
        return false;
    }
    code->Release();
    return true;
}

void CD3D9ShaderMaterialRenderer::OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                bool resetAllRenderStates, IMaterialRendererServices* services)
{
    if (material.materialType != lastMaterial.materialType || resetAllRenderStates) {
        if (vertexShader) {
            if (previousVertexShader)
                previousVertexShader->Release();
            previousVertexShader = nullptr;
            device->GetVertexShader(&previousVertexShader);
            if (FAILED(device->SetVertexShader(vertexShader)))
                logInfo("Could not set vertex shader.");
        }
        if (pixelShader && FAILED(device->SetPixelShader(pixelShader)))
            logInfo("Could not set pixel shader.");
        if (baseRenderer)
            baseRenderer->OnSetMaterial(material, material, true, services);
    }
    if (callback)
        callback->OnSetMaterial(material);
    services->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

void CD3D9ShaderMaterialRenderer::OnUnsetMaterial()
{
    if (vertexShader) {
        device->SetVertexShader(previousVertexShader);
        if (previousVertexShader)
            previousVertexShader->Release();
        previousVertexShader = nullptr;
    }
    if (pixelShader)
        device->SetPixelShader(nullptr);
    if (baseRenderer)
        baseRenderer->OnUnsetMaterial();
}

bool CD3D9ShaderMaterialRenderer::OnRender(IMaterialRendererServices* services, EVertexType vertexType)
{
    if (callback && (vertexShader || pixelShader))
        callback->OnSetConstants(services, userData);
    return true;
}

bool CD3D9ShaderMaterialRenderer::isTransparent() const
{
    return baseRenderer ? baseRenderer->isTransparent() : false;
}

// ---- HLSL shaders --------------------------------------------------------------

CD3D9HLSLMaterialRenderer::CD3D9HLSLMaterialRenderer(CD3D9Driver* owner, const char* vertexProgram,
                                                     const char* vertexEntryPoint, EVertexShaderType vertexTarget,
                                                     const char* pixelProgram, const char* pixelEntryPoint,
                                                     EPixelShaderType pixelTarget,
                                                     IShaderConstantSetCallBack* callback, IMaterialRenderer* base,
                                                     s32 userData)
    : CD3D9ShaderMaterialRenderer(owner, callback, base, userData)
{
    if (u32(vertexTarget) > EVST_COUNT) {
        logInfo("Invalid HLSL vertex shader compilation target");
        return;
    }
    if (u32(pixelTarget) > EPST_COUNT) {
        logInfo("Invalid HLSL pixel shader compilation target");
        return;
    }
    if (compileVertexShader(vertexProgram, vertexEntryPoint, vertexTarget) &&
        compilePixelShader(pixelProgram, pixelEntryPoint, pixelTarget))
        registerWithDriver();
}

CD3D9HLSLMaterialRenderer::~CD3D9HLSLMaterialRenderer()
{
    if (vertexConstants)
        vertexConstants->Release();
    if (pixelConstants)
        pixelConstants->Release();
}

bool CD3D9HLSLMaterialRenderer::compileVertexShader(const char* program, const char* entryPoint,
                                                    EVertexShaderType target)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // D3DX has no meaning for a missing profile (it fails inside): a program
    // without a compile target fails as a compilation.
    const HRESULT result = target < EVST_COUNT
                               ? d3dx::compileShader(program, textLength(program), entryPoint, VertexTargets[target],
                                                     &code, &errors, &vertexConstants)
                               : E_INVALIDARG;
    if (FAILED(result)) {
        logInfo("HLSL vertex shader compilation failed:");
        if (errors)
            logInfo(d3dx::bufferText(errors).c_str());
        d3dx::releaseBuffer(code);
        d3dx::releaseBuffer(errors);
        return false;
    }
    d3dx::releaseBuffer(errors);
    if (!code)
        return false;
    const bool made =
        SUCCEEDED(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vertexShader));
    if (!made) {
        vertexShader = nullptr;
        logInfo("Could not create hlsl vertex shader.");
    }
    code->Release();
    return made;
}

bool CD3D9HLSLMaterialRenderer::compilePixelShader(const char* program, const char* entryPoint,
                                                   EPixelShaderType target)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = target < EPST_COUNT
                               ? d3dx::compileShader(program, textLength(program), entryPoint, PixelTargets[target],
                                                     &code, &errors, &pixelConstants)
                               : E_INVALIDARG;
    if (FAILED(result)) {
        logInfo("HLSL pixel shader compilation failed:");
        if (errors)
            logInfo(d3dx::bufferText(errors).c_str());
        d3dx::releaseBuffer(code);
        d3dx::releaseBuffer(errors);
        return false;
    }
    d3dx::releaseBuffer(errors);
    if (!code)
        return false;
    const bool made =
        SUCCEEDED(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &pixelShader));
    if (!made) {
        pixelShader = nullptr;
        logInfo("Could not create hlsl pixel shader.");
    }
    code->Release();
    return made;
}

bool CD3D9HLSLMaterialRenderer::OnRender(IMaterialRendererServices* services, EVertexType vertexType)
{
    if (vertexConstants)
        vertexConstants->SetDefaults(device);
    return CD3D9ShaderMaterialRenderer::OnRender(services, vertexType);
}

bool CD3D9HLSLMaterialRenderer::setVariable(bool vertexShader, const char* name, const f32* floats, s32 count)
{
    ID3DXConstantTable* table = vertexShader ? vertexConstants : pixelConstants;
    if (!table || !name)
        return false;
    D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
    if (handle) {
        if (FAILED(table->SetFloatArray(device, handle, floats, UINT(count)))) {
            logWarning("Error setting float array for HLSL variable");
            return false;
        }
        return true;
    }
    logWarning(core::stringc("HLSL Variable to set not found: '") + name + "'. Available variables are:");
    D3DXCONSTANTTABLE_DESC description;
    if (SUCCEEDED(table->GetDesc(&description))) {
        for (UINT i = 0; i < description.Constants; ++i) {
            D3DXCONSTANT_DESC constant;
            UINT constantCount = 1;
            D3DXHANDLE each = table->GetConstant(nullptr, i);
            if (!each || FAILED(table->GetConstantDesc(each, &constant, &constantCount)))
                continue;
            core::stringc line("  '");
            line += constant.Name;
            line += "' Registers:[begin:";
            line += core::stringc(u32(constant.RegisterIndex));
            line += ", count:";
            line += core::stringc(u32(constant.RegisterCount));
            line += "]";
            logInfo(line.c_str());
        }
    }
    return false;
}

} // namespace engine
