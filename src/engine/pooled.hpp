#pragma once
// Same-size blocks carved from large slabs. Parts that every frame walks in the order they were
// made (contact shapes, bodies) then lie side by side, not scattered among all else the heap
// holds, so that walking thousands of them streams memory instead of missing the cache on each.
//
// A class gets it by deriving from Pooled<Itself>, shared objects by PoolAllocator. A derived
// class of another size, and every build with AddressSanitizer (so that it still sees each
// block's misuse), use the heap.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace kest::engine {
namespace detail {

class BlockPool {
public:
    explicit BlockPool(std::size_t size) : size_((size + kAlign - 1) / kAlign * kAlign) {}

    void* take() {
        std::lock_guard lock(mutex_);
        if (free_) {
            void* block = free_;
            free_ = *static_cast<void**>(block);
            return block;
        }
        if (next_ + size_ > end_) {
            slabs_.push_back(std::make_unique_for_overwrite<std::byte[]>(kSlabBytes));
            next_ = slabs_.back().get();
            end_ = next_ + kSlabBytes;
        }
        return std::exchange(next_, next_ + size_);
    }

    void give(void* block) {
        std::lock_guard lock(mutex_);
        *static_cast<void**>(block) = free_;
        free_ = block;
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    std::mutex mutex_;  // parts are made on the frame thread, but nothing here depends on it
    std::size_t size_;
    void* free_ = nullptr;  // freed blocks, each holding the next
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
};

// The pool of blocks of T's size that T's parts come from; never destroyed, since a part may
// be freed by a static's destructor after this one would be.
template <class T>
BlockPool& poolOf() {
    static auto* blocks = new BlockPool(sizeof(T));
    return *blocks;
}

}  // namespace detail

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooling = false;
#elif defined(__has_feature)
inline constexpr bool kPooling = !__has_feature(address_sanitizer);
#else
inline constexpr bool kPooling = true;
#endif

template <class T>
class Pooled {
public:
    static void* operator new(std::size_t size) {
        return kPooling && size == sizeof(T) ? detail::poolOf<T>().take() : ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) {
        if (kPooling && size == sizeof(T)) detail::poolOf<T>().give(block);
        else ::operator delete(block);  // clang declares the sized form only when asked to
    }
};

// For std::allocate_shared: an object and its count come from a pool of their own.
template <class T>
class PoolAllocator {
public:
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (kPooling && n == 1) return static_cast<T*>(detail::poolOf<T>().take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
        if (kPooling && n == 1) detail::poolOf<T>().give(p);
        else std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }
};

}  // namespace kest::engine
