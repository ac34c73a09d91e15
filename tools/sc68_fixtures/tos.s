| A replay that reaches the hardware through TOS. Init (d0 = track) sets a
| 440 Hz tone on channel A with Giaccess, then:
|   track 1: checks Super (from user mode too) and an unknown call, then starts a 49.95 Hz
|            timer A interrupt with Xbtimer (2457600 / 200 / 246);
|   track 2: hooks the vertical blank with Setexc, chaining to the old vector;
|   track 3: puts a routine in the vertical blank queue from Supexec;
|   track 4: plays a Dosound script: loud 0.5 s, quiet 0.5 s, loud, then ends;
|   track 5: hooks the 50 Hz etv_timer of the system timer with Setexc.
| The interrupt routines of tracks 1-3 and 5 flip channel A's volume between 15 and
| 0. A failed check turns the mixer off.
        .include "entry.s"
init:   move.w  %d0,%d7
        move.w  #0x3e,%d1
        moveq   #7,%d2
        bsr     giwrite                 | mixer: tone A only
        move.w  #28,%d1                 | period 284: 440 Hz
        moveq   #0,%d2
        bsr     giwrite
        moveq   #1,%d1
        moveq   #1,%d2
        bsr     giwrite
        move.w  #15,%d1
        moveq   #8,%d2
        bsr     giwrite
        moveq   #0,%d2                  | Giaccess reads back
        bsr     giread
        cmp.b   #28,%d0
        bne     fail
        cmp.w   #1,%d7
        beq     timer
        cmp.w   #2,%d7
        beq     vbl
        cmp.w   #3,%d7
        beq     queue
        cmp.w   #4,%d7
        beq     sound

        pea     etvhook(%pc)            | Setexc(0x100, etvhook)
        move.w  #0x100,-(%sp)
        move.w  #5,-(%sp)
        trap    #13
        addq.l  #8,%sp
        tst.l   %d0
        beq     fail
        bra     pass

timer:  lea     -64(%sp),%a0           | user mode on a stack of its own,
        move.l  (%sp),(%a0)             | which init returns from
        move.l  %a0,%usp
        andi.w  #0xdfff,%sr
        clr.l   -(%sp)                  | Super(0): back to supervisor mode
        move.w  #0x20,-(%sp)
        trap    #1
        addq.l  #6,%sp
        tst.l   %d0
        beq     fail
        move.w  %sr,%d0
        btst    #13,%d0
        beq     fail
        move.l  #1,-(%sp)               | Super(1) asks: -1 in supervisor mode
        move.w  #0x20,-(%sp)
        trap    #1
        addq.l  #6,%sp
        cmp.l   #-1,%d0
        bne     fail
        move.w  #99,-(%sp)              | an unknown XBIOS call
        trap    #14
        addq.l  #2,%sp
        pea     timer_a(%pc)            | Xbtimer(0, 7, 246, timer_a)
        move.w  #246,-(%sp)
        move.w  #7,-(%sp)
        clr.w   -(%sp)
        move.w  #31,-(%sp)
        trap    #14
        lea     12(%sp),%sp
        bra     pass

vbl:    pea     vblhook(%pc)            | Setexc(28, vblhook)
        move.w  #28,-(%sp)
        move.w  #5,-(%sp)
        trap    #13
        addq.l  #8,%sp
        lea     oldvbl(%pc),%a0
        move.l  %d0,(%a0)
        move.l  #-1,-(%sp)              | Setexc(28, -1) only asks
        move.w  #28,-(%sp)
        move.w  #5,-(%sp)
        trap    #13
        addq.l  #8,%sp
        lea     vblhook(%pc),%a0
        cmp.l   %a0,%d0
        bne     fail
        bra     pass

queue:  pea     addqueue(%pc)           | Supexec(addqueue)
        move.w  #38,-(%sp)
        trap    #14
        addq.l  #6,%sp
        bra     pass

sound:  pea     script(%pc)             | Dosound(script)
        move.w  #32,-(%sp)
        trap    #14
        addq.l  #6,%sp
        bra     pass

pass:   rts
fail:   move.w  #0x3f,%d1
        moveq   #7,%d2
        bra     giwrite

| d1 = value, d2 = register
giwrite:
        or.w    #0x80,%d2
giread: move.w  %d2,-(%sp)
        move.w  %d1,-(%sp)
        move.w  #28,-(%sp)
        trap    #14
        addq.l  #6,%sp
        rts

addqueue:
        movea.l 0x456.w,%a0
        lea     flip(%pc),%a1
        move.l  %a1,(%a0)
        rts

vblhook:
        bsr.s   flip
        move.l  oldvbl(%pc),-(%sp)
        rts

etvhook:
        bsr.s   flip
        rts

exit:   rts
play:   rts

oldvbl: .long   0
script: .byte   8,15,0x82,25,8,0,0x82,25,8,15,0x82,25,8,0,0xff,0
        .include "flip.s"
