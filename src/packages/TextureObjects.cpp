#include "packages/TextureObjects.h"

#include "packages/DefinitionObjects.h"
#include "packages/Dxt1.h"
#include "packages/Package.h"
#include "packages/PackageErrors.h"

#include <algorithm>
#include <cstring>

namespace polyforge {

namespace {

// From this file version on, each mip starts with the file position after its pixel data.
constexpr uint16_t KFirstMipPositionVersion = 62;
constexpr std::size_t KFontCharacterSize = 16;
constexpr std::size_t KSparkSize = 8;
constexpr std::size_t KMipTrailerSize = 4 + 4 + 2;

// Fails unless Count items of ItemSize bytes fit in what Source has left.
void RequireItems(const TByteReader& Source, int32_t Count, std::size_t ItemSize,
                  const std::string& What) {
    if (Count < 0)
        throw EUTInvalidData(What + " count " + std::to_string(Count) + " is negative");
    Source.Require(static_cast<uint64_t>(Count) * ItemSize, What);
}

} // namespace

// --- palette ----------------------------------------------------------------------------

void TUTObjectClassPalette::InitializeObject() {
    TUTObject::InitializeObject();
    ColorCount = 0;
    Colors.clear();
}

void TUTObjectClassPalette::InterpretObject() {
    TUTObject::InterpretObject();
    TByteReader& in = Buffer();
    const int32_t count = in.ReadCompactIndex("palette colour count");
    RequireItems(in, count, 4, "palette colour");
    ColorCount = count;
    Colors.resize(static_cast<std::size_t>(count));
    const uint8_t* bytes = in.ReadBytes(Colors.size() * 4, "palette colour").data();
    for (auto& c : Colors) {
        c = TUTColor{bytes[0], bytes[1], bytes[2], bytes[3]};
        bytes += 4;
    }
}

void TUTObjectClassPalette::DoReleaseObject() {
    ColorCount = 0;
    Colors.clear();
    TUTObject::DoReleaseObject();
}

TPalette TUTObjectClassPalette::GetPaletteHandle() {
    CheckReadObject();
    TPalette palette{};
    const std::size_t n = std::min<std::size_t>(Colors.size(), palette.size());
    for (std::size_t i = 0; i < n; ++i)
        palette[i] = TRGB{Colors[i].R, Colors[i].G, Colors[i].B};
    return palette;
}

std::shared_ptr<const TPalette> TUTObjectClassPalette::SharedPaletteHandle() {
    if (!FHandle) {
        TUTObjectRead read(*this);
        FHandle = std::make_shared<const TPalette>(GetPaletteHandle());
    }
    return FHandle;
}

// --- font -------------------------------------------------------------------------------

void TUTObjectClassFont::InitializeObject() {
    TUTObject::InitializeObject();
    Characters.clear();
}

void TUTObjectClassFont::InterpretObject() {
    TUTObject::InterpretObject();
    TByteReader& in = Buffer();
    const uint8_t pages = in.ReadByte("font page count");
    Characters.clear();
    Characters.reserve(256);
    for (uint8_t page = 0; page < pages; ++page) {
        const int32_t texture = in.ReadCompactIndex("font page texture");
        const int32_t count = in.ReadCompactIndex("font character count");
        RequireItems(in, count, KFontCharacterSize, "font character");
        for (int32_t i = 0; i < count; ++i) {
            TUTFontCharacter c;
            c.Texture = texture;
            c.StartU = in.ReadInteger("font character");
            c.StartV = in.ReadInteger("font character");
            c.USize = in.ReadInteger("font character");
            c.VSize = in.ReadInteger("font character");
            Characters.push_back(c);
        }
    }
    Characters.shrink_to_fit();
}

void TUTObjectClassFont::DoReleaseObject() {
    Characters.clear();
    TUTObject::DoReleaseObject();
}

// --- texture ----------------------------------------------------------------------------

uint64_t P8DataSize(int32_t Width, int32_t Height) {
    return static_cast<uint64_t>(std::max(Width, 0)) * static_cast<uint64_t>(std::max(Height, 0));
}

namespace {

uint64_t BlocksAcross(int32_t Side) {
    return std::max<uint64_t>((static_cast<uint64_t>(std::max(Side, 0)) + 3) / 4, 1);
}

} // namespace

uint64_t DXT1DataSize(int32_t Width, int32_t Height) {
    return BlocksAcross(Width) * BlocksAcross(Height) * 8;
}

void DecodeP8(TByteReader& Source, TBitmap& Bitmap) {
    Bitmap.SetBitsPerPixel(8);
    // Rows have no padding, so the indexes are one block.
    const auto bytes = Source.ReadBytes(
        static_cast<std::size_t>(P8DataSize(Bitmap.Width(), Bitmap.Height())), "palette indexes");
    if (!bytes.empty())
        std::memcpy(Bitmap.Bits(), bytes.data(), bytes.size());
}

void DecodeDXT1(TByteReader& Source, TBitmap& Bitmap) {
    Bitmap.SetBitsPerPixel(24);
    const uint8_t* blocks =
        Source.ReadBytes(DXT1DataSize(Bitmap.Width(), Bitmap.Height()), "DXT1 blocks").data();
    DecodeDXT1Blocks(blocks, Bitmap, BestDXT1Decoder());
}

void TUTObjectClassTexture::InitializeObject() {
    TUTObject::InitializeObject();
    Mips.clear();
    CompMips.clear();
    FPalette.reset();
    FPaletteResolved = false;
}

void TUTObjectClassTexture::InterpretObject() {
    TUTObject::InterpretObject();
    FPalette.reset();
    FPaletteResolved = false;
    FUnbackedPixels = 0;
    const TUTPropertyList& properties = TUTObject::Properties();
    ReadMips(Mips, VarToInteger(properties.GetPropertyValueDef("Format", uint8_t{0})), "mip");
    if (VarToBoolean(properties.GetPropertyValue("bHasComp")))
        ReadMips(CompMips, VarToInteger(properties.GetPropertyValueDef("CompFormat", uint8_t{0})),
                 "compressed mip");
}

void TUTObjectClassTexture::ReadMips(std::vector<TBitmap>& List, int32_t Format, const char* What) {
    TByteReader& in = Buffer();
    const auto name = [&](uint8_t i) { return std::string(What) + " " + std::to_string(i); };
    const uint8_t count = in.ReadByte("mip count");
    List.clear();
    List.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        int64_t after = 0;
        const bool positioned = Package().FileVersion() >= KFirstMipPositionVersion;
        if (positioned)
            after = static_cast<int64_t>(in.ReadInteger("mip end position")) -
                    static_cast<int64_t>(DataOffset());
        const int32_t dataSize = in.ReadCompactIndex("mip data size");
        const std::size_t start = in.Position();
        if (dataSize < 0 || static_cast<std::size_t>(dataSize) > in.Size() - start)
            throw EUTInvalidData("Data size " + std::to_string(dataSize) + " of " + name(i) +
                                 " of " + GetObjectName() + " runs past its object");
        if (!positioned)
            after = static_cast<int64_t>(start) + dataSize;
        if (after < static_cast<int64_t>(start) || after > static_cast<int64_t>(in.Size()))
            throw EUTInvalidData("End position of " + name(i) + " of " + GetObjectName() +
                                 " lies outside its object");
        in.Seek(static_cast<std::size_t>(after), "mip end position");
        const int32_t width = in.ReadInteger("mip width");
        const int32_t height = in.ReadInteger("mip height");
        if (width < 0 || height < 0 || width > TBitmap::KMaxSide || height > TBitmap::KMaxSide)
            throw EUTInvalidData("Size " + std::to_string(width) + " x " + std::to_string(height) +
                                 " of " + name(i) + " of " + GetObjectName() + " is outside 0.." +
                                 std::to_string(TBitmap::KMaxSide));
        CheckMipData(Format, dataSize, width, height, [&] { return name(i); });
        const uint64_t pixels = P8DataSize(width, height);
        in.Seek(start);
        TBitmap bitmap;
        if (dataSize > 0 && Format == KTexfP8) {
            // The indexes are used where the object's data holds them (CheckMipData made
            // sure they are there): that data lives until the mips are freed.
            bitmap = TBitmap(width, height, 8, TBitmap::TBorrowedPixels{},
                             in.ReadBytes(pixels, "palette indexes").data());
            in.Seek(start);
        } else if (dataSize > 0 && Format == KTexfDxT1) {
            // The decoder writes every pixel.
            bitmap = TBitmap(width, height, 24, TBitmap::TUndefinedPixels{},
                             Package().Buffers().Take(pixels * 3));
        } else {
            // Other formats and mips without data stay blank.
            bitmap = TBitmap(width, height, Format == KTexfP8 ? 8 : 24);
        }
        DecodeMip(Format, dataSize, bitmap);
        List.push_back(std::move(bitmap));
        in.Seek(static_cast<std::size_t>(after));
        in.Skip(KMipTrailerSize, "mip trailer");
    }
}

void TUTObjectClassTexture::CheckMipData(int32_t Format, int32_t DataSize, int32_t Width,
                                         int32_t Height, const std::function<std::string()>& Name) {
    // Bitmaps are sized from the file, so their pixels must be paid for by the file: data
    // for at least half a byte per pixel (the least any format stores), or, for mips without
    // data, no more than one largest bitmap per texture in all.
    const uint64_t pixels = P8DataSize(Width, Height);
    if (DataSize == 0) {
        FUnbackedPixels += pixels;
        constexpr uint64_t KLimit = static_cast<uint64_t>(TBitmap::KMaxSide) * TBitmap::KMaxSide;
        if (FUnbackedPixels > KLimit)
            throw EUTInvalidData("The mips without data of " + GetObjectName() +
                                 " add up to more than " + std::to_string(KLimit) + " pixels");
        return;
    }
    const uint64_t needed = Format == KTexfP8     ? pixels
                            : Format == KTexfDxT1 ? DXT1DataSize(Width, Height)
                                                  : (pixels + 1) / 2;
    if (needed > static_cast<uint64_t>(DataSize))
        throw EUTInvalidData("Data of " + std::to_string(DataSize) + " bytes of " + Name() +
                             " of " + GetObjectName() + " cannot hold " + std::to_string(Width) +
                             " x " + std::to_string(Height) + " pixels of format " +
                             std::to_string(Format));
}

std::shared_ptr<const TPalette> TUTObjectClassTexture::FindPalette() {
    if (FPaletteResolved)
        return FPalette;
    FPaletteResolved = true;
    FPalette.reset();
    const int32_t reference = VarToInteger(TUTObject::Properties().GetPropertyValue("palette"));
    // Only a palette export of this package; never this texture itself (no recursion).
    if (reference <= 0 || reference - 1 == ExportIndex())
        return FPalette;
    auto* row = Package().GetExport(reference - 1);
    if (!row)
        return FPalette;
    auto* palette = dynamic_cast<TUTObjectClassPalette*>(&row->UTObject());
    if (!palette)
        return FPalette;
    FPalette = palette->SharedPaletteHandle();
    return FPalette;
}

void TUTObjectClassTexture::DecodeMip(int32_t Format, int32_t DataSize, TBitmap& Bitmap) {
    TByteReader& in = Buffer();
    if (Format == KTexfP8) {
        Bitmap.SetBitsPerPixel(8);
        if (auto palette = FindPalette())
            Bitmap.SetPalette(std::move(palette));
    } else {
        Bitmap.SetBitsPerPixel(24);
    }
    if (DataSize <= 0)
        return;
    const std::size_t start = in.Position();
    if (Format == KTexfP8 || Format == KTexfDxT1) {
        const uint64_t needed = Format == KTexfP8 ? P8DataSize(Bitmap.Width(), Bitmap.Height())
                                                  : DXT1DataSize(Bitmap.Width(), Bitmap.Height());
        if (needed > static_cast<uint64_t>(DataSize))
            throw EUTInvalidData(
                "Mip data of " + std::to_string(DataSize) + " bytes of " + GetObjectName() +
                " cannot hold " + std::to_string(Bitmap.Width()) + " x " +
                std::to_string(Bitmap.Height()) + " pixels of format " + std::to_string(Format));
        auto bytes = in.ReadBytes(static_cast<std::size_t>(DataSize), "mip data");
        if (Format == KTexfP8 && Bitmap.Borrowed() && Bitmap.Pixels().data() == bytes.data())
            return; // the bitmap already reads these indexes in place
        TByteReader data(bytes, in.BaseOffset() + start);
        if (Format == KTexfP8)
            DecodeP8(data, Bitmap);
        else
            DecodeDXT1(data, Bitmap);
        in.Seek(start + data.Position());
        return;
    }
    in.Skip(static_cast<std::size_t>(DataSize), "mip data");
}

void TUTObjectClassTexture::DoReleaseObject() {
    for (auto* list : {&Mips, &CompMips}) {
        for (auto& mip : *list)
            Package().Buffers().GiveBack(mip.TakePixels());
        list->clear();
    }
    FPalette.reset();
    FPaletteResolved = false;
    TUTObject::DoReleaseObject();
}

int32_t TUTObjectClassTexture::MipCount() {
    CheckReadObject();
    return static_cast<int32_t>(Mips.size());
}

const TBitmap* TUTObjectClassTexture::GetMip(int32_t Index) {
    CheckReadObject();
    if (Index < 0 || static_cast<std::size_t>(Index) >= Mips.size())
        return nullptr;
    return &Mips[static_cast<std::size_t>(Index)];
}

void TUTObjectClassTexture::SaveMip(int32_t Index, const std::filesystem::path& FileName) {
    CheckReadObject();
    if (Index < 0 || static_cast<std::size_t>(Index) >= Mips.size())
        throw EAssertionFailed("Mip " + std::to_string(Index) + " of " + GetObjectName() +
                               " does not exist (UT_Packages)");
    SaveBitmapFile(Mips[static_cast<std::size_t>(Index)], FileName);
}

void TUTObjectClassTexture::SaveCompMip(int32_t Index, const std::filesystem::path& FileName) {
    CheckReadObject();
    if (Index < 0 || static_cast<std::size_t>(Index) >= CompMips.size())
        throw EAssertionFailed("Compressed mip " + std::to_string(Index) + " of " +
                               GetObjectName() + " does not exist (UT_Packages)");
    SaveBitmapFile(CompMips[static_cast<std::size_t>(Index)], FileName);
}

// --- fire texture -----------------------------------------------------------------------

void TUTObjectClassFireTexture::InitializeObject() {
    TUTObjectClassTexture::InitializeObject();
    Sparks.clear();
}

void TUTObjectClassFireTexture::InterpretObject() {
    TUTObjectClassTexture::InterpretObject();
    TByteReader& in = Buffer();
    const int32_t count = in.ReadCompactIndex("spark count");
    RequireItems(in, count, KSparkSize, "spark");
    Sparks.resize(static_cast<std::size_t>(count));
    for (auto& spark : Sparks)
        in.ReadBuffer(spark.data(), spark.size(), "spark");
}

void TUTObjectClassFireTexture::DoReleaseObject() {
    Sparks.clear();
    TUTObjectClassTexture::DoReleaseObject();
}

std::vector<TUTKnownClass> TextureClasses() {
    std::vector<TUTKnownClass> classes = {
        {"Palette", &ConstructUTObject<TUTObjectClassPalette>},
        {"Font", &ConstructUTObject<TUTObjectClassFont>},
        {"Texture", &ConstructUTObject<TUTObjectClassTexture>},
        {"FireTexture", &ConstructUTObject<TUTObjectClassFireTexture>}};
    for (const char* name :
         {"IceTexture", "WaterTexture", "WaveTexture", "WetTexture", "ScriptedTexture"})
        classes.push_back({name, &ConstructUTObject<TUTObjectClassTexture>});
    return classes;
}

} // namespace polyforge
