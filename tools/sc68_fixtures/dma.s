| A replay for the STE's DMA sound (d0 = track):
|   tracks 1 and 3: a looped stereo frame at 50066 Hz, a 100-sample square
|                   wave (500.66 Hz) on the left, silence on the right;
|   track 2: a looped silent mono frame of 250 samples at 12517 Hz whose ends
|            clock timer A in event mode; its interrupt flips channel A's
|            440 Hz tone between volume 15 and 0 (50.07 flips a second).
        .include "entry.s"
        .include "tone_a.s"
init:   lea     0xff8800,%a1
        move.b  #7,(%a1)
        move.b  #0x3f,2(%a1)            | mixer: all off
        lea     0x20000,%a0
        cmp.w   #2,%d0
        beq.s   mono
        move.w  #99,%d1
1:      moveq   #64,%d2
        cmp.w   #50,%d1
        bcc.s   2f
        moveq   #-64,%d2
2:      move.b  %d2,(%a0)+
        clr.b   (%a0)+
        dbra    %d1,1b
        move.b  #3,0xff8921             | 50066 Hz stereo
        bra.s   frame
mono:   move.w  #249,%d1
1:      clr.b   (%a0)+
        dbra    %d1,1b
        move.b  #0x81,0xff8921          | 12517 Hz mono
        tone_a440
        lea     timer_a(%pc),%a2
        move.l  %a2,0x134.w             | timer A: vector 0x4D
        lea     0xfffa00,%a2
        clr.b   0x19(%a2)
        move.b  #1,0x1f(%a2)            | one frame end per interrupt
        bset    #5,0x07(%a2)
        bset    #5,0x13(%a2)
        move.b  #8,0x19(%a2)            | event count
frame:  move.b  #2,0xff8903             | start 0x020000
        move.b  #0,0xff8905
        move.b  #0,0xff8907
        move.l  %a0,%d1                 | end
        move.b  %d1,0xff8913
        lsr.l   #8,%d1
        move.b  %d1,0xff8911
        lsr.l   #8,%d1
        move.b  %d1,0xff890f
        move.b  #3,0xff8901             | play, loop
        rts
exit:   rts
play:   rts
        .include "flip.s"
