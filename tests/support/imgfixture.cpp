/*
 * Each test's setup opens the log and creates "img" in the fresh scratch directory.
 */
#include "imgfixture.h"

#include <filesystem>

#include "log.h"

void ImgFixture::SetUp() {
    Log::open();
    std::filesystem::create_directory("img");
}
