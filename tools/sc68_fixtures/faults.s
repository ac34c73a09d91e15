| Replays that go wrong: init never returns (track 1), init reads outside
| the machine (track 2), play runs an illegal instruction (track 3).
        .include "entry.s"
init:   cmp.w   #2,%d0
        beq.s   outside
        cmp.w   #3,%d0
        beq.s   exit
forever:
        bra.s   forever
outside:
        move.w  0x600000,%d1
        rts
exit:   rts
play:   cmp.w   #3,%d0
        .short  0x4afc                  | illegal
        rts
