| The start of every C player: the header and tag list the score reads, the
| calls from the score into the player's C functions and the score's
| services for C (arguments on the stack, result in d0).
        .include "deliplayer.i"

        .section .text.header,"ax"
        player_header tags

tags:   .long   DTP_PlayerName, player_name
        .long   DTP_Creator, player_creator
        .long   DTP_Check2, check
        .long   DTP_SubSongRange, subsongs
        .long   DTP_InitPlayer, init_player
        .long   DTP_EndPlayer, end_player
        .long   DTP_InitSound, init_sound
        .long   DTP_EndSound, end_sound
        .long   DTP_Interrupt, player_interrupt
        .long   0

check:
        move.l  a5,amiga_globals
        move.l  dtg_ChkSize(a5),-(sp)
        move.l  dtg_ChkData(a5),-(sp)
        jsr     player_check
        addq.l  #8,sp
        rts

| -> d0 the lowest subsong, d1 the highest.
subsongs:
        move.l  a5,amiga_globals
        clr.l   -(sp)                   | highest
        clr.l   -(sp)                   | lowest
        pea     4(sp)
        pea     4(sp)
        jsr     player_subsongs
        addq.l  #8,sp
        move.l  (sp)+,d0
        move.l  (sp)+,d1
        rts

init_player:
        move.l  a5,amiga_globals
        moveq   #0,d0
        move.l  dtg_GetListData(a5),a0
        jsr     (a0)
        move.l  d0,-(sp)
        move.l  a0,-(sp)
        jsr     player_init
        addq.l  #8,sp
        tst.l   d0
        bne     1f
        move.l  dtg_AudioAlloc(a5),a0   | its result is the call's
        jmp     (a0)
1:      rts

end_player:
        move.l  dtg_AudioFree(a5),a0
        jmp     (a0)

init_sound:
        move.l  a5,amiga_globals
        moveq   #0,d0
        move.w  dtg_SndNum(a5),d0
        move.l  d0,-(sp)
        jsr     player_start
        addq.l  #4,sp
        rts

| The score stops the DMA after this.
end_sound:
        lea     0xDFF0A8,a0
        moveq   #3,d0
1:      clr.w   (a0)
        lea     16(a0),a0
        dbf     d0,1b
        rts

        .text
        .globl  amiga_song_end
amiga_song_end:
        move.l  a5,-(sp)
        move.l  amiga_globals,a5
        move.l  dtg_SongEnd(a5),a0
        jsr     (a0)
        move.l  (sp)+,a5
        rts

        .globl  amiga_set_timer
amiga_set_timer:
        move.l  a5,-(sp)
        move.l  amiga_globals,a5
        move.w  10(sp),dtg_Timer(a5)
        move.l  dtg_SetTimer(a5),a0
        jsr     (a0)
        move.l  (sp)+,a5
        rts

        .bss
        .even
amiga_globals:
        .space  4
