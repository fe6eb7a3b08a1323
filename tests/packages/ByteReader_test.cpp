// The byte cursor: little-endian values, the compact index's 5-byte cap, errors that name
// what was read and where, and windows grown on demand.

#include "packages/ByteReader.h"
#include "packages/PackageErrors.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace polyforge {
namespace {

TEST(ByteReader, CompactIndexNeverReadsMoreThanFiveBytes) {
    const std::vector<uint8_t> bytes = {0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA};
    TByteReader in(bytes);
    in.ReadCompactIndex();
    EXPECT_EQ(in.Position(), 5u);
    EXPECT_EQ(in.ReadByte(), 0xAA);
}

TEST(ByteReader, ValuesAreLittleEndianAndSizedStringsKeepTheLowLengthByte) {
    std::vector<uint8_t> bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12,
                                  0x00, 0x00, 0xC0, 0x3F, 0x6C, 0x04}; // compact 300, then 44 bytes
    bytes.resize(bytes.size() + 44, 'x');
    TByteReader in(bytes);
    EXPECT_EQ(in.ReadWord(), 0x1234);
    EXPECT_EQ(in.ReadInteger(), 0x12345678);
    EXPECT_EQ(in.ReadFloat(), 1.5f);
    EXPECT_EQ(in.ReadSizedString(), std::string(44, 'x'));
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteReader, RunningOutNamesWhatAndTheFileOffset) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    TByteReader in(bytes, 1000);
    in.Skip(4);
    try {
        in.ReadInteger("name count");
        FAIL() << "no error";
    } catch (const EUTReadError& e) {
        EXPECT_STREQ(e.what(),
                     "Stream read error: name count at offset 1004 needs 4 bytes, 2 left");
    }
    EXPECT_EQ(in.Position(), 4u); // nothing consumed by the failed read
    EXPECT_THROW(in.Seek(7), EUTReadError);
    EXPECT_THROW(in.Require(3, "table"), EUTReadError);
    EXPECT_THROW(TByteReader(bytes).ReadZString(), EUTReadError); // no terminating zero
}

// Hands out a file of Size bytes in windows of at least Step bytes.
class TSteppedSource : public IByteWindowSource {
public:
    TSteppedSource(std::vector<uint8_t> File, std::size_t Step)
        : FFile(std::move(File)), FStep(Step) {}
    TByteReader Reader() {
        FWindow.assign(FFile.begin(), FFile.begin() + static_cast<std::ptrdiff_t>(FStep));
        return TByteReader(*this, FWindow.data(), FWindow.size(), FFile.size(), 0);
    }
    bool Extend(std::size_t MinimumSize, const uint8_t*& Data, std::size_t& Size) override {
        ++Extensions;
        if (MinimumSize > FFile.size())
            return false;
        const std::size_t size =
            std::min(FFile.size(), std::max(MinimumSize, FWindow.size() + FStep));
        FWindow.assign(FFile.begin(), FFile.begin() + static_cast<std::ptrdiff_t>(size));
        Data = FWindow.data();
        Size = FWindow.size();
        return true;
    }
    int Extensions = 0;

private:
    std::vector<uint8_t> FFile, FWindow;
    std::size_t FStep;
};

// The compact index of Value: sign and 6 bits, then 7 bits a byte (8 in the fifth).
std::vector<uint8_t> CompactIndex(int32_t Value) {
    uint32_t m = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
    std::vector<uint8_t> out{
        static_cast<uint8_t>((Value < 0 ? 0x80 : 0) | (m & 0x3F) | (m >= 0x40 ? 0x40 : 0))};
    m >>= 6;
    for (int i = 1; m && i < 5; ++i, m >>= 7)
        out.push_back(static_cast<uint8_t>((m & 0x7F) | (i < 4 && m >= 0x80 ? 0x80 : 0)));
    return out;
}

TEST(ByteReader, CompactIndexesOfEveryLengthAndSign) {
    // Each value alone, in a row of all of them, and with a window that ends inside it.
    const int32_t values[] = {0,         1,         -1,         63,         -63,
                              64,        -64,       300,        8191,       -8191,
                              8192,      -8192,     1048575,    1048576,    -2000000,
                              134217727, 134217728, 2147483647, -2147483647};
    std::vector<uint8_t> all;
    for (const int32_t v : values) {
        SCOPED_TRACE(v);
        const auto bytes = CompactIndex(v);
        all.insert(all.end(), bytes.begin(), bytes.end());
        TByteReader in(bytes);
        EXPECT_EQ(in.ReadCompactIndex(), v);
        EXPECT_EQ(in.Remaining(), 0u);
        if (bytes.size() > 1) {
            TSteppedSource source(bytes, 1);
            TByteReader windowed = source.Reader();
            EXPECT_EQ(windowed.ReadCompactIndex(), v);
            EXPECT_EQ(windowed.Remaining(), 0u);
            TByteReader cut(bytes.data(), bytes.size() - 1);
            EXPECT_THROW(cut.ReadCompactIndex(), EUTReadError);
        }
    }
    TByteReader in(all);
    for (const int32_t v : values)
        EXPECT_EQ(in.ReadCompactIndex(), v);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteReader, WindowsGrowOnDemandUpToTheirLimit) {
    std::vector<uint8_t> file(100, 'a');
    file[60] = 0;
    TSteppedSource source(file, 16);
    TByteReader in = source.Reader();
    EXPECT_EQ(in.Size(), 100u);
    EXPECT_EQ(in.ReadZString(), std::string(60, 'a')); // the zero lies three windows on
    EXPECT_GE(source.Extensions, 1);
    in.Skip(39);
    const int before = source.Extensions;
    EXPECT_THROW(in.ReadWord(), EUTReadError);
    EXPECT_EQ(source.Extensions, before); // past the limit the source is not even asked
}

} // namespace
} // namespace polyforge
