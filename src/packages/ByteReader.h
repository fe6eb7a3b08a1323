#pragma once
// The one cursor through which the package reader reads every byte: bounds-checked,
// little-endian, and every failure names what was read and at which file offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace polyforge {

using TGuid = std::array<uint8_t, 16>;

// Grows the window of a cursor on demand (the table reader fills it from the file in
// large reads). Extend makes at least MinimumSize bytes from the window's start available
// and reports the new window; false when the source has no more bytes.
class IByteWindowSource {
public:
    virtual ~IByteWindowSource() = default;
    virtual bool Extend(std::size_t MinimumSize, const uint8_t*& Data, std::size_t& Size) = 0;
};

class TByteReader {
public:
    TByteReader() = default;
    // BaseOffset is the file offset of Data[0]; it only serves error messages.
    TByteReader(const uint8_t* Data, std::size_t Size, uint64_t BaseOffset = 0);
    explicit TByteReader(std::span<const uint8_t> Data, uint64_t BaseOffset = 0);
    // A window of Limit bytes of which Size are loaded; Source loads the rest when needed.
    TByteReader(IByteWindowSource& Source, const uint8_t* Data, std::size_t Size, std::size_t Limit,
                uint64_t BaseOffset);

    std::size_t Position() const { return FPos; }
    // Bytes the cursor can ever reach (loaded or not).
    std::size_t Size() const { return FLimit; }
    std::size_t Remaining() const { return FLimit - FPos; }
    uint64_t BaseOffset() const { return FBase; }
    uint64_t FileOffset() const { return FBase + FPos; }

    void Seek(std::size_t Position, std::string_view What = "position") {
        if (Position > FLimit)
            FailSeek(Position, What);
        FPos = Position;
    }
    void Skip(std::size_t Count, std::string_view What = "bytes") {
        if (Count > Remaining())
            Fail(Count, What);
        FPos += Count;
    }
    // Fails unless Count bytes remain; for checking a count before allocating for it.
    void Require(uint64_t Count, std::string_view What) const;

    // The common cases inline (bytes already loaded; a one-byte compact index), the rest
    // through the checked reads.
    uint8_t ReadByte(std::string_view What = "byte") {
        if (FPos < FSize)
            return FData[FPos++];
        return ReadByteChecked(What);
    }
    uint16_t ReadWord(std::string_view What = "16-bit value");
    int32_t ReadInteger(std::string_view What = "32-bit value") {
        return static_cast<int32_t>(ReadDword(What));
    }
    uint32_t ReadDword(std::string_view What = "32-bit value") {
        if (FPos <= FSize && FSize - FPos >= 4) {
            const uint8_t* p = FData + FPos;
            FPos += 4;
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        return ReadDwordChecked(What);
    }
    float ReadFloat(std::string_view What = "float");
    void ReadQword(std::string_view What = "64-bit value");
    TGuid ReadGuid(std::string_view What = "GUID");
    // 1 to 5 bytes; never more.
    int32_t ReadCompactIndex(std::string_view What = "compact index") {
        if (FPos < FSize) {
            const uint8_t b = FData[FPos];
            if ((b & 0x40) == 0) {
                ++FPos;
                const int32_t magnitude = b & 0x3F;
                return (b & 0x80) ? -magnitude : magnitude;
            }
            if (FSize - FPos >= 2 && (FData[FPos + 1] & 0x80) == 0) {
                const int32_t magnitude = (b & 0x3F) | (FData[FPos + 1] << 6);
                FPos += 2;
                return (b & 0x80) ? -magnitude : magnitude;
            }
        }
        return ReadCompactIndexChecked(What);
    }
    // Bytes up to a zero byte (the zero is consumed, not returned).
    std::string ReadZString(std::string_view What = "string");
    // A compact index whose low 8 bits give the length, then that many bytes.
    std::string ReadSizedString(std::string_view What = "string");
    void ReadBuffer(void* Dest, std::size_t Count, std::string_view What = "bytes");
    // A view of the next Count bytes, valid while the underlying data lives.
    std::span<const uint8_t> ReadBytes(std::size_t Count, std::string_view What = "bytes");

private:
    uint8_t ReadByteChecked(std::string_view What);
    uint32_t ReadDwordChecked(std::string_view What);
    int32_t ReadCompactIndexChecked(std::string_view What);
    // Makes Count bytes at the position loaded, or throws naming What.
    void Need(std::size_t Count, std::string_view What);
    [[noreturn]] void Fail(std::size_t Count, std::string_view What) const;
    [[noreturn]] void FailSeek(std::size_t Position, std::string_view What) const;

    IByteWindowSource* FSource = nullptr;
    const uint8_t* FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FLimit = 0;
    std::size_t FPos = 0;
    uint64_t FBase = 0;
};

} // namespace polyforge
