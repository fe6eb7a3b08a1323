// Mip decoders alone, over one 256 x 256 mip decoded again and again: the cost per pixel
// without file reads or allocations.

#include "packages/Bitmap.h"
#include "packages/ByteReader.h"
#include "packages/Dxt1.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace polyforge;

constexpr int32_t KSide = 256;

// Arguments: how many bitmaps the decodes take turns on (1 stays in the cache, 256 (50 MB)
// does not, as a reader's new bitmaps are not), and the decoder (0 portable, 1 SSSE3, 2 AVX2;
// skipped where it does not run).
void BM_DecodeDXT1(benchmark::State& state) {
    const auto decoder = static_cast<TDXT1Decoder>(state.range(1));
    if (!RunsDXT1Decoder(decoder)) {
        state.SkipWithError("this processor does not run the decoder");
        return;
    }
    const auto blocks = testkit::ProceduralDxt1(KSide, KSide, 7);
    std::vector<TBitmap> bitmaps(static_cast<std::size_t>(state.range(0)),
                                 TBitmap(KSide, KSide, 24));
    std::size_t next = 0;
    for (auto _ : state) {
        TBitmap& bitmap = bitmaps[next++ % bitmaps.size()];
        DecodeDXT1Blocks(blocks.data(), bitmap, decoder);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (KSide / 4) * (KSide / 4));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.size()));
}

// The copying 8-bit decoder; textures read their 8-bit mips in place and do not use it.
void BM_DecodeP8(benchmark::State& state) {
    const auto indexes = testkit::ProceduralPixels8(KSide, KSide, 7);
    TBitmap bitmap(KSide, KSide, 8);
    for (auto _ : state) {
        TByteReader in(indexes.data(), indexes.size());
        DecodeP8(in, bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * indexes.size()));
}

BENCHMARK(BM_DecodeDXT1)->ArgsProduct({{1, 256}, {0, 1, 2}});
BENCHMARK(BM_DecodeP8);

} // namespace

BENCHMARK_MAIN();
