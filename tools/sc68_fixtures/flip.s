| Flips channel A's volume between 15 and 0: flip as a subroutine, timer_a
| as a timer A interrupt routine (software end of interrupt).
        .even
timer_a:
        bsr.s   flip
        bclr    #5,0xfffa0f             | end of interrupt
        rte
flip:   movem.l %d0/%a1,-(%sp)
        lea     0xff8800,%a1
        move.b  #8,(%a1)
        move.b  (%a1),%d0
        eor.b   #15,%d0
        move.b  %d0,2(%a1)
        movem.l (%sp)+,%d0/%a1
        rts
