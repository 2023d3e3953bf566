// The entry point of the guardian and the two functions a compiler may call
// on its own, for a program without a C library.
#include <cstddef>

extern "C" [[noreturn]] void vc_guardian_main(long* stack);

#if defined(__x86_64__)
__asm__(
    ".text\n"
    ".global _start\n"
    "_start:\n\t"
    "xor %ebp, %ebp\n\t"
    "mov %rsp, %rdi\n\t"
    "and $-16, %rsp\n\t"
    "call vc_guardian_main\n\t"
    "hlt\n");
#elif defined(__aarch64__)
__asm__(
    ".text\n"
    ".global _start\n"
    "_start:\n\t"
    "mov x29, #0\n\t"
    "mov x30, #0\n\t"
    "mov x0, sp\n\t"
    "bl vc_guardian_main\n\t"
    "brk #0\n");
#endif

extern "C" void* memset(void* target, int value, std::size_t size) {
    auto* bytes = static_cast<volatile unsigned char*>(target);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<unsigned char>(value);
    }
    return target;
}

extern "C" void* memcpy(void* target, const void* source, std::size_t size) {
    auto* to = static_cast<volatile unsigned char*>(target);
    const auto* from = static_cast<const volatile unsigned char*>(source);
    for (std::size_t at = 0; at < size; ++at) {
        to[at] = from[at];
    }
    return target;
}
