/* call_check::control_before and control_after's slots on every x86 convention, and the bits of
   the flags register that the trampolines and the checker's rules look at: one definition for
   the assembly (trampoline_x86_64.S, ../i386/trampoline.S) and the C++ (control_rules.h) alike.
   Only #define, so that the assembler's preprocessor reads it too. */
#ifndef X86_CONTROL_SLOTS_H
#define X86_CONTROL_SLOTS_H

#define X86_CONTROL_MXCSR 0           /* MXCSR, in the low bits of its slot */
#define X86_CONTROL_X87_CONTROL 1     /* the x87 control word */
#define X86_CONTROL_X87_TAGS 2        /* the x87 tag word: all ones when its stack is empty */
#define X86_CONTROL_DIRECTION 3       /* the flags register, for its direction flag */
#define X86_CONTROL_ALIGNMENT_CHECK 4 /* the flags register, for its alignment-check flag */
#define X86_CONTROL_SLOTS 5

/* The flags register: the status flags CF, PF, AF, ZF, SF and OF, which a routine may change and
   which the trampolines fill with random values; the direction and alignment-check flags, which
   a routine must leave clear. */
#define X86_STATUS_FLAGS 0x8D5
#define X86_DIRECTION_FLAG 0x400
#define X86_ALIGNMENT_CHECK_FLAG 0x40000
/* The trap flag: set, the processor traps after each instruction (see call_check::single_step). */
#define X86_TRAP_FLAG 0x100

#endif
