| A replay that checks what TOS and the STE give it, then plays a steady
| 440 Hz tone on channel A at volume 15 (silence when a check fails):
|   track 1: GEMDOS memory: Malloc(-1), Malloc, Mshrink, Mfree, and the
|            errors of a block that grows or is no block;
|   track 2: the cookie jar of an STE (_MCH and _VDO 0x10000, _SND 3);
|   track 3: the same jar of a plain ST (_MCH and _VDO 0, _SND 1);
|   track 4: the Microwire: the mask register rotates while a word goes out
|            and is whole again after; the word sets the LMC1992's master
|            volume 12 dB down;
|   track 5: RAM above 512 KiB: phystop at 1 MiB or more, a pattern written
|            and read back at 0x90000 and at the top of RAM.
        .include "entry.s"
        .include "tone_a.s"
init:   add.w   %d0,%d0                 | the check of track d0 (1-5)
        move.w  checks-2(%pc,%d0.w),%d0
        jmp     checks(%pc,%d0.w)
checks: .word   memory-checks, ste_jar-checks, st_jar-checks, microwire-checks, high-checks

memory:
        move.l  #-1,%d0                 | the largest free block
        bsr     malloc
        move.l  %d0,%d6
        cmp.l   #0x40000,%d6
        blo     fail
        move.l  #0x10000,%d0
        bsr     malloc
        tst.l   %d0
        beq     fail
        btst    #0,%d0
        bne     fail
        move.l  %d0,%a5
        move.l  #0x12345678,0x7ffc(%a5) | the block is RAM
        cmp.l   #0x12345678,0x7ffc(%a5)
        bne     fail
        move.l  #-1,%d0                 | the block came off the largest
        bsr     malloc
        move.l  %d6,%d1
        sub.l   #0x10000,%d1
        cmp.l   %d1,%d0
        bne     fail
        move.l  #0x8000,-(%sp)          | Mshrink(0, block, 0x8000)
        move.l  %a5,-(%sp)
        clr.w   -(%sp)
        move.w  #0x4a,-(%sp)
        trap    #1
        lea     12(%sp),%sp
        tst.l   %d0
        bne     fail
        move.l  #0x20000,-(%sp)         | growing: -67
        move.l  %a5,-(%sp)
        clr.w   -(%sp)
        move.w  #0x4a,-(%sp)
        trap    #1
        lea     12(%sp),%sp
        cmp.l   #-67,%d0
        bne     fail
        move.l  %a5,%d0
        bsr     mfree
        tst.l   %d0
        bne     fail
        move.l  %a5,%d0                 | freed already: -40
        bsr     mfree
        cmp.l   #-40,%d0
        bne     fail
        move.l  #-1,%d0                 | all back in one piece
        bsr     malloc
        cmp.l   %d6,%d0
        bne     fail
        bra     pass

ste_jar:
        move.l  #0x00010000,%d5
        moveq   #3,%d4
        bra.s   jar
st_jar: moveq   #0,%d5
        moveq   #1,%d4
jar:    move.l  #0x5f4d4348,%d0         | _MCH
        bsr     cookie
        cmp.l   %d5,%d0
        bne     fail
        move.l  #0x5f56444f,%d0         | _VDO
        bsr     cookie
        cmp.l   %d5,%d0
        bne     fail
        move.l  #0x5f534e44,%d0         | _SND
        bsr     cookie
        cmp.l   %d4,%d0
        bne     fail
        move.l  #0x5f435055,%d0         | _CPU: a 68000
        bsr     cookie
        tst.l   %d0
        bne     fail
        bra     pass

microwire:
        lea     0xff8922,%a0
        move.w  #0x07ff,2(%a0)          | mask
        move.w  #0x04e2,(%a0)           | LMC1992 master volume 34: -12 dB
        move.w  #1000,%d1
1:      cmp.w   #0x07ff,2(%a0)          | wait for the shift to start
        bne.s   2f
        dbra    %d1,1b
        bra     fail
2:      move.w  #1000,%d1
3:      cmp.w   #0x07ff,2(%a0)          | and to end
        beq.s   4f
        dbra    %d1,3b
        bra     fail
4:      cmp.w   #0x04e2,(%a0)
        bne     fail
        bra     pass

high:   move.l  0x42e.w,%d0             | phystop
        cmp.l   #0x100000,%d0
        blo     fail
        move.l  %d0,%a0
        move.l  #0x5a5aa5a5,-4(%a0)
        move.l  #0x0f1e2d3c,0x90000
        cmp.l   #0x5a5aa5a5,-4(%a0)
        bne     fail
        cmp.l   #0x0f1e2d3c,0x90000
        bne     fail
        bra     pass

| d0 = size; returns the block or the size in d0
malloc: move.l  %d0,-(%sp)
        move.w  #0x48,-(%sp)
        trap    #1
        addq.l  #6,%sp
        rts

| d0 = block
mfree:  move.l  %d0,-(%sp)
        move.w  #0x49,-(%sp)
        trap    #1
        addq.l  #6,%sp
        rts

| d0 = cookie name; returns its value, or -1 when the jar has none
cookie: move.l  0x5a0.w,%d1
        beq.s   2f
        move.l  %d1,%a0
1:      tst.l   (%a0)
        beq.s   2f
        cmp.l   (%a0),%d0
        beq.s   3f
        addq.l  #8,%a0
        bra.s   1b
2:      moveq   #-1,%d0
        rts
3:      move.l  4(%a0),%d0
        rts

pass:   lea     0xff8800,%a1
        tone_a440
fail:   rts
exit:   rts
play:   rts
