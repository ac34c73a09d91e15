| The header the score looks for at the start of a player: its tag list is
| the C player's player_tags.
        .section .text.player_start,"ax"
        .globl  player_start
player_start:
        moveq   #-1,%d0
        rts
        .ascii  "DELIRIUM"
        .long   player_tags

        .section .note.GNU-stack,"",@progbits
