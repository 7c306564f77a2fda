#include "engine/core/SystemServices.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

RefPtr<SystemServices> makeServices()
{
    return RefPtr<SystemServices>(createSystemServices());
}

} // namespace

TEST(SystemServices, CreatesWithOneReference)
{
    RefPtr<SystemServices> services = makeServices();
    ASSERT_TRUE(services) << "the platform has system services";
    EXPECT_EQ(services->getReferenceCount(), 1) << "the caller holds the only reference";
}

TEST(SystemServices, DescribesTheSystemVersion)
{
    const core::stringw text = makeServices()->getOSVersion();
    ASSERT_GT(text.size(), 0u) << "the version description is not empty";
    EXPECT_NE(text[0], L' ') << "the description starts with a piece, not a blank";
}

TEST(SystemServices, ReportsPhysicalMemoryInKilobytes)
{
    RefPtr<SystemServices> services = makeServices();
    u32 total = 0;
    u32 available = 0;
    ASSERT_TRUE(services->getSystemMemory(&total, &available)) << "memory can be queried";
    EXPECT_GT(available, 0u) << "some memory is available";
    EXPECT_GE(total, available) << "no more is available than installed";
    EXPECT_GE(total, 16u * 1024u) << "at least 16 MB are installed, so the unit is kilobytes";

    u32 totalAlone = 0;
    EXPECT_TRUE(services->getSystemMemory(&totalAlone, nullptr)) << "a null pointer for available is allowed";
    EXPECT_EQ(totalAlone, total) << "the total does not depend on which pointers are given";
    EXPECT_TRUE(services->getSystemMemory(nullptr, nullptr)) << "both pointers may be null";
}

TEST(SystemServices, ProcessorSpeedAnswersAlikeWithAndWithoutPointer)
{
    RefPtr<SystemServices> services = makeServices();
    u32 mhz = 0;
    const bool known = services->getProcessorSpeedMHz(&mhz);
    EXPECT_EQ(services->getProcessorSpeedMHz(nullptr), known) << "a null pointer does not change the answer";
    if (known) {
        EXPECT_GT(mhz, 0u) << "a known speed is positive";
    }
}

TEST(SystemServices, ClipboardKeepsTextAndIgnoresEmptyCopies)
{
    RefPtr<SystemServices> services = makeServices();
    const core::stringw text(L"Gr\u00FC\u00DFe \u4E16\u754C \u20AC");
    services->copyToClipboard(text);
    EXPECT_EQ(services->getTextFromClipboard(), text) << "the copied text, non-Latin characters included, reads back";

    services->copyToClipboard(core::stringw());
    EXPECT_EQ(services->getTextFromClipboard(), text) << "copying an empty text leaves the clipboard as it was";

    const core::stringw other(L"second");
    makeServices()->copyToClipboard(other);
    EXPECT_EQ(services->getTextFromClipboard(), other) << "the clipboard is shared by all services objects";
}
