#pragma once
// Palette, font and texture objects: the data that follows their property list, decoded
// into colours, glyph records and one bitmap per mip.

#include "packages/Bitmap.h"
#include "packages/PackageObject.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace polyforge {

// Texture formats the decoder knows; others give blank 24-bit mips.
inline constexpr int32_t KTexfP8 = 0;
inline constexpr int32_t KTexfDxT1 = 3;

struct TUTColor {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;
};

class TUTObjectClassPalette : public TUTObject {
public:
    using TUTObject::TUTObject;

    int32_t ColorCount = 0;
    std::vector<TUTColor> Colors;

    // The first 256 colours (black beyond ColorCount).
    TPalette GetPaletteHandle();
    // The same, read once (with a counted read) and kept after the last release: textures
    // that share this palette do not read it again.
    std::shared_ptr<const TPalette> SharedPaletteHandle();

protected:
    void InitializeObject() override;
    void InterpretObject() override;
    void DoReleaseObject() override;

private:
    std::shared_ptr<const TPalette> FHandle;
};

struct TUTFontCharacter {
    int32_t Texture = 0; // object reference of the page texture
    int32_t StartU = 0;
    int32_t StartV = 0;
    int32_t USize = 0;
    int32_t VSize = 0;
};

class TUTObjectClassFont : public TUTObject {
public:
    using TUTObject::TUTObject;

    std::vector<TUTFontCharacter> Characters;

protected:
    void InitializeObject() override;
    void InterpretObject() override;
    void DoReleaseObject() override;
};

class TUTObjectClassTexture : public TUTObject {
public:
    using TUTObject::TUTObject;

    // Largest first, as stored. Held by value: a texture read again after its release reuses
    // the room of its bitmaps instead of allocating each anew.
    std::vector<TBitmap> Mips;
    std::vector<TBitmap> CompMips;

    int32_t MipCount();
    // The mip's bitmap, owned by the texture until its last ReleaseObject; nullptr out of range.
    const TBitmap* GetMip(int32_t Index);
    // Writes a mip as a Windows bitmap file (through a temporary name beside it).
    virtual void SaveMip(int32_t Index, const std::filesystem::path& FileName);
    virtual void SaveCompMip(int32_t Index, const std::filesystem::path& FileName);

    // Decodes one mip's data of DataSize bytes at the buffer's position into Bitmap (nothing
    // to do for an 8-bit bitmap that already borrows those bytes).
    void DecodeMip(int32_t Format, int32_t DataSize, TBitmap& Bitmap);

protected:
    void InitializeObject() override;
    void InterpretObject() override;
    void DoReleaseObject() override;

private:
    void ReadMips(std::vector<TBitmap>& List, int32_t Format, const char* What);
    // The palette of the texture's own "palette" object, when it has one.
    std::shared_ptr<const TPalette> FindPalette();
    // Name gives the mip's name for a message; called only on failure.
    void CheckMipData(int32_t Format, int32_t DataSize, int32_t Width, int32_t Height,
                      const std::function<std::string()>& Name);
    std::shared_ptr<const TPalette> FPalette;
    bool FPaletteResolved = false;
    uint64_t FUnbackedPixels = 0;
};

class TUTObjectClassFireTexture : public TUTObjectClassTexture {
public:
    using TUTObjectClassTexture::TUTObjectClassTexture;

    std::vector<std::array<uint8_t, 8>> Sparks;

protected:
    void InitializeObject() override;
    void InterpretObject() override;
    void DoReleaseObject() override;
};

// The texture, palette and font classes by package class name, for the table of known
// classes.
std::vector<TUTKnownClass> TextureClasses();

// Decoders over raw pixel data, also used on their own. Palettised: Width x Height indexes,
// rows from the top, into an 8-bit bitmap. DXT1: (Width+3)/4 x (Height+3)/4 blocks of 8 bytes
// into a 24-bit bitmap. Both throw EUTReadError when Source holds too few bytes.
void DecodeP8(TByteReader& Source, TBitmap& Bitmap);
void DecodeDXT1(TByteReader& Source, TBitmap& Bitmap);
// Bytes the two formats need for a mip of that size.
uint64_t P8DataSize(int32_t Width, int32_t Height);
uint64_t DXT1DataSize(int32_t Width, int32_t Height);

} // namespace polyforge
