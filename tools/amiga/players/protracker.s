| A ProTracker/SoundTracker player: 4-channel modules with 31 samples (tag
| at 1080) or 15 samples, finetune, the standard effects, speed and CIA
| tempo (Fxx). Written from the MOD format description. Set panning (8xx),
| the filter (E0x), E8x and EFx do nothing: Paula's channels sit left and
| right.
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
        .equ    c_finetune, 30      | byte: 0-15 (-8..7 as a nibble)
        .equ    c_wave,     31      | byte: tremolo << 4 | vibrato waveform
        .equ    c_trempos,  32      | byte
        .equ    c_tremcmd,  33      | byte: speed << 4 | depth
        .equ    c_gliss,    34      | byte: tone portamento in semitones
        .equ    c_loops,    35      | byte: E6x repeats left
        .equ    c_loop_row, 36      | word: E60's row
        .equ    c_delayed,  38      | word: EDx's period, waiting
        .equ    c_size,     40

| One sample's header as read.
        .equ    s_start,    0
        .equ    s_length,   4       | words
        .equ    s_volume,   6
        .equ    s_rstart,   8       | long
        .equ    s_rlength,  12      | words
        .equ    s_finetune, 14      | word
        .equ    s_size,     16

        .text
        player_header tags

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
        | 64 patterns at most without a tag (it tells a module from other
        | data), 128 with one ("M!K!" holds more than 64).
        moveq   #63,d0
        cmp.w   #31,d2
        bne     6f
        moveq   #127,d0
6:      cmp.w   d0,d4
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
        | A repeat of 0 or 1 word is no loop: the sample ends in silence.
        move.w  28(a0),d1
        cmp.w   #1,d1
        bhi     8f
        move.l  #silent_word,s_rstart(a2)
        moveq   #1,d1
8:      move.w  d1,s_rlength(a2)
        | Paula reads a length of 0 as 65536 words: an empty sample is silence.
        tst.w   d0
        bne     8f
        move.l  #silent_word,s_start(a2)
        move.w  #1,s_length(a2)
8:
        moveq   #0x0F,d1
        and.b   24(a0),d1
        move.w  d1,s_finetune(a2)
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
        clr.w   pattern_delay
        clr.b   next_position_set
        sf      loop_jump
        lea     channels,a0
        move.w  #4*c_size/2-1,d0
1:      clr.w   (a0)+
        dbf     d0,1b
        lea     visited,a0
        moveq   #127,d0
2:      clr.b   (a0)+
        dbf     d0,2b
        move.b  #1,visited
        bsr     tune_periods
        bra     silence

| The periods of each finetune: the base ones times 2^(-f/96), rounded.
tune_periods:
        movem.l d2-d4/a2,-(sp)
        lea     tuned_periods,a1
        lea     finetune_scales,a2
        moveq   #15,d2
1:      move.w  (a2)+,d3
        lea     period_table,a0
        moveq   #35,d1
2:      move.w  (a0)+,d0
        mulu    d3,d0
        add.l   #0x4000,d0
        moveq   #15,d4
        lsr.l   d4,d0
        move.w  d0,(a1)+
        dbf     d1,2b
        dbf     d2,1b
        movem.l (sp)+,d2-d4/a2
        rts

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
        tst.w   pattern_delay
        bne     3f
        bsr     play_row
        bra     2f
3:      | EEx: the row again, its notes not played again.
        bsr     tick_effects
        subq.w  #1,pattern_delay
        bne     2f
        bsr     next_row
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
        bsr     start_channels
        tst.w   pattern_delay
        beq     next_row
        rts

| Starts the channels in d7, then leaves their repeat part for the next block.
start_channels:
        tst.w   d7
        beq     9f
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
9:      rts

| a3 channel, a4 its registers, d6 its number: the sample from d2, d3 words
| long, with its DMA off until start_channels; d7 gathers the DMA bits.
start_sample:
        moveq   #0,d1
        bset    d6,d1
        move.w  d1,CUSTOM+DMACON
        or.w    d1,d7
        move.l  d2,(a4)
        move.w  d3,4(a4)
        rts

| The whole sample again, once the channel has one.
restart_sample:
        tst.w   c_sample(a3)
        beq     1f
        move.l  c_start(a3),d2
        move.w  c_length(a3),d3
        bra     start_sample
1:      rts

| a3 channel -> a0 the periods of its finetune.
tuned_table:
        moveq   #0,d4
        move.b  c_finetune(a3),d4
        mulu    #72,d4
        lea     tuned_periods,a0
        add.l   d4,a0
        rts

| d1 period, a0 36 periods -> d3 the first one not above it (0-35), or -1.
semitone:
        moveq   #35,d3
1:      cmp.w   (a0)+,d1
        dbhs    d3,1b
        tst.w   d3
        bmi     2f
        sub.w   #35,d3
        neg.w   d3
2:      rts

| a2 cell, a3 channel, a4 its registers, d6 its number; d7 gathers DMA bits.
play_cell:
        move.w  c_base(a3),c_period(a3) | the note without vibrato or arpeggio
        clr.w   c_delayed(a3)           | a delay past the row's end drops its note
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
        move.b  s_finetune+1(a0),c_finetune(a3)
1:      moveq   #0,d2                   | an Exy's parameter, else 0
        cmp.b   #0xE,c_command(a3)
        bne     2f
        move.b  c_param(a3),d2
        move.w  d2,d0
        and.b   #0xF0,d0
        cmp.b   #0x50,d0
        bne     2f
        and.b   #0x0F,d2                | E5x: this note's finetune
        move.b  d2,c_finetune(a3)
2:      | Period: the note's in the sample's finetune.
        move.w  (a2),d5
        and.w   #0x0FFF,d5
        beq     5f
        move.w  d5,d1
        lea     period_table,a0
        bsr     semitone
        tst.w   d3
        bmi     3f
        bsr     tuned_table
        add.w   d3,d3
        move.w  0(a0,d3.w),d1
3:      move.b  c_command(a3),d0
        cmp.b   #3,d0
        beq     6f
        cmp.b   #5,d0
        beq     6f
        move.w  d2,d0
        and.b   #0xF0,d0
        cmp.b   #0xD0,d0
        bne     4f
        and.b   #0x0F,d2
        beq     4f
        move.w  d1,c_delayed(a3)        | EDx: the note at tick x
        bra     5f
4:      move.w  d1,d0
        bsr     play_note
        cmp.b   #9,c_command(a3)
        bne     5f
        | 9xx: from the offset, kept when xx is 0.
        moveq   #0,d4
        move.b  c_param(a3),d4
        beq     7f
        lsl.w   #7,d4                   | xx * 256 bytes = xx * 128 words
        move.w  d4,c_offset(a3)
7:      move.w  c_offset(a3),d4
        cmp.w   c_length(a3),d4
        bhs     5f
        move.l  c_start(a3),d2
        move.w  c_length(a3),d3
        sub.w   d4,d3
        add.l   d4,d2
        add.l   d4,d2
        move.l  d2,(a4)
        move.w  d3,4(a4)
        bra     5f
6:      move.w  d1,c_target(a3)
5:      bsr     row_effect
        move.w  c_period(a3),6(a4)
        cmp.b   #0x7,c_command(a3)
        bne     6f
        move.b  (a2),d0
        or.b    2(a2),d0
        and.b   #0xF0,d0
        beq     7f                      | no sample: the tremolo's volume stays
6:      move.w  c_volume(a3),8(a4)
7:      rts

| d0 period: the note starts, its vibrato and tremolo from the top unless
| their waveform says otherwise.
play_note:
        move.w  d0,c_period(a3)
        move.w  d0,c_base(a3)
        btst    #2,c_wave(a3)
        bne     1f
        clr.b   c_vibpos(a3)
1:      btst    #6,c_wave(a3)
        bne     2f
        clr.b   c_trempos(a3)
2:      bra     restart_sample

| Effects that act once, on the row's first tick.
row_effect:
        moveq   #0,d0
        move.b  c_param(a3),d0
        move.b  c_command(a3),d1
        cmp.b   #0x3,d1
        beq     fx_porta_speed
        cmp.b   #0x4,d1
        beq     fx_vibrato_set
        cmp.b   #0x7,d1
        beq     fx_tremolo_set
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
        lea     c_vibcmd(a3),a0
        bra     set_nibbles
fx_tremolo_set:
        lea     c_tremcmd(a3),a0
| d0 speed << 4 | depth into (a0), where each nibble is not 0.
set_nibbles:
        move.b  (a0),d1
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
2:      move.b  d1,(a0)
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
        add.w   d1,d1
        move.w  extended_row(pc,d1.w),d1
        jmp     extended_row(pc,d1.w)
extended_row:
        .word   9f-extended_row         | E0x: filter
        .word   1f-extended_row
        .word   2f-extended_row
        .word   fx_glissando-extended_row
        .word   fx_vibrato_wave-extended_row
        .word   9f-extended_row         | E5x: with the note
        .word   fx_loop-extended_row
        .word   fx_tremolo_wave-extended_row
        .word   9f-extended_row         | E8x
        .word   fx_retrigger_row-extended_row
        .word   3f-extended_row
        .word   4f-extended_row
        .word   9f-extended_row         | ECx: on its tick
        .word   9f-extended_row         | EDx: with the note
        .word   fx_pattern_delay-extended_row
        .word   9f-extended_row         | EFx
1:      sub.w   d0,c_period(a3)         | fine slide up
        bra     clamp_period
2:      add.w   d0,c_period(a3)         | fine slide down
        bra     clamp_period
3:      add.w   d0,c_volume(a3)         | fine volume up
        bra     clamp_volume
4:      sub.w   d0,c_volume(a3)         | fine volume down
        bra     clamp_volume
9:      rts

fx_glissando:
        move.b  d0,c_gliss(a3)
        rts

fx_vibrato_wave:
        and.b   #0xF0,c_wave(a3)
        or.b    d0,c_wave(a3)
        rts

fx_tremolo_wave:
        lsl.b   #4,d0
        and.b   #0x0F,c_wave(a3)
        or.b    d0,c_wave(a3)
        rts

| E60 marks the row; E6x goes back to it x times, each channel on its own.
fx_loop:
        tst.b   d0
        bne     1f
        move.w  row,c_loop_row(a3)
        rts
1:      tst.b   c_loops(a3)
        beq     2f
        subq.b  #1,c_loops(a3)
        bne     3f
        rts
2:      move.b  d0,c_loops(a3)
3:      move.w  c_loop_row(a3),loop_row
        st      loop_jump
        rts

| E9x on a row without a note: the sample again at once.
fx_retrigger_row:
        tst.b   d0
        beq     1f
        tst.w   d5
        bne     1f
        bra     restart_sample
1:      rts

fx_pattern_delay:
        move.w  d0,pattern_delay
        rts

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
        tst.b   loop_jump
        beq     7f
        | A pattern loop wins over a break or jump on the same row.
        sf      loop_jump
        sf      row_break
        sf      next_position_set
        clr.w   break_row
        move.w  loop_row,row
        rts
7:      tst.b   row_break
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
        moveq   #0,d7                   | channels to start
        moveq   #0,d6                   | channel number
1:      bsr     tick_channel
        move.w  c_period(a3),6(a4)
        cmp.b   #0x7,c_command(a3)
        beq     2f                      | tremolo set the volume itself
        move.w  c_volume(a3),8(a4)
2:      lea     c_size(a3),a3
        lea     16(a4),a4
        addq.w  #1,d6
        cmp.w   #4,d6
        bne     1b
        bra     start_channels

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
        cmp.b   #0x7,d1
        beq     fx_tremolo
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
2:      | The period that many semitones above the base, in its finetune.
        bsr     tuned_table
        move.l  a0,a1
        bsr     semitone
        tst.w   d3
        bmi     8f                      | the base is below the table
        add.w   d0,d3
        cmp.w   #35,d3
        bhi     8f                      | off the table
        add.w   d3,d3
        move.w  0(a1,d3.w),d1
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
        move.w  c_base(a3),d0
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
2:      move.w  d0,c_base(a3)
        move.w  d0,c_period(a3)
        tst.b   c_gliss(a3)
        beq     9f
        | Glissando: the semitone nearest the slide.
        move.w  d0,d1
        bsr     tuned_table
        move.l  a0,a1
        bsr     semitone
        tst.w   d3
        bmi     9f
        add.w   d3,d3
        move.w  0(a1,d3.w),d2           | the one at or above the pitch
        tst.w   d3
        beq     8f
        move.w  d0,d1
        sub.w   d2,d1
        move.w  -2(a1,d3.w),d4          | the one below
        sub.w   d0,d4
        cmp.w   d1,d4
        bhs     8f
        move.w  -2(a1,d3.w),d2
8:      move.w  d2,c_period(a3)
9:      rts

fx_vibrato:
        move.b  c_vibpos(a3),d0
        move.b  c_wave(a3),d2
        bsr     wave
        moveq   #0x0F,d2
        and.b   c_vibcmd(a3),d2
        mulu    d2,d1
        lsr.w   #7,d1
        tst.b   c_vibpos(a3)
        bpl     1f
        neg.w   d1
1:      add.w   c_base(a3),d1
        move.w  d1,c_period(a3)
        move.b  c_vibcmd(a3),d0
        lsr.b   #2,d0
        and.b   #0x3C,d0
        add.b   d0,c_vibpos(a3)
        rts

| The volume swings about the channel's, which it leaves alone.
fx_tremolo:
        move.b  c_trempos(a3),d0
        move.b  c_wave(a3),d2
        lsr.b   #4,d2
        and.b   #3,d2
        cmp.b   #1,d2
        bne     4f
        neg.b   d0                      | the ramp runs the volume down
4:      bsr     wave
        moveq   #0x0F,d2
        and.b   c_tremcmd(a3),d2
        mulu    d2,d1
        lsr.w   #6,d1
        tst.b   d0
        bpl     1f
        neg.w   d1
1:      add.w   c_volume(a3),d1
        bpl     2f
        moveq   #0,d1
2:      cmp.w   #64,d1
        ble     3f
        moveq   #64,d1
3:      move.w  d1,8(a4)
        move.b  c_tremcmd(a3),d0
        lsr.b   #2,d0
        and.b   #0x3C,d0
        add.b   d0,c_trempos(a3)
        rts

| d0 position (0-255; 128 on, the wave is below zero), d2 waveform (0 sine,
| 1 ramp down, 2 and 3 square) -> d1 its size there, 0-255.
wave:
        moveq   #0,d1
        move.b  d0,d1
        lsr.w   #2,d1
        and.w   #0x1F,d1
        and.w   #3,d2
        bne     1f
        lea     vibrato_table,a0
        move.b  0(a0,d1.w),d1
        rts
1:      cmp.w   #1,d2
        bne     2f
        lsl.w   #3,d1
        tst.b   d0
        bpl     3f
        not.b   d1
3:      rts
2:      move.w  #255,d1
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

fx_tick_extended:
        move.w  d0,d1
        lsr.w   #4,d1
        and.w   #0x0F,d0
        cmp.w   #0x9,d1
        beq     fx_retrigger
        cmp.w   #0xC,d1
        beq     fx_cut
        cmp.w   #0xD,d1
        beq     fx_delay
        rts

| E9x: the sample again every x ticks.
fx_retrigger:
        tst.w   d0
        beq     9f
        moveq   #0,d1
        move.w  tick,d1
        beq     9f
        divu    d0,d1
        swap    d1                      | tick mod x
        tst.w   d1
        bne     9f
        bra     restart_sample
9:      rts

| ECx: cut the note at tick x.
fx_cut:
        cmp.w   tick,d0
        bne     9f
        clr.w   c_volume(a3)
9:      rts

| EDx: the row's note at tick x.
fx_delay:
        cmp.w   tick,d0
        bne     9f
        move.w  c_delayed(a3),d0
        beq     9f
        clr.w   c_delayed(a3)
        bra     play_note
9:      rts

        .data
name:   .asciz  "ProTracker (Velmora)"
creator: .asciz "Velmora, from the MOD format description"
        .even
period_table:
        .word   856,808,762,720,678,640,604,570,538,508,480,453
        .word   428,404,381,360,340,320,302,285,269,254,240,226
        .word   214,202,190,180,170,160,151,143,135,127,120,113
finetune_scales:                        | 32768 * 2^(-f/96), f = 0..7, -8..-1
        .word   32768,32532,32298,32066,31835,31606,31379,31153
        .word   34716,34467,34219,33973,33728,33486,33245,33005
silent_word:
        .word   0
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
pattern_delay:  .space  2
loop_row:       .space  2
next_position_set: .space 1
row_break:      .space  1
loop_jump:      .space  1
        .even
channels:       .space  4*c_size
sample_table:   .space  31*s_size
tuned_periods:  .space  16*36*2
visited:        .space  128
