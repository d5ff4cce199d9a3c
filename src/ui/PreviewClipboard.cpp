#include "ui/PreviewClipboard.h"

#include <cstring>
#include <vector>

#include "formats/Png.h"
#include "platform/Handles.h"

namespace tesserine::ui {

namespace {

// `header` then the pixels as BGRA, rows bottom up as bitmaps keep them.
UniqueGlobal Bitmap(const void* header, std::size_t headerSize, const formats::Image& image) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, headerSize + row * image.height));
    auto* at = memory ? static_cast<std::uint8_t*>(GlobalLock(memory.get())) : nullptr;
    if (!at) {
        return {};
    }
    std::memcpy(at, header, headerSize);
    std::uint8_t* pixels = at + headerSize;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* from = image.rgba.data() + row * (image.height - 1 - y);
        std::uint8_t* to = pixels + row * y;
        for (std::uint32_t x = 0; x < image.width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    GlobalUnlock(memory.get());
    return memory;
}

UniqueGlobal Png(const formats::Image& image) {
    std::vector<std::uint8_t> png;
    if (!formats::WritePng(image, [&](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            png.insert(png.end(), bytes, bytes + size);
            return true;
        })) {
        return {};
    }
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, png.size()));
    void* at = memory ? GlobalLock(memory.get()) : nullptr;
    if (!at) {
        return {};
    }
    std::memcpy(at, png.data(), png.size());
    GlobalUnlock(memory.get());
    return memory;
}

bool Put(UINT format, UniqueGlobal memory) {
    if (!memory || !SetClipboardData(format, memory.get())) {
        return false;
    }
    memory.release(); // the clipboard owns it now
    return true;
}

} // namespace

bool PutImageOnClipboard(HWND owner, const formats::Image& image) {
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    BITMAPV5HEADER v5{};
    v5.bV5Size = sizeof(v5);
    v5.bV5Width = static_cast<LONG>(image.width);
    v5.bV5Height = static_cast<LONG>(image.height);
    v5.bV5Planes = 1;
    v5.bV5BitCount = 32;
    v5.bV5Compression = BI_BITFIELDS;
    v5.bV5SizeImage = image.width * image.height * 4;
    v5.bV5RedMask = 0x00FF0000;
    v5.bV5GreenMask = 0x0000FF00;
    v5.bV5BlueMask = 0x000000FF;
    v5.bV5AlphaMask = 0xFF000000;
    v5.bV5CSType = 0x73524742; // LCS_sRGB, spelt as the number it stands for
    v5.bV5Intent = LCS_GM_IMAGES;
    BITMAPINFOHEADER plain{};
    plain.biSize = sizeof(plain);
    plain.biWidth = v5.bV5Width;
    plain.biHeight = v5.bV5Height;
    plain.biPlanes = 1;
    plain.biBitCount = 32;
    plain.biCompression = BI_RGB;
    plain.biSizeImage = v5.bV5SizeImage;

    UniqueGlobal withAlpha = Bitmap(&v5, sizeof(v5), image);
    UniqueGlobal flat = Bitmap(&plain, sizeof(plain), image);
    UniqueGlobal png = Png(image);
    ClipboardLock clipboard(owner);
    if (!clipboard.IsOpen() || !EmptyClipboard() || !Put(CF_DIBV5, std::move(withAlpha))) {
        return false;
    }
    Put(CF_DIB, std::move(flat));
    Put(RegisterClipboardFormatW(L"PNG"), std::move(png));
    return true;
}

} // namespace tesserine::ui
