// Mip decoders alone, over one 256 x 256 mip decoded again and again into the same bitmap:
// the cost per pixel without file reads or allocations.

#include "packages/Bitmap.h"
#include "packages/ByteReader.h"
#include "packages/TextureObjects.h"
#include "testkit/PackageContent.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace polyforge;

constexpr int32_t Side = 256;

void BM_DecodeDXT1(benchmark::State& state) {
    const auto blocks = testkit::ProceduralDxt1(Side, Side, 7);
    TBitmap bitmap(Side, Side, 24);
    for (auto _ : state) {
        TByteReader in(blocks.data(), blocks.size());
        DecodeDXT1(in, bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (Side / 4) * (Side / 4));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.size()));
}

// The same into bitmaps that are not in the cache, as a reader's new bitmaps are.
void BM_DecodeDXT1Cold(benchmark::State& state) {
    const auto blocks = testkit::ProceduralDxt1(Side, Side, 7);
    std::vector<TBitmap> bitmaps(256, TBitmap(Side, Side, 24));
    std::size_t next = 0;
    for (auto _ : state) {
        TByteReader in(blocks.data(), blocks.size());
        TBitmap& bitmap = bitmaps[next++ % bitmaps.size()];
        DecodeDXT1(in, bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (Side / 4) * (Side / 4));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.size()));
}

void BM_DecodeP8(benchmark::State& state) {
    const auto indexes = testkit::ProceduralPixels8(Side, Side, 7);
    TBitmap bitmap(Side, Side, 8);
    for (auto _ : state) {
        TByteReader in(indexes.data(), indexes.size());
        DecodeP8(in, bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * indexes.size()));
}

BENCHMARK(BM_DecodeDXT1);
BENCHMARK(BM_DecodeDXT1Cold);
BENCHMARK(BM_DecodeP8);

} // namespace

BENCHMARK_MAIN();
