// Picture files for tests that load textures: 24-bit BMP files that SDL
// writes from a colour for each pixel, so a test states every pixel exactly.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "rgb.h"

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A 24-bit picture without a palette; row 0 is the top row.
SurfacePtr rgbPicture(int width, int height, const std::function<Rgb(int x, int y)>& colourAt);

// Saves the picture as a BMP file; a failure fails the test.
void savePicture(const SurfacePtr& picture, const std::string& path);

void saveSolid(const std::string& path, Rgb colour, int width = 4, int height = 4);
