// Pictures made back into textures: a PNG read into RGBA, and a picture encoded in the
// format of a texture it replaces, so that the game finds what it expects.
#pragma once

#include "formats/Texture.h"

#include <string>
#include <vector>

namespace tesserine::formats {

struct PictureResult {
    bool ok = false;
    std::string reason; // why not, when !ok
    Image image;
};
// The PNG in `data` as 8-bit RGBA; refused beyond kMaxTextureSide a side.
PictureResult ReadPng(Bytes data);

struct EncodeResult {
    bool ok = false;
    std::string reason; // why not, when !ok
    std::vector<std::uint8_t> data;
};
// `picture` in the format of the texture `original`: its size, bytes a pixel, channels,
// palette count and colour key. The header and every byte besides the first palette and the
// pixels stay; an indexed texture takes the picture's colours as its palette and refuses a
// picture of more colours than the palette holds, or a texture of several palettes, which
// one picture cannot give.
EncodeResult EncodeLike(Bytes original, const Image& picture);
// The same for the PNG in `png`, whose size is compared before it is decoded.
EncodeResult EncodePngLike(Bytes original, Bytes png);

} // namespace tesserine::formats
