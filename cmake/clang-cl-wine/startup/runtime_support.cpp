// runtime_support.cpp - what Visual C++'s static runtime libraries give
// every module and no runtime DLL exports: the allocation functions over the
// UCRT's heap, the stack probe, the floating-point marker, and type_info's
// virtual table (the stack cookie is in gs_support.cpp).

#include <stddef.h>

extern "C" {
__declspec(dllimport) void* __cdecl malloc(size_t size);
__declspec(dllimport) void __cdecl free(void* block);
__declspec(dllimport) void* __cdecl _aligned_malloc(size_t size, size_t alignment);
__declspec(dllimport) void __cdecl _aligned_free(void* block);
__declspec(dllimport) int __cdecl _callnewh(size_t size);

// The linker looks for this symbol in every module that uses floating point.
int _fltused = 0x9875;
}

#include <new>
#include <typeinfo>

namespace std {
const nothrow_t nothrow{};
}

namespace {

void* Allocate(size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = malloc(size)) return block;
    if (_callnewh(size) == 0) throw std::bad_alloc();
  }
}

void* AllocateAligned(size_t size, std::align_val_t alignment) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = _aligned_malloc(size, static_cast<size_t>(alignment))) return block;
    if (_callnewh(size) == 0) throw std::bad_alloc();
  }
}

}  // namespace

void* __cdecl operator new(size_t size) { return Allocate(size); }
void* __cdecl operator new[](size_t size) { return Allocate(size); }
void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* __cdecl operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void __cdecl operator delete(void* block) noexcept { free(block); }
void __cdecl operator delete[](void* block) noexcept { free(block); }
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
void __cdecl operator delete(void* block, size_t) noexcept { free(block); }
void __cdecl operator delete[](void* block, size_t) noexcept { free(block); }

void* __cdecl operator new(size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* __cdecl operator new(size_t size, std::align_val_t alignment,
                           const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* __cdecl operator new[](size_t size, std::align_val_t alignment,
                             const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}
void __cdecl operator delete(void* block, std::align_val_t) noexcept { _aligned_free(block); }
void __cdecl operator delete[](void* block, std::align_val_t) noexcept { _aligned_free(block); }
void __cdecl operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  _aligned_free(block);
}
void __cdecl operator delete(void* block, size_t, std::align_val_t) noexcept {
  _aligned_free(block);
}
void __cdecl operator delete[](void* block, size_t, std::align_val_t) noexcept {
  _aligned_free(block);
}

// type_info's virtual table, which every RTTI record of a module points at
// and which Visual C++'s static runtime defines. Its one slot is the
// deleting destructor; nothing destroys a type_info, whose records are the
// compiler's constants.
extern "C" void* __cdecl zn_type_info_deleting_destructor(void* self, unsigned int) { return self; }
__asm__(
    ".section .rdata,\"dr\"\n"
    ".p2align 3\n"
    ".globl \"??_7type_info@@6B@\"\n"
    "\"??_7type_info@@6B@\":\n"
    "  .quad zn_type_info_deleting_destructor\n"
    ".text\n");

// Names that type_info::name() has worked out; the runtime links them here.
struct __type_info_node {
  void* memoryHead;
  __type_info_node* next;
};
__type_info_node __type_info_root_node;

// The stack probe: the compiler calls it, with the frame's size in RAX,
// before a frame larger than a page, so that the stack's guard page is
// touched page by page and the system grows the stack. It moves no register
// but R10 and R11.
// (Intel syntax, clang-cl's own for inline assembly.)
extern "C" void __chkstk(void);
__asm__(
    ".text\n"
    ".globl __chkstk\n"
    "__chkstk:\n"
    "  lea r10, [rsp + 8]\n"  // the caller's stack pointer, above our return address
    "  mov r11, r10\n"
    "  sub r11, rax\n"  // the lowest address of the new frame
    "  jae .Lzn_chkstk_page\n"
    "  xor r11, r11\n"  // a frame below address zero: probe down to zero
    ".Lzn_chkstk_page:\n"
    "  sub r10, 0x1000\n"
    "  cmp r10, r11\n"
    "  jb .Lzn_chkstk_last\n"
    "  test byte ptr [r10], al\n"
    "  jmp .Lzn_chkstk_page\n"
    ".Lzn_chkstk_last:\n"
    "  test byte ptr [r11], al\n"
    "  ret\n");
