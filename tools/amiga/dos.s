| dos.library for the Amiga player over the host's file messages: files
| are found the way the global base's LoadFile finds them, as named, and a
| name without a volume also in the module's folder. Files are read, never
| written. A lock and a file handle are the same object.
|
| Host traps: 0xA003 lays a hunk executable out as a segment list (machine.h).

        .equ    MSG_READ,       13
        .equ    MSG_FILE_SIZE,  14

| A file object: a FileHandle's (or FileLock's) fields, then ours.
        .equ    FILE_SIZE,      44
        .equ    FILE_POSITION,  48
        .equ    FILE_NAME,      52      | the name the host finds it by
        .equ    FILE_NAME_SIZE, 256
        .equ    FILE_OBJECT,    FILE_NAME+FILE_NAME_SIZE

        .text

| a0 name -> d0 the file's size, d1 -1 when it exists, else 0.
host_file_size:
        mask_ints
        move.l  a0,(ARG0).w
        move.l  #MSG_FILE_SIZE,(MESSAGE).w
        trap    #5
        move.l  (ARG1).w,d0
        move.l  (ARG2).w,d1
        unmask_ints
        rts

| a0 name, a1 destination, d0 offset, d1 length -> d0 bytes read.
host_read:
        mask_ints
        move.l  a0,(ARG0).w
        move.l  a1,(ARG1).w
        move.l  d0,(ARG2).w
        move.l  d1,(ARG3).w
        clr.l   (ARG4).w
        move.l  #MSG_READ,(MESSAGE).w
        trap    #5
        move.l  (ARG4).w,d0
        unmask_ints
        rts

| a0 text, a1 destination, d0 room (at least 1) -> a1 at the NUL written.
copy_text:
        subq.l  #1,d0
        beq.s   2f
1:      move.b  (a0)+,(a1)+
        beq.s   3f
        subq.l  #1,d0
        bne.s   1b
2:      clr.b   (a1)
        rts
3:      subq.l  #1,a1
        rts

| a1 destination, d0 room: the module's folder with its slash -> a1 at its end.
module_folder:
        move.l  a1,-(sp)
        move.l  (NAME).w,a0
        bsr     copy_text
        move.l  (sp),a0
        move.l  (sp)+,a1
1:      move.b  (a0)+,d0
        beq.s   2f
        cmp.b   #'/',d0
        bne.s   1b
        move.l  a0,a1
        bra.s   1b
2:      clr.b   (a1)
        rts

| a1 name, a2 file object: the name the host finds the file by into the
| object -> d1 -1 found (d0 its size), 0 not.
find_file:
        move.l  a1,-(sp)
        move.l  a1,a0
        lea     FILE_NAME(a2),a1
        move.l  #FILE_NAME_SIZE,d0
        bsr     copy_text
        lea     FILE_NAME(a2),a0
        bsr     host_file_size
        move.l  (sp)+,a0
        tst.l   d1
        bne.s   9f
        move.l  a0,a1
1:      move.b  (a1)+,d0
        beq.s   2f
        cmp.b   #':',d0
        bne.s   1b
        rts                             | d1 0: a volume name is not looked for elsewhere
2:      move.l  a0,-(sp)
        lea     FILE_NAME(a2),a1
        move.l  #FILE_NAME_SIZE,d0
        bsr     module_folder
        move.l  (sp)+,a0
        move.l  a2,d0
        add.l   #FILE_NAME+FILE_NAME_SIZE,d0
        sub.l   a1,d0
        bsr     copy_text
        lea     FILE_NAME(a2),a0
        bsr     host_file_size
9:      rts

| d1 name -> a2 and d0 a new file object for it, or d0 0 (IoErr set).
open_object:
        move.l  d1,-(sp)
        beq.s   7f
        move.l  #FILE_OBJECT,d0
        move.l  #MEMF_CLEAR,d1
        bsr     alloc_mem
        beq.s   7f
        move.l  d0,a2
        move.l  (sp)+,a1
        bsr     find_file
        tst.l   d1
        beq.s   8f
        move.l  d0,FILE_SIZE(a2)
        move.l  a2,d0
        rts
7:      addq.l  #4,sp
        bra.s   9f
8:      move.l  a2,a1
        move.l  #FILE_OBJECT,d0
        bsr     free_mem
9:      move.l  #ERROR_OBJECT_NOT_FOUND,process+pr_Result2
        moveq   #0,d0
        rts

| Open: d1 name, d2 mode -> d0 file handle or 0. A new file cannot be made.
dos_open:
        cmp.l   #MODE_NEWFILE,d2
        bne.s   dos_lock
        move.l  #ERROR_WRITE_PROTECTED,process+pr_Result2
        moveq   #0,d0
        rts

| Lock: d1 name, d2 mode -> d0 lock or 0.
dos_lock:
        move.l  a2,-(sp)
        bsr     open_object
        lsr.l   #2,d0
        move.l  (sp)+,a2
        rts

| Close and UnLock: d1 file handle or lock, or 0 -> d0 DOSTRUE.
dos_close:
        tst.l   d1
        beq.s   1f
        lsl.l   #2,d1
        move.l  d1,a1
        move.l  #FILE_OBJECT,d0
        bsr     free_mem
1:      moveq   #DOSTRUE,d0
        rts

| DupLock: d1 lock -> d0 a copy, or 0.
dup_lock:
        move.l  d1,d0
        beq.s   9f
        move.l  a2,-(sp)
        lsl.l   #2,d1
        move.l  d1,a2
        move.l  #FILE_OBJECT,d0
        moveq   #0,d1
        bsr     alloc_mem
        beq.s   8f
        move.l  a2,a0
        move.l  d0,a1
        move.l  d0,a2
        move.l  #FILE_OBJECT,d0
        bsr     copy_mem_quick
        move.l  a2,d0
        lsr.l   #2,d0
8:      move.l  (sp)+,a2
9:      rts

| Read: d1 file handle, d2 buffer, d3 bytes -> d0 bytes read (0 at the
| end), -1 for no handle.
dos_read:
        tst.l   d1
        beq.s   8f
        tst.l   d3
        bmi.s   8f
        lsl.l   #2,d1
        move.l  d1,a0
        move.l  FILE_SIZE(a0),d1
        sub.l   FILE_POSITION(a0),d1
        cmp.l   d3,d1
        bls.s   1f
        move.l  d3,d1
1:      moveq   #0,d0
        tst.l   d1
        beq.s   9f
        move.l  a0,-(sp)
        move.l  FILE_POSITION(a0),d0
        move.l  d2,a1
        lea     FILE_NAME(a0),a0
        bsr     host_read
        move.l  (sp)+,a0
        add.l   d0,FILE_POSITION(a0)
9:      rts
8:      moveq   #-1,d0
        rts

| Write: nothing is written -> d0 -1.
dos_write:
        move.l  #ERROR_WRITE_PROTECTED,process+pr_Result2
        moveq   #-1,d0
        rts

| Seek: d1 file handle, d2 offset, d3 from (OFFSET_BEGINNING, _CURRENT,
| _END) -> d0 the old position, or -1 when the new one is outside the file.
dos_seek:
        tst.l   d1
        beq.s   8f
        lsl.l   #2,d1
        move.l  d1,a0
        moveq   #0,d0
        tst.l   d3
        bmi.s   1f
        move.l  FILE_POSITION(a0),d0
        tst.l   d3
        beq.s   1f
        move.l  FILE_SIZE(a0),d0
1:      add.l   d2,d0
        bmi.s   8f
        cmp.l   FILE_SIZE(a0),d0
        bhi.s   8f
        move.l  FILE_POSITION(a0),d1
        move.l  d0,FILE_POSITION(a0)
        move.l  d1,d0
        rts
8:      move.l  #ERROR_SEEK_ERROR,process+pr_Result2
        moveq   #-1,d0
        rts

| Examine and ExamineFH: d1 lock or file handle, d2 FileInfoBlock -> d0
| DOSTRUE, the block filled in as for a file; 0 for no lock.
dos_examine:
        tst.l   d1
        beq.s   8f
        move.l  a2,-(sp)
        lsl.l   #2,d1
        move.l  d1,a2
        move.l  d2,a1
        move.w  #fib_SIZEOF/4-1,d0
1:      clr.l   (a1)+
        dbf     d0,1b
        move.l  d2,a1
        moveq   #ST_FILE,d0
        move.l  d0,fib_DirEntryType(a1)
        move.l  d0,fib_EntryType(a1)
        move.l  FILE_SIZE(a2),d0
        move.l  d0,fib_Size(a1)
        add.l   #511,d0
        moveq   #9,d1
        lsr.l   d1,d0
        move.l  d0,fib_NumBlocks(a1)
        lea     FILE_NAME(a2),a0        | the name after its last '/' or ':'
        move.l  a0,d1
2:      move.b  (a0)+,d0
        beq.s   4f
        cmp.b   #'/',d0
        beq.s   3f
        cmp.b   #':',d0
        bne.s   2b
3:      move.l  a0,d1
        bra.s   2b
4:      move.l  d1,a0
        lea     fib_FileName(a1),a1
        moveq   #108,d0
        bsr     copy_text
        move.l  (sp)+,a2
        moveq   #DOSTRUE,d0
        rts
8:      moveq   #0,d0
        rts

| ExNext: folders are not listed -> d0 0.
ex_next:
        move.l  #ERROR_NO_MORE_ENTRIES,process+pr_Result2
        moveq   #0,d0
        rts

io_err:
        move.l  process+pr_Result2,d0
        rts

| LoadSeg: d1 name -> d0 the segment list of the hunk executable, or 0.
load_seg:
        movem.l d2-d4/a2-a3,-(sp)
        moveq   #0,d4
        bsr     open_object
        beq.s   9f
        move.l  FILE_SIZE(a2),d0
        moveq   #0,d1
        bsr     alloc_mem
        beq.s   8f
        move.l  d0,a3                   | the file
        lea     FILE_NAME(a2),a0
        move.l  a3,a1
        moveq   #0,d0
        move.l  FILE_SIZE(a2),d1
        bsr     host_read
        move.l  d0,d2
        move.l  a3,a0
        sub.l   a1,a1
        moveq   #0,d1
        host_trap 3                     | measures
        move.l  d1,d3
        beq.s   7f
        move.l  d1,d0
        moveq   #0,d1
        bsr     alloc_vec
        beq.s   7f
        move.l  a3,a0
        move.l  d0,a1
        move.l  d2,d0
        move.l  d3,d1
        host_trap 3
        move.l  d0,d4
        bne.s   7f
        bsr     free_vec                | a1: the memory
7:      move.l  a3,a1
        move.l  FILE_SIZE(a2),d0
        bsr     free_mem
8:      move.l  a2,a1
        move.l  #FILE_OBJECT,d0
        bsr     free_mem
9:      move.l  d4,d0
        movem.l (sp)+,d2-d4/a2-a3
        rts

| UnLoadSeg: d1 segment list from LoadSeg, or 0.
unload_seg:
        tst.l   d1
        beq.s   1f
        lsl.l   #2,d1
        subq.l  #4,d1
        move.l  d1,a1
        bsr     free_vec
1:      moveq   #DOSTRUE,d0
        rts

| Delay: d1 ticks of 1/50 second (at most 1000 seconds), counted in
| vertical blanks; sleeps between interrupts.
dos_delay:
        tst.l   d1
        ble.s   9f
        cmp.l   #50000,d1
        bls.s   1f
        move.l  #50000,d1
1:      mulu    vblank_rate,d1
        divu    #50,d1
        and.l   #0xFFFF,d1
        add.l   vblanks,d1
        move.w  sr,-(sp)
2:      ori.w   #0x0700,sr
        move.l  vblanks,d0
        sub.l   d1,d0
        bpl.s   3f
        stop    #0x2000
        bra.s   2b
3:      move.w  (sp)+,sr
9:      moveq   #0,d0
        rts

| DateStamp: d1 DateStamp -> d0 it, the time since the start (day 0).
date_stamp:
        move.l  d1,a0
        clr.l   (a0)+
        move.w  vblank_rate,d1
        mulu    #60,d1                  | vertical blanks a minute
        move.l  vblanks,d0
        divu    d1,d0
        moveq   #0,d1
        move.w  d0,d1
        move.l  d1,(a0)+                | minutes
        clr.w   d0
        swap    d0                      | vertical blanks into the minute
        mulu    #50,d0
        divu    vblank_rate,d0
        and.l   #0xFFFF,d0
        move.l  d0,(a0)                 | ticks
        move.l  a0,d0
        subq.l  #8,d0
        rts

        .data
        .even
dos_functions:
        function _LVOOpen, dos_open
        function _LVOClose, dos_close
        function _LVORead, dos_read
        function _LVOWrite, dos_write
        function _LVOSeek, dos_seek
        function _LVOLock, dos_lock
        function _LVOUnLock, dos_close
        function _LVODupLock, dup_lock
        function _LVOExamine, dos_examine
        function _LVOExNext, ex_next
        function _LVOIoErr, io_err
        function _LVOLoadSeg, load_seg
        function _LVOUnLoadSeg, unload_seg
        function _LVODateStamp, date_stamp
        function _LVODelay, dos_delay
        function _LVOExamineFH, dos_examine
        .word   0
dos_name:       .asciz  "dos.library"
        .even

        .bss
        .balign 4
dos_table:      .space  DOS_SLOTS*6
dosbase:        .space  DOSBASE_SIZE
