// load_config.cpp - the image's load configuration, which lld-link makes
// the directory of every module that links this object (it finds
// _load_config_used by name): where the stack cookie lies, for the loader
// to set it, and the Control Flow Guard fields.
//
// The guard tables and counts are the linker's own symbols: zero unless the
// module is linked with /guard:cf, then the module's valid call targets and
// the flags that say the code checks them. The check and dispatch pointers
// point at functions that let every call through; a loader that enforces
// the guard replaces them with its own.
//
// The record is Windows's IMAGE_LOAD_CONFIG_DIRECTORY64 up to the EH
// continuation table (0x118 bytes; Wine's headers know only its first
// fields).

extern "C" {

void __cdecl _guard_check_icall_nop(void);
void __cdecl _guard_dispatch_icall_nop(void);

// Read-only, like Visual C++'s: only the loader writes them.
#pragma section(".00cfg", read)
__declspec(allocate(".00cfg")) void(__cdecl* const volatile __guard_check_icall_fptr)(void) =
    _guard_check_icall_nop;
__declspec(allocate(".00cfg")) void(__cdecl* const volatile __guard_dispatch_icall_fptr)(void) =
    _guard_dispatch_icall_nop;

}  // extern "C"

// In assembly, since the record holds a linker symbol's value as a 32-bit
// field (GuardFlags), which C++ cannot initialise as a constant. Offsets
// are the record's fields'.
__asm__(
    ".section .rdata,\"dr\"\n"
    ".p2align 3\n"
    ".globl _load_config_used\n"
    "_load_config_used:\n"
    "  .long 0x118\n"                        // 0x00 Size
    "  .zero 0x58 - 4\n"                     // time stamp, versions, heap and lock fields
    "  .quad __security_cookie\n"            // 0x58 SecurityCookie
    "  .quad 0, 0\n"                         // 0x60 SEHandlerTable, SEHandlerCount (x86 only)
    "  .quad __guard_check_icall_fptr\n"     // 0x70 GuardCFCheckFunctionPointer
    "  .quad __guard_dispatch_icall_fptr\n"  // 0x78 GuardCFDispatchFunctionPointer
    "  .quad __guard_fids_table\n"           // 0x80 GuardCFFunctionTable
    "  .quad __guard_fids_count\n"           // 0x88 GuardCFFunctionCount
    "  .long __guard_flags\n"                // 0x90 GuardFlags
    "  .zero 12\n"                           // 0x94 CodeIntegrity
    "  .quad __guard_iat_table\n"            // 0xA0 GuardAddressTakenIatEntryTable
    "  .quad __guard_iat_count\n"            // 0xA8 GuardAddressTakenIatEntryCount
    "  .quad __guard_longjmp_table\n"        // 0xB0 GuardLongJumpTargetTable
    "  .quad __guard_longjmp_count\n"        // 0xB8 GuardLongJumpTargetCount
    "  .zero 0x108 - 0xC0\n"           // dynamic relocations, CHPE, RF guard, hot patch, enclave
    "  .quad __guard_eh_cont_table\n"  // 0x108 GuardEHContinuationTable
    "  .quad __guard_eh_cont_count\n"  // 0x110 GuardEHContinuationCount
    "\n"
    // The check takes the target in RCX and returns; the dispatch calls the
    // target in RAX.
    ".text\n"
    ".globl _guard_check_icall_nop\n"
    "_guard_check_icall_nop:\n"
    "  ret\n"
    ".globl _guard_dispatch_icall_nop\n"
    "_guard_dispatch_icall_nop:\n"
    "  jmp rax\n");
