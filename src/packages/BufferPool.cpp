#include "packages/BufferPool.h"

#include <utility>

namespace polyforge {

TByteBuffer TBufferPool::Take(std::size_t Size) {
    if (Size < KMinBytes)
        return {};
    std::size_t best = FBuffers.size();
    for (std::size_t i = 0; i < FBuffers.size(); ++i)
        if (FBuffers[i].capacity() >= Size &&
            (best == FBuffers.size() || FBuffers[i].capacity() < FBuffers[best].capacity()))
            best = i;
    if (best == FBuffers.size())
        return {};
    TByteBuffer buffer = std::move(FBuffers[best]);
    FBuffers[best] = std::move(FBuffers.back());
    FBuffers.pop_back();
    FKeptBytes -= buffer.capacity();
    return buffer;
}

void TBufferPool::GiveBack(TByteBuffer Buffer) {
    const std::size_t bytes = Buffer.capacity();
    if (bytes < KMinBytes || FBuffers.size() >= KMaxBuffers || bytes > KMaxBytes - FKeptBytes)
        return;
    Buffer.clear();
    FKeptBytes += bytes;
    FBuffers.push_back(std::move(Buffer));
}

void TBufferPool::Clear() {
    FBuffers.clear();
    FKeptBytes = 0;
}

} // namespace polyforge
