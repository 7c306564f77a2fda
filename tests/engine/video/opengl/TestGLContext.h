#pragma once
// makeTestGLContext: a hidden window with a current OpenGL compatibility
// context for the tests that need a real implementation (Mesa's llvmpipe
// here). Each platform implements it in its own folder.

#include <memory>
#include <string>

namespace enginetest {

// Keeps the window and its context; destroying it releases both.
class TestGLContext {
public:
    virtual ~TestGLContext() = default;
};

struct TestGLContextAttempt {
    std::unique_ptr<TestGLContext> context;
    // Why there is no context.
    std::string failure;
    // True when this machine has no display to make one on, so the test
    // should be skipped rather than failed.
    bool unavailable = false;
};

// The window's drawable is width x height pixels.
TestGLContextAttempt makeTestGLContext(int width = 64, int height = 64);

} // namespace enginetest
