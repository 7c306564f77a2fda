#include <gtest/gtest.h>

#include <cstdio>

namespace {

// LogCapture takes standard output while it lives, and gtest prints an
// assertion's failure there too; repeat every failure on standard error so
// that a failure inside a capture is never lost from the test's output.
class FailuresToStderr : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
        std::fflush(stderr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FailuresToStderr);
    return RUN_ALL_TESTS();
}
