#include "ContentFixtures.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <memory>

namespace tesserine::testkit {

std::vector<std::uint8_t> PngPixels(const std::string& png, int& w, int& h) {
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> p(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                              static_cast<int>(png.size()), &w, &h, &channels, 4),
        stbi_image_free);
    return p ? std::vector<std::uint8_t>(p.get(), p.get() + std::size_t(w) * h * 4)
             : std::vector<std::uint8_t>();
}

} // namespace tesserine::testkit
