| Fixed entries into the C players' runtime, for the test that calls it.
    .text
    bra.w   __mulsi3
    bra.w   __udivsi3
    bra.w   __umodsi3
    bra.w   __divsi3
    bra.w   __modsi3
    .section .note.GNU-stack,"",%progbits
