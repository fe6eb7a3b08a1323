#include "testkit/PngImage.h"

#include "testkit/PrefabText.h"

#include <memory>
#include <spng.h>
#include <stdexcept>

namespace polyforge::testkit {

namespace {

void Check(int Error) {
    if (Error != 0)
        throw std::runtime_error(std::string("PNG not readable: ") + spng_strerror(Error));
}

} // namespace

TPngImage DecodePng(const std::string& Bytes) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), &spng_ctx_free);
    if (!context)
        throw std::runtime_error("no PNG decoder");
    spng_ctx* ctx = context.get();
    Check(spng_set_png_buffer(ctx, Bytes.data(), Bytes.size()));
    spng_ihdr header{};
    Check(spng_get_ihdr(ctx, &header));
    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size));
    TPngImage image;
    image.Width = header.width;
    image.Height = header.height;
    image.ColorType = header.color_type;
    image.Rgba.resize(size);
    Check(spng_decode_image(ctx, image.Rgba.data(), size, SPNG_FMT_RGBA8, 0));
    return image;
}

TPngImage ReadPngFile(const std::filesystem::path& File) {
    return DecodePng(ReadWholeFile(File));
}

} // namespace polyforge::testkit
