#include "formats/Png.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>

namespace tesserine::formats {
namespace {

// zlib in place of stb's own deflate, which took most of a conversion's time. Level 3 with the
// Up filter below: by measurement about 2.4 times less CPU than stb's level 8 with its
// per-row filter choice, and smaller files too (bench/png_compare.sh).
constexpr int kDeflateLevel = 3;
constexpr int kPngFilterUp = 2;

// One stream a thread, reset for each picture: a fresh one costs more than a small picture.
struct Deflater {
    z_stream z{};
    bool ready = false;
    Deflater() {
        ready = deflateInit2(&z, kDeflateLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready) {
            deflateEnd(&z);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

// stb's hook for a zlib stream; the buffer is malloc'ed because stb frees it with free().
unsigned char* ZlibCompress(const unsigned char* data, int size, int* outSize, int /*quality*/) {
    thread_local Deflater d;
    if (size < 0 || !d.ready || deflateReset(&d.z) != Z_OK) {
        return nullptr;
    }
    z_stream& z = d.z;
    const uLong bound = deflateBound(&z, static_cast<uLong>(size));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (out == nullptr) {
        return nullptr;
    }
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out > INT_MAX) {
        std::free(out);
        return nullptr;
    }
    *outSize = static_cast<int>(z.total_out);
    return out;
}

unsigned int ZlibCrc(const unsigned char* data, int size) {
    return static_cast<unsigned int>(crc32(0, data, static_cast<uInt>(size)));
}

} // namespace
} // namespace tesserine::formats

// Only the memory writer: the program's own output files take the bytes.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS tesserine::formats::ZlibCompress
#define STBIW_CRC32 tesserine::formats::ZlibCrc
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
    // stb's setting is a global: set once, before any thread reads it. Trying all five
    // filters on every row took nearly a third of the time and made larger files of the
    // benchmark's textures.
    static const bool filterSet = (stbi_write_force_png_filter = kPngFilterUp, true);
    (void)filterSet;
    SinkState state{&sink};
    const int w = static_cast<int>(image.width);
    const int ok = stbi_write_png_to_func(ToSink, &state, w, static_cast<int>(image.height), 4,
                                          image.rgba.data(), w * 4);
    return ok != 0 && state.ok;
}

} // namespace tesserine::formats
