| A replay driven by MFP timer A: init sets a 440 Hz tone and a 49.95 Hz
| timer interrupt (2457600 / 200 / 246) that flips channel A's volume
| between 15 and 0; play does nothing.
        .include "entry.s"
init:   lea     0xff8800,%a1
        move.b  #7,(%a1)
        move.b  #0x3e,2(%a1)
        move.b  #0,(%a1)
        move.b  #28,2(%a1)              | period 284 = 0x11C
        move.b  #1,(%a1)
        move.b  #1,2(%a1)
        lea     timer_a(%pc),%a0
        move.l  %a0,0x134.w             | timer A: vector 0x4D
        lea     0xfffa00,%a0
        move.b  #0x48,0x17(%a0)         | vector base 0x40, software end of interrupt
        clr.b   0x19(%a0)               | timer A stopped
        move.b  #246,0x1f(%a0)          | timer A data
        bset    #5,0x07(%a0)            | enable
        bset    #5,0x13(%a0)            | unmask
        move.b  #7,0x19(%a0)            | prescaler 200
        rts
exit:   rts
play:   rts
        .include "flip.s"
