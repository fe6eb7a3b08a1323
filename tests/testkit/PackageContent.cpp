#include "testkit/PackageContent.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace polyforge::testkit {

namespace {

uint32_t Mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

uint8_t SideBits(int32_t side) {
    return side > 0 ? static_cast<uint8_t>(std::bit_width(static_cast<uint32_t>(side)) - 1) : 0;
}

void WriteMipList(ObjectWriter& out, const PackageWriter& package, const std::vector<TMip>& mips,
                  std::size_t& countAt, std::vector<TMipLayout>& layouts) {
    countAt = out.Size();
    out.Byte(static_cast<uint8_t>(mips.size()));
    // The game writes a skip position before each mip's data from file version 62 on.
    const bool withPosition = package.FileVersion() >= 62;
    for (const auto& mip : mips) {
        TMipLayout l;
        if (withPosition) {
            l.PositionField = out.Size();
            out.FileOffsetOf(0);
        }
        l.SizeField = out.Size();
        out.Compact(mip.StoredDataSize.value_or(static_cast<int32_t>(mip.Data.size())));
        l.DataStart = out.Size();
        out.Bytes(mip.Data);
        if (withPosition)
            out.RepointFileOffset(l.PositionField, out.Size());
        l.WidthField = out.Size();
        out.Int(mip.Width);
        l.HeightField = out.Size();
        out.Int(mip.Height);
        out.Byte(mip.UBits);
        out.Byte(mip.VBits);
        layouts.push_back(l);
    }
}

// Stored positions that must not be moved by the object's file offset.
void ApplyAbsolutePositions(TObjectData& data, const std::vector<TMip>& mips,
                            const std::vector<TMipLayout>& layouts) {
    for (std::size_t i = 0; i < mips.size(); ++i) {
        if (!mips[i].StoredPositionAfterData)
            continue;
        const std::size_t field = layouts[i].PositionField;
        std::erase(data.OffsetFixups, field);
        PatchInt32(data.Bytes, field, *mips[i].StoredPositionAfterData);
    }
}

} // namespace

std::vector<TRgba> ProceduralPalette(uint32_t seed) {
    std::vector<TRgba> colors(256);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t h = Mix(seed * 256u + i);
        colors[i] = TRgba{static_cast<uint8_t>(i), static_cast<uint8_t>(h & 0xFF),
                          static_cast<uint8_t>((h >> 8) & 0xFF), 0};
    }
    return colors;
}

std::vector<uint8_t> ProceduralPixels8(int32_t width, int32_t height, uint32_t seed) {
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(height, 0));
    std::vector<uint8_t> pixels(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            pixels[y * w + x] = static_cast<uint8_t>((x * 7 + y * 13 + (x ^ y) + seed * 31) & 0xFF);
    return pixels;
}

std::size_t Dxt1DataSize(int32_t width, int32_t height) {
    const auto across = static_cast<std::size_t>(std::max((width + 3) / 4, 1));
    const auto down = static_cast<std::size_t>(std::max((height + 3) / 4, 1));
    return across * down * 8;
}

std::vector<uint8_t> ProceduralDxt1(int32_t width, int32_t height, uint32_t seed) {
    const std::size_t size = Dxt1DataSize(width, height);
    std::vector<uint8_t> data(size);
    for (std::size_t block = 0; block * 8 < size; ++block) {
        const uint32_t h = Mix(seed * 0x9E3779B9u + static_cast<uint32_t>(block));
        auto c0 = static_cast<uint16_t>(h & 0xFFFF);
        auto c1 = static_cast<uint16_t>(h >> 16);
        const bool fourColours = block % 2 == 0;
        if (fourColours ? c0 <= c1 : c0 > c1)
            std::swap(c0, c1);
        if (fourColours && c0 == c1) {
            if (c0 == 0xFFFF)
                --c1;
            else
                ++c0;
        }
        const uint32_t bits = Mix(h);
        uint8_t* b = data.data() + block * 8;
        b[0] = static_cast<uint8_t>(c0 & 0xFF);
        b[1] = static_cast<uint8_t>(c0 >> 8);
        b[2] = static_cast<uint8_t>(c1 & 0xFF);
        b[3] = static_cast<uint8_t>(c1 >> 8);
        for (int r = 0; r < 4; ++r)
            b[4 + r] = static_cast<uint8_t>((bits >> (8 * r)) & 0xFF);
    }
    return data;
}

std::vector<uint8_t> ProceduralMipData(uint8_t format, int32_t width, int32_t height,
                                       uint32_t seed) {
    if (format == KFormatP8)
        return ProceduralPixels8(width, height, seed);
    if (format == KFormatDxT1)
        return ProceduralDxt1(width, height, seed);
    std::vector<uint8_t> data(static_cast<std::size_t>(std::max(width, 0)) *
                              static_cast<std::size_t>(std::max(height, 0)) * 4);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 3 + seed) & 0xFF);
    return data;
}

TMip SizedMip(int32_t width, int32_t height) {
    TMip mip;
    mip.Width = width;
    mip.Height = height;
    mip.UBits = SideBits(width);
    mip.VBits = SideBits(height);
    return mip;
}

std::vector<TMip> MipChain(uint8_t format, int32_t width, int32_t height, int count,
                           uint32_t seed) {
    std::vector<TMip> mips;
    int32_t w = width, h = height;
    for (int i = 0;; ++i) {
        if (count > 0 && i >= count)
            break;
        TMip mip = SizedMip(w, h);
        mip.Data = ProceduralMipData(format, w, h, seed + static_cast<uint32_t>(i));
        mips.push_back(std::move(mip));
        if (count <= 0 && w <= 1 && h <= 1)
            break;
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return mips;
}

std::vector<TMip> RecipeMips(const TTextureRecipe& recipe) {
    if (!recipe.Mips.empty())
        return recipe.Mips;
    return MipChain(recipe.Format, recipe.Width, recipe.Height, recipe.MipCount, recipe.Seed);
}

std::vector<TMip> RecipeCompMips(const TTextureRecipe& recipe) {
    if (!recipe.HasComp)
        return {};
    if (!recipe.CompMips.empty())
        return recipe.CompMips;
    return MipChain(recipe.CompFormat, recipe.Width, recipe.Height, recipe.CompMipCount,
                    recipe.Seed + 1000u);
}

TObjectData TextureData(PackageWriter& package, const TTextureRecipe& recipe,
                        TTextureLayout* layout) {
    const auto mips = RecipeMips(recipe);
    const auto compMips = RecipeCompMips(recipe);
    const int32_t usize = mips.empty() ? recipe.Width : mips.front().Width;
    const int32_t vsize = mips.empty() ? recipe.Height : mips.front().Height;

    PropertyListBuilder props(package);
    if (recipe.Palette != 0)
        props.Object("Palette", recipe.Palette);
    if (recipe.Format != 0)
        props.Byte("Format", recipe.Format);
    props.Byte("UBits", SideBits(usize))
        .Byte("VBits", SideBits(vsize))
        .Int("USize", usize)
        .Int("VSize", vsize)
        .Int("UClamp", usize)
        .Int("VClamp", vsize);
    if (recipe.HasComp)
        props.Bool("bHasComp", true).Byte("CompFormat", recipe.CompFormat);
    if (recipe.ExtraProperties)
        recipe.ExtraProperties(props);

    ObjectWriter out;
    out.Bytes(props.Finish());
    TTextureLayout local;
    TTextureLayout& l = layout ? *layout : local;
    l = TTextureLayout{};
    WriteMipList(out, package, mips, l.MipCountAt, l.Mips);
    if (recipe.HasComp)
        WriteMipList(out, package, compMips, l.CompMipCountAt, l.CompMips);
    if (recipe.ClassName == "FireTexture") {
        l.SparkCountAt = out.Size();
        out.Compact(static_cast<int32_t>(recipe.Sparks.size()));
        for (const auto& spark : recipe.Sparks)
            out.Bytes(spark);
    }
    TObjectData data = std::move(out).Finish();
    ApplyAbsolutePositions(data, mips, l.Mips);
    ApplyAbsolutePositions(data, compMips, l.CompMips);
    return data;
}

int32_t AddTexture(PackageWriter& package, std::string_view name, const TTextureRecipe& recipe,
                   int32_t outer) {
    return package.AddExport(recipe.ClassName, name, outer, TextureData(package, recipe));
}

TObjectData PaletteData(PackageWriter& package, const std::vector<TRgba>& colors) {
    ObjectWriter out;
    out.Bytes(EmptyPropertyList(package));
    out.Compact(static_cast<int32_t>(colors.size()));
    for (const auto& c : colors) {
        out.Byte(c.R);
        out.Byte(c.G);
        out.Byte(c.B);
        out.Byte(c.A);
    }
    return std::move(out).Finish();
}

int32_t AddPalette(PackageWriter& package, std::string_view name, const std::vector<TRgba>& colors,
                   int32_t outer) {
    return package.AddExport("Palette", name, outer, PaletteData(package, colors));
}

TObjectData FontData(PackageWriter& package, const std::vector<TFontPage>& pages) {
    ObjectWriter out;
    out.Bytes(EmptyPropertyList(package));
    out.Byte(static_cast<uint8_t>(pages.size()));
    for (const auto& page : pages) {
        out.Compact(page.Texture);
        out.Compact(static_cast<int32_t>(page.Characters.size()));
        for (const auto& glyph : page.Characters)
            for (int32_t v : glyph)
                out.Int(v);
    }
    return std::move(out).Finish();
}

int32_t AddFont(PackageWriter& package, std::string_view name, const std::vector<TFontPage>& pages,
                int32_t outer) {
    return package.AddExport("Font", name, outer, FontData(package, pages));
}

} // namespace polyforge::testkit
