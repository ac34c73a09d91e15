| A replay driven by its play call: init (d0 = track) sets channel A's
| tone, 440 Hz for track 1 and 587 Hz for track 2, silent; play turns it up.
        .include "entry.s"
init:   lea     0xff8800,%a1
        move.b  #7,(%a1)
        move.b  #0x3e,2(%a1)            | mixer: tone A only
        move.w  #284,%d1                | 2 MHz / (16 * 284) = 440 Hz
        cmp.w   #2,%d0
        bne.s   1f
        move.w  #213,%d1                | 587 Hz
1:      move.b  #0,(%a1)
        move.b  %d1,2(%a1)
        lsr.w   #8,%d1
        move.b  #1,(%a1)
        move.b  %d1,2(%a1)
        move.b  #8,(%a1)
        move.b  #0,2(%a1)
        rts
exit:   rts
play:   lea     0xff8800,%a1
        move.b  #8,(%a1)
        move.b  #15,2(%a1)
        rts
