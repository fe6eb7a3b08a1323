#include "packages/ByteReader.h"

#include "packages/PackageErrors.h"

#include <cstring>

namespace polyforge {

TByteReader::TByteReader(const uint8_t* Data, std::size_t Size, uint64_t BaseOffset)
    : FData(Data), FSize(Data ? Size : 0), FLimit(FSize), FBase(BaseOffset) {}

TByteReader::TByteReader(std::span<const uint8_t> Data, uint64_t BaseOffset)
    : TByteReader(Data.data(), Data.size(), BaseOffset) {}

TByteReader::TByteReader(IByteWindowSource& Source, const uint8_t* Data, std::size_t Size,
                         std::size_t Limit, uint64_t BaseOffset)
    : FSource(&Source), FData(Data), FSize(Size), FLimit(Limit < Size ? Size : Limit),
      FBase(BaseOffset) {}

void TByteReader::Fail(std::size_t Count, std::string_view What) const {
    throw EUTReadError("Stream read error: " + std::string(What) + " at offset " +
                       std::to_string(FileOffset()) + " needs " + std::to_string(Count) +
                       " bytes, " + std::to_string(Remaining()) + " left");
}

void TByteReader::Need(std::size_t Count, std::string_view What) {
    // Seek and Skip may move past the loaded part of a window.
    if (FPos <= FSize && Count <= FSize - FPos)
        return;
    if (Count > FLimit - FPos || FSource == nullptr)
        Fail(Count, What);
    const uint8_t* data = FData;
    std::size_t size = FSize;
    if (!FSource->Extend(FPos + Count, data, size) || size < FPos + Count)
        Fail(Count, What);
    FData = data;
    FSize = size < FLimit ? size : FLimit;
}

void TByteReader::Require(uint64_t Count, std::string_view What) const {
    if (Count > Remaining())
        throw EUTReadError("Stream read error: " + std::string(What) + " at offset " +
                           std::to_string(FileOffset()) + " needs " + std::to_string(Count) +
                           " bytes, " + std::to_string(Remaining()) + " left");
}

void TByteReader::FailSeek(std::size_t Position, std::string_view What) const {
    throw EUTReadError("Stream read error: " + std::string(What) + " " + std::to_string(Position) +
                       " lies past the end of " + std::to_string(FLimit) + " bytes at offset " +
                       std::to_string(FBase));
}

uint8_t TByteReader::ReadByteChecked(std::string_view What) {
    Need(1, What);
    return FData[FPos++];
}

uint16_t TByteReader::ReadWord(std::string_view What) {
    Need(2, What);
    const uint8_t* p = FData + FPos;
    FPos += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t TByteReader::ReadDwordChecked(std::string_view What) {
    Need(4, What);
    const uint8_t* p = FData + FPos;
    FPos += 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

float TByteReader::ReadFloat(std::string_view What) {
    const uint32_t bits = ReadDword(What);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void TByteReader::ReadQword(std::string_view What) {
    Need(8, What);
    FPos += 8;
}

TGuid TByteReader::ReadGuid(std::string_view What) {
    TGuid guid;
    ReadBuffer(guid.data(), guid.size(), What);
    return guid;
}

int32_t TByteReader::ReadCompactIndexChecked(std::string_view What) {
    uint8_t b = ReadByte(What);
    const bool negative = (b & 0x80) != 0;
    uint32_t value = b & 0x3F;
    if (b & 0x40) {
        int shift = 6;
        for (int i = 1; i < 5; ++i) {
            b = ReadByte(What);
            if (i < 4) {
                value |= static_cast<uint32_t>(b & 0x7F) << shift;
                shift += 7;
                if ((b & 0x80) == 0)
                    break;
            } else {
                // The fifth byte carries bits 27 to 34; the ones above 31 are lost.
                value |= static_cast<uint32_t>(b) << shift;
            }
        }
    }
    const int32_t magnitude = static_cast<int32_t>(value);
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude)) : magnitude;
}

std::string TByteReader::ReadZString(std::string_view What) {
    std::string text;
    for (;;) {
        // Scan the loaded part at once; fetch more only when the zero is not there yet.
        Need(1, What);
        const uint8_t* start = FData + FPos;
        const void* zero = std::memchr(start, 0, FSize - FPos);
        if (zero) {
            const std::size_t length = static_cast<const uint8_t*>(zero) - start;
            text.append(reinterpret_cast<const char*>(start), length);
            FPos += length + 1;
            return text;
        }
        const std::size_t length = FSize - FPos;
        text.append(reinterpret_cast<const char*>(start), length);
        FPos += length;
    }
}

std::string TByteReader::ReadSizedString(std::string_view What) {
    const std::size_t length = static_cast<uint32_t>(ReadCompactIndex(What)) & 0xFFu;
    const auto bytes = ReadBytes(length, What);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void TByteReader::ReadBuffer(void* Dest, std::size_t Count, std::string_view What) {
    if (Count == 0)
        return;
    std::memset(Dest, 0, Count);
    Need(Count, What);
    std::memcpy(Dest, FData + FPos, Count);
    FPos += Count;
}

std::span<const uint8_t> TByteReader::ReadBytes(std::size_t Count, std::string_view What) {
    if (Count == 0)
        return {};
    Need(Count, What);
    std::span<const uint8_t> bytes(FData + FPos, Count);
    FPos += Count;
    return bytes;
}

} // namespace polyforge
