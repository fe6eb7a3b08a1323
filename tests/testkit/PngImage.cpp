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
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> Context(spng_ctx_new(0), &spng_ctx_free);
    if (!Context)
        throw std::runtime_error("no PNG decoder");
    spng_ctx* Ctx = Context.get();
    Check(spng_set_png_buffer(Ctx, Bytes.data(), Bytes.size()));
    spng_ihdr Header{};
    Check(spng_get_ihdr(Ctx, &Header));
    std::size_t Size = 0;
    Check(spng_decoded_image_size(Ctx, SPNG_FMT_RGBA8, &Size));
    TPngImage Image;
    Image.Width = Header.width;
    Image.Height = Header.height;
    Image.ColorType = Header.color_type;
    Image.Rgba.resize(Size);
    Check(spng_decode_image(Ctx, Image.Rgba.data(), Size, SPNG_FMT_RGBA8, 0));
    return Image;
}

TPngImage ReadPngFile(const std::filesystem::path& File) {
    return DecodePng(ReadWholeFile(File));
}

} // namespace polyforge::testkit
