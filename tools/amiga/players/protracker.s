| A ProTracker/SoundTracker player: 4-channel modules with 31 samples (tag
| at 1080) or 15 samples, the standard effects, speed and CIA tempo (Fxx).
| Written from the MOD format description. Finetune is not applied.
        .include "deliplayer.i"

        .equ    CUSTOM, 0xDFF000
        .equ    DMACON, 0x096
        .equ    AUD0,   0x0A0

| One channel's state.
        .equ    c_period,   0       | word: the period played
        .equ    c_base,     2       | word: the note's period (arpeggio, vibrato)
        .equ    c_volume,   4       | word
        .equ    c_start,    6       | long: sample start
        .equ    c_length,   10      | word: sample length in words
        .equ    c_rstart,   12      | long: repeat start
        .equ    c_rlength,  16      | word: repeat length in words
        .equ    c_command,  18      | byte
        .equ    c_param,    19      | byte
        .equ    c_target,   20      | word: tone portamento target
        .equ    c_pspeed,   22      | word: tone portamento speed
        .equ    c_vibpos,   24      | byte
        .equ    c_vibcmd,   25      | byte: speed << 4 | depth
        .equ    c_sample,   26      | word: sample number (0: none yet)
        .equ    c_offset,   28      | word: 9xx offset in words, kept
        .equ    c_size,     30

| One sample's header as read.
        .equ    s_start,    0
        .equ    s_length,   4       | words
        .equ    s_volume,   6
        .equ    s_rstart,   8       | long
        .equ    s_rlength,  12      | words
        .equ    s_size,     14

        .text
        moveq   #-1,d0
        rts
        .ascii  "DELIRIUM"
        .long   tags

tags:   .long   DTP_PlayerName, name
        .long   DTP_Creator, creator
        .long   DTP_Check2, check
        .long   DTP_InitPlayer, init_player
        .long   DTP_EndPlayer, end_player
        .long   DTP_InitSound, init_sound
        .long   DTP_EndSound, end_sound
        .long   DTP_Interrupt, interrupt
        .long   0

| d0 0 when dtg_ChkData holds a module this player plays.
check:
        move.l  dtg_ChkData(a5),a0
        move.l  dtg_ChkSize(a5),d1
        bsr     layout
        rts

| a0 module, d1 size -> d0 0 and the layout set, or -1.
layout:
        movem.l d2-d4/a1,-(sp)
        cmp.l   #1084+1024,d1
        blo     2f
        move.l  1080(a0),d0
        cmp.l   #0x4D2E4B2E,d0          | M.K.
        beq     1f
        cmp.l   #0x4D214B21,d0          | M!K!
        beq     1f
        cmp.l   #0x464C5434,d0          | FLT4
        beq     1f
        cmp.l   #0x3443484E,d0          | 4CHN
        beq     1f
2:      | 15 samples: the layout must hold together.
        cmp.l   #600+1024,d1
        blo     9f
        moveq   #15,d2
        move.l  #470,d3
        bra     3f
1:      moveq   #31,d2
        move.l  #950,d3
3:      move.w  d2,samples
        moveq   #0,d0
        move.b  0(a0,d3.l),d0           | song length
        beq     9f
        cmp.w   #128,d0
        bhi     9f
        move.w  d0,song_length
        lea     2(a0,d3.l),a1
        move.l  a1,orders
        moveq   #0,d4                   | the highest pattern
        moveq   #127,d0
4:      moveq   #0,d1
        move.b  (a1)+,d1
        cmp.w   d4,d1
        bls     5f
        move.w  d1,d4
5:      dbf     d0,4b
        cmp.w   #63,d4
        bhi     9f
        lea     0(a0,d3.l),a1
        lea     130(a1),a1              | after the orders (and the tag)
        cmp.w   #31,d2
        bne     6f
        addq.l  #4,a1
6:      move.l  a1,patterns
        addq.w  #1,d4
        mulu    #1024,d4
        add.l   d4,a1                   | the first sample's data
        | Sample headers from offset 20, 30 bytes each.
        lea     20(a0),a0
        lea     sample_table,a2
        subq.w  #1,d2
7:      move.l  a1,s_start(a2)
        moveq   #0,d0
        move.w  22(a0),d0
        move.w  d0,s_length(a2)
        moveq   #0,d1
        move.b  25(a0),d1
        cmp.w   #64,d1
        bhi     9f
        move.w  d1,s_volume(a2)
        moveq   #0,d1
        move.w  26(a0),d1
        add.l   d1,d1
        add.l   a1,d1
        move.l  d1,s_rstart(a2)
        move.w  28(a0),s_rlength(a2)
        add.l   d0,a1
        add.l   d0,a1
        lea     30(a0),a0
        lea     s_size(a2),a2
        dbf     d2,7b
        moveq   #0,d0
        bra     8f
9:      moveq   #-1,d0
8:      movem.l (sp)+,d2-d4/a1
        tst.l   d0
        rts

init_player:
        moveq   #0,d0
        move.l  dtg_GetListData(a5),a0
        jsr     (a0)
        move.l  d0,d1
        bsr     layout
        bne     1f
        move.l  dtg_AudioAlloc(a5),a0
        jsr     (a0)
1:      rts

end_player:
        move.l  dtg_AudioFree(a5),a0
        jmp     (a0)

init_sound:
        move.l  a5,globals
        move.w  #6,speed
        move.w  #5,tick                 | the first interrupt plays row 0
        clr.w   row
        clr.w   position
        clr.w   break_row
        clr.b   next_position_set
        lea     channels,a0
        move.w  #4*c_size/2-1,d0
1:      clr.w   (a0)+
        dbf     d0,1b
        lea     visited,a0
        moveq   #127,d0
2:      clr.b   (a0)+
        dbf     d0,2b
        move.b  #1,visited
        bra     silence

end_sound:
silence:
        lea     CUSTOM,a0
        move.w  #0x000F,DMACON(a0)
        clr.w   AUD0+8(a0)
        clr.w   AUD0+0x18(a0)
        clr.w   AUD0+0x28(a0)
        clr.w   AUD0+0x38(a0)
        rts

interrupt:
        movem.l d2-d7/a2-a6,-(sp)
        move.l  globals,a5
        addq.w  #1,tick
        move.w  tick,d0
        cmp.w   speed,d0
        blo     1f
        clr.w   tick
        bsr     play_row
        bra     2f
1:      bsr     tick_effects
2:      movem.l (sp)+,d2-d7/a2-a6
        rts

| ---- rows -------------------------------------------------------------
play_row:
        move.l  orders,a0
        move.w  position,d0
        moveq   #0,d1
        move.b  0(a0,d0.w),d1
        mulu    #1024,d1
        move.l  patterns,a2
        add.l   d1,a2
        move.w  row,d1
        lsl.w   #4,d1
        add.w   d1,a2                   | the row's four cells
        lea     channels,a3
        lea     CUSTOM+AUD0,a4
        moveq   #0,d7                   | channels to start
        moveq   #0,d6                   | channel number
3:      bsr     play_cell
        addq.l  #4,a2
        lea     c_size(a3),a3
        lea     16(a4),a4
        addq.w  #1,d6
        cmp.w   #4,d6
        bne     3b
        tst.w   d7
        beq     4f
        | Start the new notes, then leave their repeat part for the next block.
        move.w  d7,d0
        or.w    #0x8200,d0
        move.w  d0,CUSTOM+DMACON
        lea     channels,a3
        lea     CUSTOM+AUD0,a4
        moveq   #0,d6
5:      btst    d6,d7
        beq     6f
        move.l  c_rstart(a3),(a4)
        move.w  c_rlength(a3),4(a4)
6:      lea     c_size(a3),a3
        lea     16(a4),a4
        addq.w  #1,d6
        cmp.w   #4,d6
        bne     5b
4:      bra     next_row

| a2 cell, a3 channel, a4 its registers, d6 its number; d7 gathers DMA bits.
play_cell:
        move.b  2(a2),d0
        and.b   #0x0F,d0
        move.b  d0,c_command(a3)
        move.b  3(a2),c_param(a3)
        | Sample number: high nibble of byte 0 and of byte 2.
        moveq   #0,d0
        move.b  (a2),d0
        and.b   #0xF0,d0
        move.b  2(a2),d1
        lsr.b   #4,d1
        or.b    d1,d0
        beq     1f
        cmp.w   samples,d0
        bhi     1f
        move.w  d0,c_sample(a3)
        subq.w  #1,d0
        mulu    #s_size,d0
        lea     sample_table,a0
        add.l   d0,a0
        move.l  s_start(a0),c_start(a3)
        move.w  s_length(a0),c_length(a3)
        move.w  s_volume(a0),c_volume(a3)
        move.l  s_rstart(a0),c_rstart(a3)
        move.w  s_rlength(a0),c_rlength(a3)
1:      | Period.
        move.w  (a2),d0
        and.w   #0x0FFF,d0
        beq     5f
        move.b  c_command(a3),d1
        cmp.b   #3,d1
        beq     2f
        cmp.b   #5,d1
        beq     2f
        move.w  d0,c_period(a3)
        move.w  d0,c_base(a3)
        clr.b   c_vibpos(a3)
        tst.w   c_sample(a3)
        beq     5f
        | Trigger: DMA off, the sample from its start (9xx: from the offset).
        moveq   #0,d1
        bset    d6,d1
        move.w  d1,CUSTOM+DMACON
        or.w    d1,d7
        move.l  c_start(a3),d2
        move.w  c_length(a3),d3
        cmp.b   #9,c_command(a3)
        bne     3f
        moveq   #0,d4
        move.b  c_param(a3),d4
        beq     4f
        lsl.w   #7,d4                   | xx * 256 bytes = xx * 128 words
        move.w  d4,c_offset(a3)
4:      move.w  c_offset(a3),d4
        cmp.w   d3,d4
        bhs     3f
        sub.w   d4,d3
        add.l   d4,d2
        add.l   d4,d2
3:      move.l  d2,(a4)
        move.w  d3,4(a4)
        bra     5f
2:      move.w  d0,c_target(a3)
5:      bsr     row_effect
        move.w  c_period(a3),6(a4)
        move.w  c_volume(a3),8(a4)
        rts

| Effects that act once, on the row's first tick.
row_effect:
        moveq   #0,d0
        move.b  c_param(a3),d0
        move.b  c_command(a3),d1
        cmp.b   #0x3,d1
        beq     fx_porta_speed
        cmp.b   #0x4,d1
        beq     fx_vibrato_set
        cmp.b   #0xB,d1
        beq     fx_jump
        cmp.b   #0xC,d1
        beq     fx_volume
        cmp.b   #0xD,d1
        beq     fx_break
        cmp.b   #0xE,d1
        beq     fx_extended
        cmp.b   #0xF,d1
        beq     fx_speed
        rts

fx_porta_speed:
        tst.b   d0
        beq     1f
        move.w  d0,c_pspeed(a3)
1:      rts

fx_vibrato_set:
        move.b  c_vibcmd(a3),d1
        move.b  d0,d2
        and.b   #0x0F,d2
        beq     1f
        and.b   #0xF0,d1
        or.b    d2,d1
1:      move.b  d0,d2
        and.b   #0xF0,d2
        beq     2f
        and.b   #0x0F,d1
        or.b    d2,d1
2:      move.b  d1,c_vibcmd(a3)
        rts

fx_jump:
        move.w  d0,next_position
        move.b  #1,next_position_set
        clr.w   break_row
        st      row_break
        rts

fx_volume:
        cmp.w   #64,d0
        bls     1f
        moveq   #64,d0
1:      move.w  d0,c_volume(a3)
        rts

fx_break:
        | The row number is decimal: two BCD digits.
        move.w  d0,d1
        lsr.w   #4,d1
        mulu    #10,d1
        and.w   #0x0F,d0
        add.w   d1,d0
        cmp.w   #63,d0
        bls     1f
        moveq   #0,d0
1:      move.w  d0,break_row
        st      row_break
        rts

fx_extended:
        move.w  d0,d1
        lsr.w   #4,d1
        and.w   #0x0F,d0
        cmp.w   #0x1,d1
        beq     1f
        cmp.w   #0x2,d1
        beq     2f
        cmp.w   #0xA,d1
        beq     3f
        cmp.w   #0xB,d1
        beq     4f
        rts
1:      sub.w   d0,c_period(a3)         | fine slide up
        bra     clamp_period
2:      add.w   d0,c_period(a3)         | fine slide down
        bra     clamp_period
3:      add.w   d0,c_volume(a3)         | fine volume up
        bra     clamp_volume
4:      sub.w   d0,c_volume(a3)         | fine volume down
        bra     clamp_volume

| Below 32 the speed in ticks a row, else the tempo in beats a minute.
fx_speed:
        tst.w   d0
        beq     2f
        cmp.w   #32,d0
        bhs     1f
        move.w  d0,speed
        rts
1:      move.l  #1773447,d1             | CIA ticks a second * 2.5
        divu    d0,d1
        move.w  d1,dtg_Timer(a5)
        move.l  dtg_SetTimer(a5),a0
        jmp     (a0)
2:      rts

next_row:
        tst.b   row_break
        beq     1f
        sf      row_break
        move.w  break_row,row
        clr.w   break_row
        bra     2f
1:      addq.w  #1,row
        cmp.w   #64,row
        blo     9f
        clr.w   row
2:      | Next position: the jump's, else the following one.
        move.w  position,d0
        addq.w  #1,d0
        tst.b   next_position_set
        beq     3f
        sf      next_position_set
        move.w  next_position,d0
3:      cmp.w   song_length,d0
        blo     4f
        moveq   #0,d0
4:      move.w  d0,position
        lea     visited,a0
        tst.b   0(a0,d0.w)
        beq     5f
        | Back at a position already played: the song has looped.
        moveq   #127,d1
6:      clr.b   (a0)+
        dbf     d1,6b
        lea     visited,a0
        move.b  #1,0(a0,d0.w)
        move.l  dtg_SongEnd(a5),a0
        jmp     (a0)
5:      move.b  #1,0(a0,d0.w)
9:      rts

| ---- ticks ------------------------------------------------------------
tick_effects:
        lea     channels,a3
        lea     CUSTOM+AUD0,a4
        moveq   #3,d6
1:      bsr     tick_channel
        move.w  c_period(a3),6(a4)
        move.w  c_volume(a3),8(a4)
        lea     c_size(a3),a3
        lea     16(a4),a4
        dbf     d6,1b
        rts

tick_channel:
        moveq   #0,d0
        move.b  c_param(a3),d0
        move.b  c_command(a3),d1
        beq     fx_arpeggio
        cmp.b   #0x1,d1
        beq     fx_slide_up
        cmp.b   #0x2,d1
        beq     fx_slide_down
        cmp.b   #0x3,d1
        beq     fx_tone_porta
        cmp.b   #0x4,d1
        beq     fx_vibrato
        cmp.b   #0x5,d1
        beq     fx_porta_slide
        cmp.b   #0x6,d1
        beq     fx_vibrato_slide
        cmp.b   #0xA,d1
        beq     fx_volume_slide
        cmp.b   #0xE,d1
        beq     fx_tick_extended
        rts

fx_arpeggio:
        tst.b   d0
        beq     9f
        moveq   #0,d2
        move.w  tick,d2
        divu    #3,d2
        swap    d2                      | tick mod 3
        move.w  c_base(a3),d1
        tst.w   d2
        beq     8f
        cmp.w   #1,d2
        bne     1f
        lsr.b   #4,d0
        bra     2f
1:      and.b   #0x0F,d0
2:      | The period that many semitones above the base.
        lea     period_table,a0
        moveq   #35,d3
3:      cmp.w   (a0)+,d1
        bhs     4f
        dbf     d3,3b
        bra     8f
4:      subq.l  #2,a0
        add.w   d0,d0
        add.w   d0,a0
        cmp.l   #period_table_end,a0
        bhs     8f
        move.w  (a0),d1
8:      move.w  d1,c_period(a3)
9:      rts

fx_slide_up:
        sub.w   d0,c_period(a3)
        bra     clamp_period
fx_slide_down:
        add.w   d0,c_period(a3)
        bra     clamp_period

clamp_period:
        move.w  c_period(a3),d0
        cmp.w   #113,d0
        bge     1f
        move.w  #113,d0
1:      cmp.w   #856,d0
        ble     2f
        move.w  #856,d0
2:      move.w  d0,c_period(a3)
        move.w  d0,c_base(a3)
        rts

fx_tone_porta:
        move.w  c_period(a3),d0
        move.w  c_target(a3),d1
        beq     9f
        move.w  c_pspeed(a3),d2
        cmp.w   d1,d0
        beq     9f
        blo     1f
        sub.w   d2,d0
        cmp.w   d1,d0
        bge     2f
        move.w  d1,d0
        bra     2f
1:      add.w   d2,d0
        cmp.w   d1,d0
        ble     2f
        move.w  d1,d0
2:      move.w  d0,c_period(a3)
        move.w  d0,c_base(a3)
9:      rts

fx_vibrato:
        moveq   #0,d0
        move.b  c_vibpos(a3),d0
        lsr.w   #2,d0
        and.w   #0x1F,d0
        lea     vibrato_table,a0
        moveq   #0,d1
        move.b  0(a0,d0.w),d1
        move.b  c_vibcmd(a3),d2
        and.w   #0x0F,d2
        mulu    d2,d1
        lsr.w   #7,d1
        move.w  c_base(a3),d0
        btst    #7,c_vibpos(a3)
        bne     1f
        add.w   d1,d0
        bra     2f
1:      sub.w   d1,d0
2:      move.w  d0,c_period(a3)
        move.b  c_vibcmd(a3),d0
        lsr.b   #2,d0
        and.b   #0x3C,d0
        add.b   d0,c_vibpos(a3)
        rts

fx_porta_slide:
        bsr     fx_tone_porta
        moveq   #0,d0
        move.b  c_param(a3),d0
        bra     fx_volume_slide
fx_vibrato_slide:
        bsr     fx_vibrato
        moveq   #0,d0
        move.b  c_param(a3),d0
        bra     fx_volume_slide

fx_volume_slide:
        move.w  d0,d1
        lsr.w   #4,d1
        beq     1f
        add.w   d1,c_volume(a3)
        bra     clamp_volume
1:      and.w   #0x0F,d0
        sub.w   d0,c_volume(a3)
clamp_volume:
        move.w  c_volume(a3),d0
        bge     1f
        moveq   #0,d0
1:      cmp.w   #64,d0
        ble     2f
        moveq   #64,d0
2:      move.w  d0,c_volume(a3)
        rts

| ECx: cut the note at tick x.
fx_tick_extended:
        move.w  d0,d1
        lsr.w   #4,d1
        cmp.w   #0xC,d1
        bne     9f
        and.w   #0x0F,d0
        cmp.w   tick,d0
        bne     9f
        clr.w   c_volume(a3)
9:      rts

        .data
name:   .asciz  "ProTracker (Velmora)"
creator: .asciz "Velmora, from the MOD format description"
        .even
period_table:
        .word   856,808,762,720,678,640,604,570,538,508,480,453
        .word   428,404,381,360,340,320,302,285,269,254,240,226
        .word   214,202,190,180,170,160,151,143,135,127,120,113
period_table_end:
vibrato_table:
        .byte   0,24,49,74,97,120,141,161,180,197,212,224,235,244,250,253
        .byte   255,253,250,244,235,224,212,197,180,161,141,120,97,74,49,24

        .bss
        .even
globals:        .space  4
orders:         .space  4
patterns:       .space  4
samples:        .space  2
song_length:    .space  2
speed:          .space  2
tick:           .space  2
row:            .space  2
position:       .space  2
break_row:      .space  2
next_position:  .space  2
next_position_set: .space 1
row_break:      .space  1
channels:       .space  4*c_size
sample_table:   .space  31*s_size
visited:        .space  128
