// The drivers under test make their own images (screenshots, padded texture
// pictures, lock copies) through the engine's image factory, which the device
// installs in the program.

#include "engine/resources/Image.h"

#include <gtest/gtest.h>

namespace {

class ImageFactoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { engine::installImageFactory(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ImageFactoryEnvironment);

} // namespace
