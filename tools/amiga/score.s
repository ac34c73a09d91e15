| The score: the Amiga program that starts an Amiga player and speaks to the
| host through fixed words of memory and TRAP #5.
|
| Words the host writes: 0x100 module address, 0x104 module size, 0x108
| player file, 0x10C where the player is relocated to, 0x110 stack top,
| 0x118 ignore the player's check, 0x120 subsong, 0x12C song end possible,
| 0x300 1 when the subsong changed. Messages: number at 0x200, arguments from
| 0x204, then TRAP #5 (the host answers before the trap's vector runs).
|
| Host traps: 0xA001 relocates a hunk executable (machine.h); the system
| libraries (exec.s, dos.s) use more.

        .include "deliplayer.i"
        .include "exec.i"

        .equ    MODULE,         0x100
        .equ    MODULE_SIZE,    0x104
        .equ    PLAYER,         0x108
        .equ    RELOC,          0x10C
        .equ    STACK,          0x110
        .equ    IGNORE_CHECK,   0x118
        .equ    SUBSONG,        0x120
        .equ    SONG_END_OK,    0x12C
        .equ    NAME,           0x128
        .equ    MESSAGE,        0x200
        .equ    ARG0,           0x204
        .equ    ARG1,           0x208
        .equ    ARG2,           0x20C
        .equ    ARG3,           0x210
        .equ    ARG4,           0x214
        .equ    TO_SCORE,       0x300

        .equ    MSG_SONG_END,   2
        .equ    MSG_SUBSONGS,   5
        .equ    MSG_CHECK_FAILED, 6
        .equ    MSG_CRASHED,    7
        .equ    MSG_DIED,       8
        .equ    MSG_SOUND_START, 17

        .equ    CUSTOM,         0xDFF000
        .equ    DMACON,         0x096
        .equ    INTENA,         0x09A
        .equ    INTREQ,         0x09C
        .equ    CIAB_TALO,      0xBFD400
        .equ    CIAB_TBLO,      0xBFD600
        .equ    CIAB_ICR,       0xBFDD00
        .equ    CIAB_CRA,       0xBFDE00
        .equ    CIAB_CRB,       0xBFDF00

        .macro  host_trap number
        .word   0xA000+\number
        .endm

        .text
        .globl  start
start:
        move.w  #0x2700,sr
        move.l  (STACK).w,sp
        bsr     install_vectors
        bsr     init_exec
        lea     globals,a5
        bsr     fill_globals
        bsr     relocate_player
        tst.l   d0
        beq     died
        move.l  d0,a0
        bsr     find_tags
        tst.l   d0
        beq     died
        move.l  d0,tags

        tst.l   (IGNORE_CHECK).w
        bne     checked
        move.l  #DTP_Check2,d0
        bsr     call_tag
        bne     check_failed
        move.l  #DTP_Check1,d0
        bsr     call_tag
        bne     check_failed
checked:
        move.l  #DTP_ExtLoad,d0
        bsr     call_tag
        bne     check_failed
        move.l  #DTP_InitPlayer,d0
        bsr     call_tag
        bne     check_failed
        bsr     report_subsongs
        bsr     start_song
        move.l  #MSG_SOUND_START,d0
        bsr     message

| Sleep between interrupts; pick a subsong change up when the host asks.
idle:
        stop    #0x2000
        tst.l   (TO_SCORE).w
        beq     idle
        clr.l   (TO_SCORE).w
        move.w  #0x2700,sr
        bsr     stop_song
        move.l  (SUBSONG).w,d0
        move.w  d0,dtg_SndNum(a5)
        bsr     start_song
        bra     idle

check_failed:
        move.l  #MSG_CHECK_FAILED,d0
        bra     halt_with
died:
        move.l  #MSG_DIED,d0
halt_with:
        bsr     message
forever:
        stop    #0x2700
        bra     forever

| d0: message number. Arguments are already in place.
message:
        move.l  d0,(MESSAGE).w
        trap    #5
        rts

| Every exception the score does not expect reports a crash; exec serves
| the interrupts.
install_vectors:
        lea     0x8.w,a0
        moveq   #(0x100-0x8)/4-1,d0
1:      move.l  #crashed,(a0)+
        dbf     d0,1b
        lea     autovectors,a0
        lea     0x64.w,a1
        moveq   #6,d0
2:      move.l  (a0)+,(a1)+
        dbf     d0,2b
        move.l  #trap_return,0x94.w     | TRAP #5
        rts

autovectors:
        .long   level1, level2, level3, level4, level5, level6, spurious

crashed:
        move.w  #0x2700,sr
        move.l  #MSG_CRASHED,(MESSAGE).w
        trap    #5
        bra     forever

trap_return:
        rte

| A level 7 interrupt: acknowledge every request and go on.
spurious:
        move.w  #0x3FFF,CUSTOM+INTREQ
        rte

| a0: the player's first hunk -> d0 its tag list, or 0.
find_tags:
        moveq   #0,d0
        cmp.l   #0x70FF4E75,(a0)        | moveq #-1,d0 ; rts
        bne     9f
        cmp.l   #0x44454C49,4(a0)       | "DELIRIUM"
        bne     1f
        cmp.l   #0x5249554D,8(a0)
        beq     2f
1:      cmp.l   #0x45505041,4(a0)       | "EPPLAYER"
        bne     9f
        cmp.l   #0x59455220,8(a0)
        bne     9f
2:      move.l  12(a0),d0
9:      rts

| d0: tag -> d0 its value and Z clear when present, else d0 0.
find_tag:
        move.l  tags,a0
1:      tst.l   (a0)
        beq     8f
        cmp.l   (a0),d0
        beq     2f
        addq.l  #8,a0
        bra     1b
2:      move.l  4(a0),d0
        rts
8:      moveq   #0,d0
        rts

| d0: tag. Calls the function when present (a5 the globals): d0 its result
| and the flags of d0; absent: d0 0.
call_tag:
        bsr     find_tag
        beq     1f
        movem.l d2-d7/a2-a6,-(sp)
        move.l  d0,a0
        lea     globals,a5
        jsr     (a0)
        movem.l (sp)+,d2-d7/a2-a6
        tst.l   d0
1:      rts

relocate_player:
        move.l  (PLAYER).w,a0
        move.l  (RELOC).w,d0
        sub.l   a0,d0                   | the file lies below the relocation area
        move.l  (RELOC).w,a1
        move.l  (MODULE).w,d1
        sub.l   a1,d1
        host_trap 1
        rts

| The player's subsong range (d0 lowest, d1 highest; none: 0 and 0).
report_subsongs:
        moveq   #0,d1
        move.l  #DTP_SubSongRange,d0
        bsr     call_tag
        and.l   #0xFFFF,d0
        and.l   #0xFFFF,d1
        move.l  (SUBSONG).w,d2          | the host's choice when in range
        cmp.l   d0,d2
        blo     2f
        cmp.l   d1,d2
        bls     3f
2:      move.l  d0,d2
3:      move.w  d2,dtg_SndNum(a5)
        move.l  d0,(ARG0).w
        move.l  d1,(ARG1).w
        move.l  d2,(ARG2).w
        move.l  #MSG_SUBSONGS,d0
        bra     message

start_song:
        move.w  default_timer,dtg_Timer(a5)
        move.l  #DTP_InitSound,d0
        bsr     call_tag
        move.l  #DTP_StartInt,d0
        bsr     find_tag
        beq     1f
        move.l  #DTP_StartInt,d0
        bra     call_tag
1:      bra     start_timer

stop_song:
        move.l  #DTP_StopInt,d0
        bsr     find_tag
        beq     1f
        move.l  #DTP_StopInt,d0
        bsr     call_tag
        bra     2f
1:      bsr     stop_timer
2:      move.l  #DTP_EndSound,d0
        bsr     call_tag
        move.w  #0x000F,CUSTOM+DMACON
        rts

| The player's interrupt on a CIA B timer through ciab.resource, timer A
| or B when the player has A, dtg_Timer ticks apart.
start_timer:
        move.l  a6,-(sp)
        tst.b   timer_bit
        bpl.s   9f
        lea     ciab_resource,a6
        moveq   #0,d0
        lea     timer_interrupt,a1
        jsr     _LVOAddICRVector(a6)
        tst.l   d0
        beq.s   1f
        moveq   #1,d0
        lea     timer_interrupt,a1
        jsr     _LVOAddICRVector(a6)
        tst.l   d0
        bne.s   9f                      | both taken: no player interrupt
        moveq   #1,d0
1:      move.b  d0,timer_bit
        bsr     set_timer
        bsr     timer_registers
        move.b  #0x11,(a1)              | load, continuous, start
9:      move.l  (sp)+,a6
        rts

stop_timer:
        move.l  a6,-(sp)
        tst.b   timer_bit
        bmi.s   9f
        bsr     timer_registers
        clr.b   (a1)
        moveq   #0,d0
        move.b  timer_bit,d0
        lea     timer_interrupt,a1
        lea     ciab_resource,a6
        jsr     _LVORemICRVector(a6)
        st      timer_bit
9:      move.l  (sp)+,a6
        rts

| -> a0 the running timer's low byte (its high byte 0x100 on), a1 its control.
timer_registers:
        lea     CIAB_TALO,a0
        lea     CIAB_CRA,a1
        tst.b   timer_bit
        beq.s   1f
        lea     CIAB_TBLO,a0
        lea     CIAB_CRB,a1
1:      rts

| dtg_Timer into the running timer.
set_timer:
        tst.b   timer_bit
        bmi.s   1f
        bsr     timer_registers
        move.w  globals+dtg_Timer,d0
        move.b  d0,(a0)
        lsr.w   #8,d0
        move.b  d0,0x100(a0)
1:      rts

player_tick:
        move.l  #DTP_Interrupt,d0
        bra     call_tag

| The global base's services.
fill_globals:
        move.l  (MODULE).w,dtg_ChkData(a5)
        move.l  (MODULE_SIZE).w,dtg_ChkSize(a5)
        move.l  #path,dtg_PathArrayPtr(a5)
        move.l  #dosbase,dtg_DOSBase(a5)
        move.l  (MODULE).w,list
        move.l  (MODULE_SIZE).w,list+4
        move.w  #64,dtg_SndVol(a5)
        move.w  #64,dtg_SndLBal(a5)
        move.w  #64,dtg_SndRBal(a5)
        move.w  default_timer,dtg_Timer(a5)
        lea     services,a0
        lea     dtg_GetListData(a5),a1
        moveq   #(services_end-services)/4-1,d0
1:      move.l  (a0)+,(a1)+
        dbf     d0,1b
        rts

services:
        .long   get_list_data, load_file, copy_dir, copy_file, copy_string
        .long   succeed, done, start_timer_service, stop_timer_service
        .long   song_end, cut_suffix, set_timer, done
services_end:

succeed:
        moveq   #0,d0
done:
        rts

start_timer_service:
        movem.l d0-d1/a0-a1,-(sp)
        bsr     start_timer
        movem.l (sp)+,d0-d1/a0-a1
        rts

stop_timer_service:
        movem.l d0-d1/a0-a1,-(sp)
        bsr     stop_timer
        movem.l (sp)+,d0-d1/a0-a1
        rts

| d0 index: 0 the module, then the files load_file brought in -> a0, d0.
get_list_data:
        cmp.l   #LIST_ENTRIES,d0
        bhs     1f
        lsl.l   #3,d0
        lea     list,a0
        add.l   d0,a0
        move.l  4(a0),d0
        move.l  (a0),a0
        rts
1:      sub.l   a0,a0
        moveq   #0,d0
        rts

song_end:
        tst.l   (SONG_END_OK).w
        beq     1f
        move.l  d0,-(sp)
        move.l  #MSG_SONG_END,d0
        bsr     message
        move.l  (sp)+,d0
1:      rts

| Loads the file named in the path text into memory from the pool.
load_file:
        movem.l d1/a0-a1,-(sp)
        cmp.l   #LIST_ENTRIES,loaded
        bhs.s   8f
        lea     path,a0
        bsr     host_file_size
        tst.l   d1
        beq.s   8f
        move.l  d0,-(sp)
        moveq   #MEMF_CHIP,d1
        bsr     alloc_mem
        move.l  (sp)+,d1
        tst.l   d0
        beq.s   8f
        move.l  d0,a1
        move.l  d0,-(sp)
        lea     path,a0
        moveq   #0,d0
        bsr     host_read
        move.l  loaded,d1
        lsl.l   #3,d1
        lea     list,a0
        move.l  (sp)+,0(a0,d1.l)
        move.l  d0,4(a0,d1.l)
        addq.l  #1,loaded
        moveq   #0,d0
        bra.s   9f
8:      moveq   #-1,d0
9:      movem.l (sp)+,d1/a0-a1
        rts

| The module's directory into the path text (with its slash).
copy_dir:
        movem.l d1/a0-a1,-(sp)
        lea     path,a1
        move.l  #PATH_SIZE,d0
        bsr     module_folder
        movem.l (sp)+,d1/a0-a1
        rts

| The module's file name appended to the path text.
copy_file:
        movem.l a0-a1,-(sp)
        move.l  (NAME).w,a0
        move.l  a0,a1
1:      move.b  (a1)+,d0
        beq     2f
        cmp.b   #'/',d0
        bne     1b
        move.l  a1,a0
        bra     1b
2:      bsr     append
        movem.l (sp)+,a0-a1
        rts

copy_string:
        movem.l a0-a1,-(sp)
        bsr     append
        movem.l (sp)+,a0-a1
        rts

| a0 text appended to the path text, within its size.
append:
        lea     path,a1
1:      tst.b   (a1)+
        bne     1b
        subq.l  #1,a1
2:      cmp.l   #path+PATH_SIZE-1,a1
        bhs     3f
        move.b  (a0)+,(a1)+
        bne     2b
        rts
3:      clr.b   (a1)
        rts

| Cuts ".xyz" off the path text.
cut_suffix:
        movem.l a0-a1,-(sp)
        lea     path,a0
        sub.l   a1,a1
1:      move.b  (a0)+,d0
        beq     2f
        cmp.b   #'.',d0
        bne     1b
        lea     -1(a0),a1
        bra     1b
2:      move.l  a1,d0
        beq     3f
        clr.b   (a1)
3:      movem.l (sp)+,a0-a1
        rts

        .equ    LIST_ENTRIES,   8
        .equ    PATH_SIZE,      512

        .data
        .even
| The list: address and size of each loaded file; the first is the module.
list:   .long   0, 0
        .space  8*(LIST_ENTRIES-1)
loaded: .long   1
tags:   .long   0
timer_bit: .byte -1                     | the CIA B timer in use, -1 none
        .even
timer_interrupt:
        .long   0, 0
        .byte   NT_INTERRUPT, 0
        .long   timer_name, 0, player_tick
timer_name: .asciz "velmora player timer"
        .even

        .bss
        .even
globals: .space dtg_Size
path:   .space  PATH_SIZE

        .include "exec.s"
        .include "dos.s"
