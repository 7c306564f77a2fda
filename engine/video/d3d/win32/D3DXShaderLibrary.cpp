/*
 * Forwards shader text to two D3DX functions found at run time, so the program starts even where
 * the library is absent. Both wrappers clear their outputs, fetch the address through lookUp and
 * call it. assembleStage builds on assembleShader and turns its error buffer into a log entry and
 * a bool. The buffer helpers accept null, so callers can pass on whatever a call left behind.
 */
#include "engine/video/d3d/win32/D3DXShaderLibrary.h"

#include "engine/core/Logger.h"
#include "engine/video/d3d/win32/D3DSystemLibrary.h"

#include <d3dx9shader.h>

#include <cstdio>

namespace engine {
namespace d3dx {

namespace {

using AssembleFunction = HRESULT(WINAPI*)(LPCSTR, UINT, const D3DXMACRO*, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER*,
                                          LPD3DXBUFFER*);
using CompileFunction = HRESULT(WINAPI*)(LPCSTR, UINT, const D3DXMACRO*, LPD3DXINCLUDE, LPCSTR, LPCSTR, DWORD,
                                         LPD3DXBUFFER*, LPD3DXBUFFER*, LPD3DXCONSTANTTABLE*);

// One function of the library, looked up on first use.
template <class Function>
struct LoaderState {
    const char* functionName;
    Function address = nullptr;
    bool loadFailed = false;
};

LoaderState<AssembleFunction> assembler{"D3DXAssembleShader"};
LoaderState<CompileFunction> compiler{"D3DXCompileShader"};

template <class Function>
Function lookUp(LoaderState<Function>& state)
{
    // A failed lookup leaves address null, so this one return serves both the cached function and
    // the remembered failure.
    if (state.address || state.loadFailed)
        return state.address;
    // procAddress passes a null module through as a null address, so the test below covers a
    // missing library and a missing export alike.
    state.address = procAddress<Function>(LoadLibraryA(libraryName()), state.functionName);
    if (!state.address) {
        state.loadFailed = true;
        core::stringc message("Could not load shader function ");
        message += state.functionName;
        message += " from dll, shaders disabled: ";
        message += libraryName();
        logError(message.c_str());
    }
    return state.address;
}

} // namespace

const char* libraryName()
{
    static char name[32] = {};
    if (!name[0])
        std::snprintf(name, sizeof name, "d3dx9_%d.dll", 30);
    return name;
}

HRESULT assembleShader(const char* text, u32 length, ID3DXBuffer** code, ID3DXBuffer** errors)
{
    *code = nullptr;
    *errors = nullptr;
    const AssembleFunction assemble = lookUp(assembler);
    if (!assemble)
        return S_OK;
    return assemble(text, length, nullptr, nullptr, 0, code, errors);
}

HRESULT compileShader(const char* text, u32 length, const char* entryPoint, const char* profile,
                      ID3DXBuffer** code, ID3DXBuffer** errors, ID3DXConstantTable** constants)
{
    *code = nullptr;
    *errors = nullptr;
    *constants = nullptr;
    const CompileFunction compile = lookUp(compiler);
    if (!compile)
        return S_OK;
    return compile(text, length, nullptr, nullptr, entryPoint, profile, 0, code, errors, constants);
}

bool assembleStage(bool vertexStage, const char* text, u32 length, ID3DXBuffer** code)
{
    // The verdict rests on the error buffer, not on the HRESULT: with the library absent no buffer
    // appears, and the result is true with *code null.
    ID3DXBuffer* errors = nullptr;
    assembleShader(text, length, code, &errors);
    if (!errors)
        return true;
    if (vertexStage) {
        logWarning(core::stringc("Vertex shader compilation failed: ") + bufferText(errors));
    } else {
        logInfo("Pixel shader compilation failed:");
        logInfo(bufferText(errors).c_str());
    }
    releaseBuffer(*code);
    *code = nullptr;
    // The message buffer is released here because the caller never sees it; bufferText has already
    // copied its characters for the log.
    releaseBuffer(errors);
    return false;
}

const void* bufferData(ID3DXBuffer* buffer) { return buffer ? buffer->GetBufferPointer() : nullptr; }

u32 bufferSize(ID3DXBuffer* buffer) { return buffer ? u32(buffer->GetBufferSize()) : 0; }

core::stringc bufferText(ID3DXBuffer* buffer)
{
    const char* text = static_cast<const char*>(bufferData(buffer));
    const u32 size = bufferSize(buffer);
    if (!text || size == 0)
        return core::stringc();
    // The text may or may not end with its terminator.
    u32 length = 0;
    // Stops at the first zero or at the buffer's end: the 4 bytes of "abc" with its terminator
    // give length 3, and so do the 3 bytes without it.
    while (length < size && text[length])
        ++length;
    return core::stringc(text, length);
}

void releaseBuffer(ID3DXBuffer* buffer)
{
    if (buffer)
        buffer->Release();
}

} // namespace d3dx
} // namespace engine
