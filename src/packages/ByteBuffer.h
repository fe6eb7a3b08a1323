#pragma once
// A byte vector whose growth leaves the new bytes uninitialised: for buffers that a file read
// or a decoder fills completely right after sizing them, so they are not zeroed first.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace polyforge {

template <class T> class TUninitializedAllocator : public std::allocator<T> {
public:
    using value_type = T;
    TUninitializedAllocator() noexcept = default;
    template <class U> TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept {}

    // Growth without a value default-initialises, which for bytes means: left as they are.
    template <class U>
    void construct(U* Place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(Place)) U;
    }
    template <class U, class... TArgs> void construct(U* Place, TArgs&&... Args) {
        ::new (static_cast<void*>(Place)) U(std::forward<TArgs>(Args)...);
    }
};

template <class T, class U>
bool operator==(const TUninitializedAllocator<T>&, const TUninitializedAllocator<U>&) noexcept {
    return true;
}

// resize() leaves new bytes undefined; assign(n, 0) and the sized constructor with a value
// still fill.
using TByteBuffer = std::vector<uint8_t, TUninitializedAllocator<uint8_t>>;

} // namespace polyforge
