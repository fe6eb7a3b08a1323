#pragma once
// A few byte buffers kept for reuse: a reader that decodes object after object takes the
// memory the last one gave back, which is still in the cache, instead of new memory.

#include "packages/ByteBuffer.h"

#include <cstddef>
#include <vector>

namespace polyforge {

class TBufferPool {
public:
    // A buffer with room for at least Size bytes (its size 0), or an empty one when none is
    // kept; the smallest that fits.
    TByteBuffer Take(std::size_t Size);
    // Keeps Buffer while the pool stays within its limits; else frees it.
    void GiveBack(TByteBuffer Buffer);
    void Clear();

    // Smaller buffers are left to the heap, which keeps them well on its own.
    static constexpr std::size_t KMinBytes = 4096;
    static constexpr std::size_t KMaxBuffers = 16;
    static constexpr std::size_t KMaxBytes = std::size_t{4} << 20;

private:
    std::vector<TByteBuffer> FBuffers;
    std::size_t FKeptBytes = 0;
};

} // namespace polyforge
