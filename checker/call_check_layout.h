/* The layout of struct call_check (call_check.h), for the trampolines and the C++ side alike:
   the trampolines are assembly and take the offsets of its fields from here. Only #define, so
   that the assembler's preprocessor reads it too. Every slot is 8 bytes; a 32-bit register
   takes the low half of its slot, a 128-bit one two slots, low half first. */
#ifndef CALL_CHECK_LAYOUT_H
#define CALL_CHECK_LAYOUT_H

#define CALL_CHECK_KEPT_SLOTS 32
#define CALL_CHECK_SCRATCH_SLOTS 128
#define CALL_CHECK_STACK_WORDS 8
#define CALL_CHECK_CONTROL_SLOTS 8

#define CALL_CHECK_KEPT_LOADED 0       /* uint64_t[32]: put in the kept registers */
#define CALL_CHECK_KEPT_FOUND 256      /* uint64_t[32]: the kept registers after the call */
#define CALL_CHECK_SCRATCH 512         /* uint64_t[128]: put in the registers it may change */
#define CALL_CHECK_STACK_LOADED 1536   /* uint64_t[8]: put in the caller's stack words */
#define CALL_CHECK_STACK_FOUND 1600    /* uint64_t[8]: those words after the call */
#define CALL_CHECK_CONTROL_BEFORE 1664 /* uint64_t[8]: control state right before the call */
#define CALL_CHECK_CONTROL_AFTER 1728  /* uint64_t[8]: control state right after it */
#define CALL_CHECK_STACK_MOVED 1792    /* int64_t: stack pointer after less before */
#define CALL_CHECK_SINGLE_STEP 1800    /* uint64_t: not 0: the call single-stepped (x86) */
#define CALL_CHECK_SIZE 1808

#endif
