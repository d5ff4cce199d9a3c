// PNG output of decoded pictures, through stb_image_write.
#pragma once

#include "formats/Texture.h"

#include <cstddef>
#include <functional>

namespace tesserine::formats {

// Receives the PNG's bytes; false stops the write.
using PngSink = std::function<bool(const void* data, std::size_t size)>;
// Encodes `image` as an 8-bit RGBA PNG into `sink`; false when the encoder or the sink failed.
bool WritePng(const Image& image, const PngSink& sink);

} // namespace tesserine::formats
