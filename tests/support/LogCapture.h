#pragma once
// LogCapture: collects what the logger writes to standard output while it is
// alive, so that tests can assert expected error lines instead of printing them.
// Failures raised meanwhile are repeated on standard error by the test main.

#include <gtest/gtest.h>

#include <string>

namespace enginetest {

class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!taken)
            testing::internal::GetCapturedStdout();
    }
    // Ends the capture and returns everything written (UTF-8).
    const std::string& text()
    {
        if (!taken) {
            captured = testing::internal::GetCapturedStdout();
            taken = true;
        }
        return captured;
    }
    bool contains(const std::string& needle) { return text().find(needle) != std::string::npos; }

private:
    std::string captured;
    bool taken = false;
};

} // namespace enginetest
