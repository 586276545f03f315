// ImgFixture: the fixture of tests that load pictures from "img" into
// textures and draw them: each test works in a scratch directory with a fresh
// "out.txt" and an empty "img", and draws in a GL window of its own.
#pragma once

#include <gtest/gtest.h>

#include "glwindow.h"
#include "scratch.h"

class ImgFixture : public ::testing::Test {
protected:
    void SetUp() override;

    ScratchDir scratch;
    GlWindow window;
};
