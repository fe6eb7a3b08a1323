#include "app/PngFile.h"

#include "support/AtomicFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <spng.h>
#include <vector>

namespace polyforge {

namespace {

// Level 1 without row filters: on the game's textures (palette art, where filters only add
// noise) files come out a fifth smaller than with libspng's defaults, at eight times the speed.
constexpr int KCompressionLevel = 1;
constexpr int KFilterChoice = SPNG_FILTER_CHOICE_NONE;

struct TContextFree {
    void operator()(spng_ctx* Context) const { spng_ctx_free(Context); }
};

void Check(int Error, const char* What) {
    if (Error != 0 && Error != SPNG_EOI)
        throw EPngFile(std::string("Cannot encode PNG image (") + What +
                       "): " + spng_strerror(Error));
}

} // namespace

std::string EncodePng(const TBitmap& Bitmap, const TPngOptions& Options) {
    if (Bitmap.Empty())
        throw EPngFile("Cannot encode PNG image of " + std::to_string(Bitmap.Width()) + " x " +
                       std::to_string(Bitmap.Height()) + " pixels");
    const bool indexed = Bitmap.BitsPerPixel() == 8;
    const bool alpha = indexed && Options.Masked;
    const int channels = alpha ? 4 : 3;

    std::unique_ptr<spng_ctx, TContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        throw EPngFile("Cannot encode PNG image: out of memory");
    spng_ctx* ctx = context.get();
    Check(spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1), "buffer");
    Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, KCompressionLevel), "level");
    Check(spng_set_option(ctx, SPNG_FILTER_CHOICE, KFilterChoice), "filter");
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(Bitmap.Width());
    header.height = static_cast<uint32_t>(Bitmap.Height());
    header.bit_depth = 8;
    header.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_ihdr(ctx, &header), "header");
    Check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          "start");

    const std::size_t rowBytes = static_cast<std::size_t>(Bitmap.Width()) * channels;
    std::vector<uint8_t> row(indexed ? rowBytes : 0);
    const TPalette& colours = Options.Palette ? *Options.Palette : Bitmap.Palette();
    for (int32_t y = 0; y < Bitmap.Height(); ++y) {
        const uint8_t* in = Bitmap.ScanLine(y);
        if (!indexed) {
            Check(spng_encode_row(ctx, in, rowBytes), "row");
            continue;
        }
        uint8_t* out = row.data();
        for (int32_t x = 0; x < Bitmap.Width(); ++x) {
            const uint8_t index = in[x];
            const TRGB colour = colours[index];
            *out++ = colour.R;
            *out++ = colour.G;
            *out++ = colour.B;
            if (alpha)
                *out++ = index == 0 ? 0 : 255;
        }
        Check(spng_encode_row(ctx, row.data(), rowBytes), "row");
    }

    int error = 0;
    std::size_t size = 0;
    std::unique_ptr<void, decltype(&std::free)> bytes(spng_get_png_buffer(ctx, &size, &error),
                                                      &std::free);
    if (!bytes)
        Check(error ? error : SPNG_EINTERNAL, "finish");
    return std::string(static_cast<const char*>(bytes.get()), size);
}

void SavePngFile(const TBitmap& Bitmap, const std::filesystem::path& File,
                 const TPngOptions& Options) {
    WriteFileAtomic(File, EncodePng(Bitmap, Options));
}

} // namespace polyforge
