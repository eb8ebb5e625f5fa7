# upper_to_scratch as MIPS courses write it: the area's address by `la`, with no .cpload before
# it, the assembler filling the delay slots; `la` in a program at a fixed address is lui and addiu.
# a0 = source; v0 = the area and the result; t0 = index, t1 = the byte, t2 = its address.
    .text
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .ent    upper_to_scratch
upper_to_scratch:
    la      $v0, area
    li      $t0, 0
next:
    addu    $t2, $a0, $t0
    lbu     $t1, 0($t2)
    bltu    $t1, 'a', store
    bgtu    $t1, 'z', store
    addiu   $t1, $t1, -32
store:
    addu    $t2, $v0, $t0
    sb      $t1, 0($t2)
    addiu   $t0, $t0, 1
    bnez    $t1, next
    jr      $ra
    .end    upper_to_scratch

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
