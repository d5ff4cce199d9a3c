#include "formats/Png.h"

#include <climits>

// Only the memory writer: the program's own output files take the bytes.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace tesserine::formats {
namespace {

struct SinkState {
    const PngSink* sink;
    bool ok = true;
};

void ToSink(void* context, void* data, int size) {
    auto* state = static_cast<SinkState*>(context);
    if (state->ok && size > 0) {
        state->ok = (*state->sink)(data, static_cast<std::size_t>(size));
    }
}

} // namespace

bool WritePng(const Image& image, const PngSink& sink) {
    if (image.width == 0 || image.height == 0 || image.width > kMaxTextureSide ||
        image.height > kMaxTextureSide ||
        image.rgba.size() != std::size_t(image.width) * image.height * 4) {
        return false;
    }
    SinkState state{&sink};
    const int w = static_cast<int>(image.width);
    const int ok = stbi_write_png_to_func(ToSink, &state, w, static_cast<int>(image.height), 4,
                                          image.rgba.data(), w * 4);
    return ok != 0 && state.ok;
}

} // namespace tesserine::formats
