#pragma once
// getOpenGLProcAddress: the one place where the OpenGL code asks the window
// system for an entry point by name. Each platform implements it in its own
// folder; the rest of the OpenGL code is shared.

namespace engine {

// The address of the named OpenGL entry point of the current rendering
// context, or null when the implementation does not offer it. Call it only
// while a context is current.
void* getOpenGLProcAddress(const char* name);

} // namespace engine
