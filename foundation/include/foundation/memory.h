// The foundation's memory functions. Every block the foundation and its users allocate comes
// from here, so that every failure to allocate becomes the pending out-of-memory error.
#pragma once
#include <cstddef>

// Whether a memory checker (address or memory sanitizer) watches this build: it must see every
// record as its own allocation and every reference as a plain pointer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kZRMemoryChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kZRMemoryChecked = true;
#else
constexpr bool kZRMemoryChecked = false;
#endif
#else
constexpr bool kZRMemoryChecked = false;
#endif

extern "C" {

// Allocates an uninitialised block; a request for 0 bytes still yields a usable block.
// False, with out-of-memory pending, when memory runs out.
bool ZRMemoryAllocate(size_t size, void** out);
// Allocates a block holding a copy of size bytes of source.
bool ZRMemoryAllocateCopy(const void* source, size_t size, void** out);
// Resizes block (null allocates), keeping its contents up to the smaller size. On failure the
// old block stays valid and *out is untouched.
bool ZRMemoryReallocate(void* block, size_t newSize, void** out);
// Frees a block of the three functions above; null is ignored.
void ZRMemoryDeallocate(void* block);
// Allocates a zero-filled block.
bool ZRMemoryNew(size_t size, void** out);
// Frees a block of ZRMemoryNew; null is ignored.
void ZRMemoryDelete(void* block);
// A block whose first size bytes are zero, for a big table that grows by replacement (a hash
// table's slots): mapped on its own (from 1 MB on in whole 2 MB large pages, so that filling it
// does not fault page by page), and once freed kept, up to a bound, for the next request of its
// rounded size.
// Unlike the functions above a failure raises nothing: null, for a caller that can do without.
void* ZRMemoryNewLarge(size_t size);
// The same block without the clearing, for a table that clears its slots as it first writes them:
// *cleared says whether the bytes are zero already (fresh pages) or still hold what the block's
// last user left (a kept block).
void* ZRMemoryNewLargeUncleared(size_t size, bool* cleared);
// Frees a block of either function above; size is the one it was asked for. Null is ignored.
void ZRMemoryDeleteLarge(void* block, size_t size);
// Overwrites size bytes with zeros in a way the compiler may not remove (key material).
void ZRMemoryClearSecure(void* block, size_t size);

}  // extern "C"

// Typed forms for C++ callers.
template <typename T>
inline bool ZRMemoryNew(T** out)
{
    return ZRMemoryNew(sizeof(T), reinterpret_cast<void**>(out));
}
