// picturetga: whether a TGA file holds the pixels its header claims. TGA
// has no signature, so a header alone is taken for one; SDL_image's reader
// would show the pixels missing from a file cut short as black, the whole
// picture for a file of only its header.
//
// The pixels start after the header, the image ID and the colour map (when
// the header says there is one). Uncompressed pixels must all be there;
// run-length coded ones are counted packet by packet, which costs at most
// one step for every two bytes of the file.
//
// Any thread may call it.
#pragma once

#include <string_view>

// Throws PictureRefused "TGA picture cut short" when the bytes after the
// 18-byte header (which the caller has found valid) hold fewer pixels than
// its width times its height.
void refuseTgaCutShort(std::string_view bytes);
