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
constexpr int CompressionLevel = 1;
constexpr int FilterChoice = SPNG_FILTER_CHOICE_NONE;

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
    const bool Indexed = Bitmap.BitsPerPixel() == 8;
    const bool Alpha = Indexed && Options.Masked;
    const int Channels = Alpha ? 4 : 3;

    std::unique_ptr<spng_ctx, TContextFree> Context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!Context)
        throw EPngFile("Cannot encode PNG image: out of memory");
    spng_ctx* Ctx = Context.get();
    Check(spng_set_option(Ctx, SPNG_ENCODE_TO_BUFFER, 1), "buffer");
    Check(spng_set_option(Ctx, SPNG_IMG_COMPRESSION_LEVEL, CompressionLevel), "level");
    Check(spng_set_option(Ctx, SPNG_FILTER_CHOICE, FilterChoice), "filter");
    spng_ihdr Header{};
    Header.width = static_cast<uint32_t>(Bitmap.Width());
    Header.height = static_cast<uint32_t>(Bitmap.Height());
    Header.bit_depth = 8;
    Header.color_type = Alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_ihdr(Ctx, &Header), "header");
    Check(spng_encode_image(Ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          "start");

    const std::size_t RowBytes = static_cast<std::size_t>(Bitmap.Width()) * Channels;
    std::vector<uint8_t> Row(Indexed ? RowBytes : 0);
    const TPalette& Colours = Options.Palette ? *Options.Palette : Bitmap.Palette();
    for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
        const uint8_t* In = Bitmap.ScanLine(Y);
        if (!Indexed) {
            Check(spng_encode_row(Ctx, In, RowBytes), "row");
            continue;
        }
        uint8_t* Out = Row.data();
        for (int32_t X = 0; X < Bitmap.Width(); ++X) {
            const uint8_t Index = In[X];
            const TRGB Colour = Colours[Index];
            *Out++ = Colour.R;
            *Out++ = Colour.G;
            *Out++ = Colour.B;
            if (Alpha)
                *Out++ = Index == 0 ? 0 : 255;
        }
        Check(spng_encode_row(Ctx, Row.data(), RowBytes), "row");
    }

    int Error = 0;
    std::size_t Size = 0;
    std::unique_ptr<void, decltype(&std::free)> Bytes(spng_get_png_buffer(Ctx, &Size, &Error),
                                                      &std::free);
    if (!Bytes)
        Check(Error ? Error : SPNG_EINTERNAL, "finish");
    return std::string(static_cast<const char*>(Bytes.get()), Size);
}

void SavePngFile(const TBitmap& Bitmap, const std::filesystem::path& File,
                 const TPngOptions& Options) {
    WriteFileAtomic(File, EncodePng(Bitmap, Options));
}

} // namespace polyforge
