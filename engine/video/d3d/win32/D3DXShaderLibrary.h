#pragma once
// The shader assembler and compiler of D3DX 9, whose library ("d3dx9_30.dll")
// is loaded when a shader is first assembled or compiled and then stays
// loaded. Each of the two functions has its own process-wide loader state:
// once its lookup failed (logged at level 3 with the library's name), it is
// not looked up again and every call answers S_OK with nothing produced.
//
// The Direct3D 9 shader renderers and the Direct3D 8 assembly renderer both
// use them; the Direct3D 8 renderer cannot include the D3DX headers (they
// bring in Direct3D 9), so this header names the D3DX interfaces only and
// lends the buffer accessors below.
//
// Ownership: the buffers and constant tables handed out belong to the
// caller, who releases them (releaseBuffer for the Direct3D 8 renderer).

#include "engine/core/Types.h"

#include <windows.h>

struct ID3DXBuffer;
struct ID3DXConstantTable;

namespace engine {
namespace d3dx {

// "d3dx9_30.dll".
const char* libraryName();

// D3DXAssembleShader (text, its length, no defines, no include handler,
// flags 0, code, errors).
HRESULT assembleShader(const char* text, u32 length, ID3DXBuffer** code, ID3DXBuffer** errors);
// D3DXCompileShader (text, length, no defines, no include handler, entry
// point, profile, flags 0, code, errors, constant table).
HRESULT compileShader(const char* text, u32 length, const char* entryPoint, const char* profile,
                      ID3DXBuffer** code, ID3DXBuffer** errors, ID3DXConstantTable** constants);

// Assembles the program of a vertex or pixel stage into code (null when
// nothing was produced); false, code null, when the assembler reported
// errors, which are logged (a vertex program's as a warning, a pixel
// program's as information).
bool assembleStage(bool vertexStage, const char* text, u32 length, ID3DXBuffer** code);

const void* bufferData(ID3DXBuffer* buffer);
u32 bufferSize(ID3DXBuffer* buffer);
// What the buffer holds as text (the assembler's and compiler's messages).
core::stringc bufferText(ID3DXBuffer* buffer);
void releaseBuffer(ID3DXBuffer* buffer);

} // namespace d3dx
} // namespace engine
