/*
 * Runs vertex and pixel shaders as material renderers on a Direct3D 9 device. Construction turns
 * program text into byte code through D3DX, makes shader objects from it and registers the
 * renderer with the driver only when both stages succeeded. When the material comes into force the
 * shaders go onto the device, followed by the base renderer's states and then the basic render
 * states; leaving the material takes the shaders off again. The HLSL variant also keeps the
 * constant tables of its compilation, through which constants are set by name.
 */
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
    : CShaderMaterialRendererBase(callback, base, userData), device(owner->getDevice()), driver(owner)
{
}

CD3D9ShaderMaterialRenderer::CD3D9ShaderMaterialRenderer(CD3D9Driver* owner, const char* vertexProgram,
                                                         const char* pixelProgram,
                                                         IShaderConstantSetCallBack* callback,
                                                         IMaterialRenderer* base, s32 userData)
    : CD3D9ShaderMaterialRenderer(owner, callback, base, userData)
{
    // The && stops at a failed vertex stage, so the pixel stage is not assembled then. A renderer
    // that fails here exists as an object but is not entered in the driver's table.
    if (assemble(true, vertexProgram) && assemble(false, pixelProgram))
        registerWith(driver);
}

CD3D9ShaderMaterialRenderer::~CD3D9ShaderMaterialRenderer()
{
    if (vertexShader)
        vertexShader->Release();
    if (previousVertexShader)
        previousVertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
}

bool CD3D9ShaderMaterialRenderer::createShader(bool vertexStage, const void* code)
{
    const DWORD* tokens = static_cast<const DWORD*>(code);
    if (vertexStage) {
        if (SUCCEEDED(device->CreateVertexShader(tokens, &vertexShader)))
            return true;
        // The pointer goes back to null, which hasShaders, OnSetMaterial and the destructor all
        // read as "no shader in this stage".
        vertexShader = nullptr;
    } else {
        if (SUCCEEDED(device->CreatePixelShader(tokens, &pixelShader)))
            return true;
        pixelShader = nullptr;
    }
    return false;
}

bool CD3D9ShaderMaterialRenderer::assemble(bool vertexStage, const char* program)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    if (!d3dx::assembleStage(vertexStage, program, textLength(program), &code))
        return false;
    // A missing buffer counts as a refused shader, so GetBufferPointer is not called without one.
    // Direct3D copies the tokens, which is why the buffer can be released right after.
    const bool made = code && createShader(vertexStage, code->GetBufferPointer());
    if (!made)
        logInfo(vertexStage ? "Could not create vertex shader." : "Could not create pixel shader.");
    d3dx::releaseBuffer(code);
    return made;
}

void CD3D9ShaderMaterialRenderer::OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                bool resetAllRenderStates, IMaterialRendererServices* services)
{
    // Shaders are bound only on a change of type or a full resend. Two materials of the same type
    // that differ in shininess alone go straight on to the callback and the basic states.
    if (material.materialType != lastMaterial.materialType || resetAllRenderStates) {
        if (vertexShader) {
            // GetVertexShader adds a reference to the shader it hands back, so one still held from
            // an earlier call is released before the pointer is overwritten.
            if (previousVertexShader)
                previousVertexShader->Release();
            previousVertexShader = nullptr;
            device->GetVertexShader(&previousVertexShader);
            if (FAILED(device->SetVertexShader(vertexShader)))
                logInfo("Could not set vertex shader.");
        }
        if (pixelShader && FAILED(device->SetPixelShader(pixelShader)))
            logInfo("Could not set pixel shader.");
        // The base gets the same material as new and as last, so a comparison would find nothing
        // changed; the true reset flag is what tells it to send its states.
        if (baseRenderer)
            baseRenderer->OnSetMaterial(material, material, true, services);
    }
    if (callback)
        callback->OnSetMaterial(material);
    services->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

// Puts back the vertex shader found on the device when the material was set (null stands for
// fixed-function processing) and gives up the reference to it. The pixel stage keeps no earlier
// shader and goes to none.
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

// ---- HLSL shaders --------------------------------------------------------------

CD3D9HLSLMaterialRenderer::CD3D9HLSLMaterialRenderer(CD3D9Driver* owner, const char* vertexProgram,
                                                     const char* vertexEntryPoint, EVertexShaderType vertexTarget,
                                                     const char* pixelProgram, const char* pixelEntryPoint,
                                                     EPixelShaderType pixelTarget,
                                                     IShaderConstantSetCallBack* callback, IMaterialRenderer* base,
                                                     s32 userData)
    : CD3D9ShaderMaterialRenderer(owner, callback, base, userData)
{
    // The unsigned cast turns a negative target into a huge number, so one comparison covers both
    // ends. EVST_COUNT itself passes and means "no target". Returning early leaves the renderer
    // unregistered.
    if (u32(vertexTarget) > EVST_COUNT) {
        logInfo("Invalid HLSL vertex shader compilation target");
        return;
    }
    if (u32(pixelTarget) > EPST_COUNT) {
        logInfo("Invalid HLSL pixel shader compilation target");
        return;
    }
    // The last entry of each table is "none".
    const char* vertexName = vertexTarget < EVST_COUNT ? VertexTargets[vertexTarget] : nullptr;
    const char* pixelName = pixelTarget < EPST_COUNT ? PixelTargets[pixelTarget] : nullptr;
    if (compile(true, vertexProgram, vertexEntryPoint, vertexName) &&
        compile(false, pixelProgram, pixelEntryPoint, pixelName))
        registerWith(driver);
}

CD3D9HLSLMaterialRenderer::~CD3D9HLSLMaterialRenderer()
{
    if (vertexConstants)
        vertexConstants->Release();
    if (pixelConstants)
        pixelConstants->Release();
}

bool CD3D9HLSLMaterialRenderer::compile(bool vertexStage, const char* program, const char* entryPoint,
                                        const char* target)
{
    if (!program)
        return true;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // D3DX has no meaning for a missing profile (it fails inside): a program
    // without a compile target fails as a compilation.
    const HRESULT result =
        target ? d3dx::compileShader(program, textLength(program), entryPoint, target, &code, &errors,
                                     vertexStage ? &vertexConstants : &pixelConstants)
               : E_INVALIDARG;
    if (FAILED(result)) {
        logInfo(vertexStage ? "HLSL vertex shader compilation failed:" : "HLSL pixel shader compilation failed:");
        if (errors)
            logInfo(d3dx::bufferText(errors).c_str());
        d3dx::releaseBuffer(code);
        d3dx::releaseBuffer(errors);
        return false;
    }
    // A compilation that succeeds can still leave warnings in this buffer, so it is released on
    // this path too.
    d3dx::releaseBuffer(errors);
    if (!code)
        return false;
    const bool made = createShader(vertexStage, code->GetBufferPointer());
    if (!made)
        logInfo(vertexStage ? "Could not create hlsl vertex shader." : "Could not create hlsl pixel shader.");
    code->Release();
    return made;
}

bool CD3D9HLSLMaterialRenderer::OnRender(IMaterialRendererServices* services, EVertexType vertexType)
{
    // SetDefaults writes the initial values of the HLSL source into the registers. It has to come
    // before the base class's OnRender, or it would overwrite the constants set there.
    if (vertexConstants)
        vertexConstants->SetDefaults(device);
    return CShaderMaterialRendererBase::OnRender(services, vertexType);
}

bool CD3D9HLSLMaterialRenderer::setVariable(bool vertexShader, const char* name, const f32* floats, s32 count)
{
    ID3DXConstantTable* table = vertexShader ? vertexConstants : pixelConstants;
    if (!table || !name)
        return false;
    // The null parent limits the search to top-level constants. In the call below, count is a
    // number of floats, not of registers: one float4 takes 4.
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
            // GetConstantDesc reads this as the number of descriptions that fit into its output,
            // here one, and writes back how many it filled in.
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
