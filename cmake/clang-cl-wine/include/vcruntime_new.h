// vcruntime_new.h - the allocation functions' declarations, as Visual
// Studio's header of that name gives them to the Microsoft STL.

#ifndef ZN_SHIM_VCRUNTIME_NEW_H
#define ZN_SHIM_VCRUNTIME_NEW_H
#define __NOTHROW_T_DEFINED

#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)

namespace std {
// A distinct type rather than a plain size_t, so that operator delete(void*, size_t) and operator
// delete(void*, std::align_val_t) remain different overloads.
enum class align_val_t : size_t {};
struct nothrow_t {
  // Being explicit, the constructor keeps a bare {} argument from converting to nothrow_t and
  // picking the nothrow overload.
  explicit nothrow_t() = default;
};
extern nothrow_t const nothrow;
}  // namespace std

[[nodiscard]] void* __cdecl operator new(size_t size);
// Reports failure by returning null, where the form without nothrow_t throws std::bad_alloc;
// callers of this one must test the result.
[[nodiscard]] void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size);
[[nodiscard]] void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block) noexcept;
// A delete expression does not choose this form; it runs when a constructor throws inside new
// (std::nothrow) T.
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept;
// The size must be the one that was asked of operator new for this block.
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;
// The compiler picks the aligned forms for types whose alignment exceeds the default of operator
// new, 16 bytes on x64: alignas(32) goes here, alignas(16) does not.
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t al);
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t al,
                                         const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t al);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t al,
                                           const std::nothrow_t&) noexcept;
// Blocks from an aligned operator new must come back through an aligned delete with the same
// alignment.
void __cdecl operator delete(void* block, std::align_val_t al) noexcept;
void __cdecl operator delete(void* block, std::align_val_t al, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t al) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t al, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size, std::align_val_t al) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t al) noexcept;

#ifndef __PLACEMENT_NEW_INLINE
#define __PLACEMENT_NEW_INLINE
// Allocates nothing and ignores the size: the caller provides storage that is large and aligned
// enough.
[[nodiscard]] inline void* __cdecl operator new(size_t, void* where) noexcept { return where; }
// Called when a constructor throws during placement new; the storage still belongs to the caller,
// so nothing is freed.
inline void __cdecl operator delete(void*, void*) noexcept {}
#endif
#ifndef __PLACEMENT_VEC_NEW_INLINE
#define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* where) noexcept { return where; }
inline void __cdecl operator delete[](void*, void*) noexcept {}
#endif

#pragma pack(pop)

#endif  // ZN_SHIM_VCRUNTIME_NEW_H
