/* What every trampoline (targets/<folder>/trampoline.S) shares: where the slots of struct
   call_check lie, how a function is opened and closed on each object format, the area that keeps
   the call under way, and the notes that tell the linker what the object needs. For assembly
   only: C++ takes the layout from call_check.h.

   Including this file writes the object's notes (see the end) and leaves the assembler in .text. */
#ifndef TRAMPOLINE_H
#define TRAMPOLINE_H

#if !defined(__ASSEMBLER__)
#error "trampoline.h is for the trampolines' assembly; C++ includes call_check.h"
#endif

#include "call_check_layout.h"

// The offset in struct call_check of one slot (8 bytes) of each of its arrays. Every target is
// little-endian: a 32-bit register or word takes the 4 bytes at the slot's offset, its high half
// the 4 bytes after them.
#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot))
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot))
#define SCRATCH(slot) (CALL_CHECK_SCRATCH + 8 * (slot))
#define STACK_LOADED(word) (CALL_CHECK_STACK_LOADED + 8 * (word))
#define STACK_FOUND(word) (CALL_CHECK_STACK_FOUND + 8 * (word))
#define CONTROL_BEFORE(slot) (CALL_CHECK_CONTROL_BEFORE + 8 * (slot))
#define CONTROL_AFTER(slot) (CALL_CHECK_CONTROL_AFTER + 8 * (slot))
// The high half of the slot at `offset`, which a 32-bit target clears.
#define HIGH_HALF(offset) ((offset) + 4)

// Mach-O names C symbols with a leading underscore; ELF and COFF (x86-64 Windows) do not.
#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

// Functions start on a 16-byte boundary on x86, on their instructions' 4 bytes elsewhere.
#if defined(__x86_64__) || defined(__i386__)
#define FUNCTION_ALIGNMENT 4
#else
#define FUNCTION_ALIGNMENT 2
#endif

// A function that the checker calls through a pointer begins with the mark that indirect branch
// tracking asks an indirect call to land on (CET's endbr, AArch64's bti c): the note below says
// that the object is ready for it. Processors without it run it as a no-op.
#if defined(__x86_64__) && defined(__ELF__)
#define ENTRY_MARK endbr64
#elif defined(__i386__)
#define ENTRY_MARK endbr32
#elif defined(__aarch64__)
#define ENTRY_MARK hint #34 // bti c, spelt as a hint for assemblers that do not know it
#else
#define ENTRY_MARK
#endif

// begin_function NAME opens the function NAME that other objects call: its symbol, its type and
// the start of its unwinding information (call frame information, or on Windows the .seh_*
// directives, whose prologue the function itself marks the end of with .seh_endprologue).
// begin_local_function opens one that only its own file calls. end_function NAME closes either.
    .macro  begin_function name
    .globl  \name
    begin_local_function \name
    ENTRY_MARK
    .endm

    .macro  begin_local_function name
#if defined(__ELF__)
    .type   \name, %function
#endif
    .p2align FUNCTION_ALIGNMENT
#if defined(_WIN32)
    .seh_proc \name
\name:
#else
\name:
    .cfi_startproc
#endif
    .endm

    .macro  end_function name
#if defined(_WIN32)
    .seh_endproc
#else
    .cfi_endproc
#endif
#if defined(__ELF__)
    .size   \name, . - \name
#endif
    .endm

// A trampoline keeps what it must find again after the call (the check, its own stack pointer,
// the caller's control state) in an area of its own in .bss, where the routine cannot reach it
// through the stack pointer it was given; one call at a time, as the checker makes them. 16
// bytes on either side keep other objects' data, which the checker watches beside upper_scratch,
// clear of what a call writes there. begin_kept_area switches to .bss; the labels of the area
// follow, then end_kept_area.
    .macro  begin_kept_area
    .bss
    .p2align 4
    .space  16
    .endm

    .macro  end_kept_area
    .space  16
    .endm

#if defined(__ELF__)
// No part of a trampoline needs an executable stack.
    .section .note.GNU-stack, "", %progbits

// On x86 and AArch64 the object says what hardening it is ready for: the linker marks a program
// so only when every object it links says so. On x86 that is CET's indirect branch tracking and
// shadow stack; on AArch64 branch target identification, and return address signing (PAC)
// where the build signs (as -mbranch-protection does), which the trampoline then does too.
#if defined(__x86_64__) || defined(__i386__)
#define GNU_PROPERTY_TYPE 0xc0000002 // GNU_PROPERTY_X86_FEATURE_1_AND
#define GNU_PROPERTY_VALUE 3         // IBT | SHSTK
#elif defined(__aarch64__)
#define GNU_PROPERTY_TYPE 0xc0000000 // GNU_PROPERTY_AARCH64_FEATURE_1_AND
#if defined(__ARM_FEATURE_PAC_DEFAULT)
#define GNU_PROPERTY_VALUE 3 // BTI | PAC
#else
#define GNU_PROPERTY_VALUE 1 // BTI
#endif
#endif

#if defined(GNU_PROPERTY_TYPE)
// The property (type, size, value: 12 bytes) is padded to the object's word: 8 bytes on a
// 64-bit target, 4 on i386.
#if defined(__LP64__)
#define NOTE_ALIGNMENT 3
#define PROPERTY_ARRAY_SIZE 16
#else
#define NOTE_ALIGNMENT 2
#define PROPERTY_ARRAY_SIZE 12
#endif
    .section .note.gnu.property, "a"
    .p2align NOTE_ALIGNMENT
    .long   4                       // size of the owner's name, "GNU" and its 0
    .long   PROPERTY_ARRAY_SIZE
    .long   5                       // NT_GNU_PROPERTY_TYPE_0
    .asciz  "GNU"
    .long   GNU_PROPERTY_TYPE
    .long   4                       // size of its value
    .long   GNU_PROPERTY_VALUE
    .p2align NOTE_ALIGNMENT
#endif
#endif

    .text

#endif
