| exec.library for the Amiga player: ExecBase (its address at 4), memory
| from a pool, lists, signals and message ports of the one task, the
| interrupt vectors and server chains behind the autovectors, and the
| ciaa/ciab resources. Every function slot without a routine returns 0.
| The player runs in supervisor mode throughout: UserState stays there.
|
| Host traps: 0xA002 gives the chip memory size, the E clock and the
| vertical blank rate (machine.h).

        .equ    EXEC_SLOTS,     140
        .equ    CIA_SLOTS,      4
        .equ    LIBRARY_VERSION, 37
        .equ    INTENAR,        0x01C
        .equ    INTREQR,        0x01E
        .equ    CIAA_ICR,       0xBFED01

| A CIA resource after its library node.
        .equ    CIA_ICR,        34      | the CIA's interrupt control register
        .equ    CIA_ENABLED,    38      | byte: bits its vectors may serve
        .equ    CIA_PENDING,    39      | byte: requests read and not yet served
        .equ    CIA_VECTORS,    40      | five interrupt pointers
        .equ    CIA_SERVER,     60      | its server in the chain
        .equ    CIA_REQUEST,    82      | word: INTREQ bits that raise its interrupt
        .equ    CIA_SIZE,       84

| A server chain: the interrupt its vector points to, the servers, the
| request bit it acknowledges.
        .equ    CHAIN_LIST,     IS_SIZE
        .equ    CHAIN_BIT,      IS_SIZE+LH_SIZE
        .equ    CHAIN_SIZE,     40

        .macro  mask_ints
        move.w  sr,-(sp)
        ori.w   #0x0700,sr
        .endm

        .macro  unmask_ints
        move.w  (sp)+,sr
        .endm

        .macro  function lvo, routine
        .word   \lvo
        .long   \routine
        .endm

        .text

| Builds the libraries and resources; the memory after the module becomes
| the pool. Interrupts stay masked in the status register.
init_exec:
        movem.l d2-d6/a2-a6,-(sp)
        host_trap 2
        lea     execbase,a6
        move.l  d0,MaxLocMem(a6)
        move.l  d0,pool_end
        move.l  d1,EClockFrequency(a6)
        move.b  d2,VBlankFrequency(a6)
        move.b  d2,PowerSupplyFrequency(a6)
        move.w  d2,vblank_rate
        divu    #50,d1
        move.w  d1,default_timer
        bsr     init_pool

        move.l  a6,a0
        move.l  #EXEC_SLOTS,d0
        move.l  #ExecBase_SIZE,d1
        lea     exec_functions,a1
        lea     exec_name,a2
        bsr     build_library
        move.l  a6,4.w
        move.w  #1,LIB_OPENCNT(a6)
        move.b  #-1,IDNestCnt(a6)
        move.b  #-1,TDNestCnt(a6)
        lea     322(a6),a2              | MemList to TaskWait
        moveq   #7,d3
1:      move.l  a2,a0
        bsr     new_list
        lea     LH_SIZE(a2),a2
        dbf     d3,1b
        bsr     init_process
        move.l  #process,ThisTask(a6)

        lea     dosbase,a0
        move.l  #DOS_SLOTS,d0
        moveq   #DOSBASE_SIZE,d1
        lea     dos_functions,a1
        lea     dos_name,a2
        bsr     build_library
        lea     LibList(a6),a0
        move.l  a6,a1
        bsr     add_tail
        lea     LibList(a6),a0
        lea     dosbase,a1
        bsr     add_tail

        bsr     init_chains
        lea     ciaa_resource,a0
        lea     ciaa_name,a2
        move.l  #CIAA_ICR,d4
        move.w  #0x8008,d5
        moveq   #INTB_PORTS,d6
        bsr     init_cia
        lea     ciab_resource,a0
        lea     ciab_name,a2
        move.l  #CIAB_ICR,d4
        move.w  #0xA000,d5
        moveq   #INTB_EXTER,d6
        bsr     init_cia
        move.w  #0xE028,CUSTOM+INTENA   | master, EXTER, VERTB, PORTS
        movem.l (sp)+,d2-d6/a2-a6
        rts

init_pool:
        move.l  (MODULE).w,d0
        add.l   (MODULE_SIZE).w,d0
        addq.l  #7,d0
        and.l   #0xFFFFFFF8,d0
        move.l  d0,pool_start
        move.l  d0,mem_free
        move.l  d0,a0
        clr.l   (a0)+
        move.l  pool_end,d1
        sub.l   d0,d1
        move.l  d1,(a0)
        rts

| a0 base, d0 slots, d1 positive size, a1 (offset word, routine long) list
| ending with offset 0, a2 name: the jump table and the library node.
build_library:
        move.l  a0,a3
        move.w  d0,d2
        mulu    #6,d2
        move.w  d2,LIB_NEGSIZE(a0)
        move.w  d1,LIB_POSSIZE(a0)
        subq.w  #1,d0
1:      move.l  #no_function,-(a3)
        move.w  #0x4EF9,-(a3)           | jmp
        dbf     d0,1b
2:      move.w  (a1)+,d0
        beq.s   3f
        move.l  (a1)+,2(a0,d0.w)
        bra.s   2b
3:      move.b  #NT_LIBRARY,LN_TYPE(a0)
        move.l  a2,LN_NAME(a0)
        move.w  #LIBRARY_VERSION,LIB_VERSION(a0)
        move.l  a2,LIB_IDSTRING(a0)
        rts

init_process:
        lea     process,a0
        move.b  #NT_PROCESS,LN_TYPE(a0)
        move.l  #process_name,LN_NAME(a0)
        move.l  #0xFFFF,TC_SIGALLOC(a0)  | the system's signals
        move.l  #-1,pr_WindowPtr(a0)
        move.b  #NT_MSGPORT,pr_MsgPort+LN_TYPE(a0)
        move.b  #8,pr_MsgPort+MP_SIGBIT(a0)
        move.l  a0,pr_MsgPort+MP_SIGTASK(a0)
        lea     pr_MsgPort+MP_MSGLIST(a0),a0
        bra     new_list

| The vectors of PORTS, COPER, VERTB, EXTER and NMI run server chains.
init_chains:
        lea     chains,a2
        lea     chain_bits,a3
        moveq   #4,d3
1:      moveq   #0,d0
        move.b  (a3)+,d0
        lea     CHAIN_LIST(a2),a0
        bsr     new_list
        move.b  #NT_INTERRUPT,CHAIN_LIST+LH_TYPE(a2)
        moveq   #0,d1
        bset    d0,d1
        move.w  d1,CHAIN_BIT(a2)
        move.b  #NT_INTERRUPT,LN_TYPE(a2)
        lea     CHAIN_LIST(a2),a0
        move.l  a0,IS_DATA(a2)
        move.l  #server_chain,IS_CODE(a2)
        move.l  a2,a1
        bsr     set_int_vector
        lea     CHAIN_SIZE(a2),a2
        dbf     d3,1b
        rts

| a0 resource, a2 name, d4 its ICR, d5 the INTREQ bits of its interrupt,
| d6 the interrupt bit whose chain it joins.
init_cia:
        move.l  a0,a4
        moveq   #CIA_SLOTS,d0
        moveq   #CIA_SIZE,d1
        lea     cia_functions,a1
        bsr     build_library
        move.b  #NT_RESOURCE,LN_TYPE(a4)
        move.l  d4,CIA_ICR(a4)
        move.w  d5,CIA_REQUEST(a4)
        lea     CIA_SERVER(a4),a1
        move.b  #NT_INTERRUPT,LN_TYPE(a1)
        move.b  #120,LN_PRI(a1)
        move.l  a2,LN_NAME(a1)
        move.l  a4,IS_DATA(a1)
        move.l  #cia_server,IS_CODE(a1)
        move.l  d6,d0
        bsr     add_int_server
        lea     ResourceList(a6),a0
        move.l  a4,a1
        bra     add_tail

no_function:
        moveq   #0,d0
        rts

| Interrupts

| The autovectors of levels 1 to 6: each serves the lowest pending request
| bit of its level through ExecBase's vector for it (a1 its data, a5 its
| code, a0 the custom chips, a6 ExecBase, d1 INTENAR and INTREQR); a
| request without a vector is acknowledged.
        .macro  level first, last
        movem.l d0-d7/a0-a6,-(sp)
        moveq   #\first,d2
        moveq   #\last,d3
        bra.w   dispatch
        .endm

level1: level   0, 2
level2: level   3, 3
level3: level   4, 6
level4: level   7, 10
level5: level   11, 12
level6: level   13, 13
dispatch:
        lea     CUSTOM,a0
        move.w  INTENAR(a0),d1
        and.w   INTREQR(a0),d1
1:      btst    d2,d1
        bne.s   2f
        addq.w  #1,d2
        cmp.w   d3,d2
        bls.s   1b
        bra.s   9f
2:      cmp.w   #INTB_VERTB,d2
        bne.s   3f
        addq.l  #1,vblanks
3:      move.w  d2,d0
        mulu    #IV_SIZE,d0
        lea     execbase,a6
        lea     IntVects(a6,d0.w),a1
        move.l  IV_CODE(a1),d0
        bne.s   4f
        moveq   #0,d0
        bset    d2,d0
        move.w  d0,INTREQ(a0)
        bra.s   9f
4:      move.l  d0,a5
        move.l  IV_DATA(a1),a1
        jsr     (a5)
9:      movem.l (sp)+,d0-d7/a0-a6
        rte

| A chain's vector code: a1 the chain's list. Each server gets a1 its
| data, a5 its code, a0 the custom chips, a6 ExecBase; one that returns
| with Z clear ends the chain. Then the request is acknowledged.
server_chain:
        move.l  a1,a2
        move.l  LH_HEAD(a2),a3
1:      tst.l   LN_SUCC(a3)
        beq.s   2f
        move.l  IS_DATA(a3),a1
        move.l  IS_CODE(a3),a5
        lea     CUSTOM,a0
        lea     execbase,a6
        jsr     (a5)
        bne.s   2f
        move.l  LN_SUCC(a3),a3
        bra.s   1b
2:      move.w  LH_SIZE(a2),CUSTOM+INTREQ
        rts

| SetIntVector: d0 interrupt bit, a1 interrupt (0: none) -> d0 the previous one.
set_int_vector:
        and.l   #15,d0
        mulu    #IV_SIZE,d0
        lea     execbase+IntVects,a0
        add.l   d0,a0
        mask_ints
        move.l  IV_NODE(a0),d0
        move.l  a1,IV_NODE(a0)
        move.l  a1,d1
        beq.s   1f
        move.l  IS_DATA(a1),IV_DATA(a0)
        move.l  IS_CODE(a1),IV_CODE(a0)
        bra.s   2f
1:      clr.l   IV_DATA(a0)
        clr.l   IV_CODE(a0)
2:      unmask_ints
        rts

| d0 interrupt bit -> a0 its chain's list, Z set when its vector runs no chain.
find_chain:
        and.l   #15,d0
        move.l  d0,d1
        mulu    #IV_SIZE,d1
        lea     execbase+IntVects,a0
        add.l   d1,a0
        cmp.l   #server_chain,IV_CODE(a0)
        bne.s   1f
        move.l  IV_DATA(a0),a0
        moveq   #1,d1
        rts
1:      moveq   #0,d1
        rts

| AddIntServer: d0 interrupt bit, a1 interrupt: joins the chain by its
| priority and enables the interrupt.
add_int_server:
        bsr     find_chain
        beq.s   1f
        move.l  d0,-(sp)
        mask_ints
        bsr     enqueue
        unmask_ints
        move.l  (sp)+,d1
        move.w  #0x8000,d0
        bset    d1,d0
        move.w  d0,CUSTOM+INTENA
1:      rts

| RemIntServer: d0 interrupt bit, a1 interrupt.
rem_int_server:
        bsr     find_chain
        beq.s   1f
        mask_ints
        bsr     remove
        unmask_ints
1:      rts

| Cause: a1 interrupt, run at once.
cause:
        move.l  IS_CODE(a1),d0
        beq.s   1f
        movem.l d2-d7/a2-a6,-(sp)
        move.l  d0,a5
        move.l  IS_DATA(a1),a1
        lea     execbase,a6
        jsr     (a5)
        movem.l (sp)+,d2-d7/a2-a6
1:      rts

disable:
        move.w  #0x4000,CUSTOM+INTENA
        addq.b  #1,execbase+IDNestCnt
        rts

enable:
        subq.b  #1,execbase+IDNestCnt
        bge.s   1f
        move.w  #0xC000,CUSTOM+INTENA
1:      rts

forbid:
        addq.b  #1,execbase+TDNestCnt
        rts

permit:
        subq.b  #1,execbase+TDNestCnt
        rts

| Supervisor: a5 routine, entered with an exception frame; it ends with rte.
supervisor:
        move.w  sr,-(sp)
        jmp     (a5)

| SetSR: d0 new bits, d1 mask -> d0 the old status register. Supervisor
| mode stays.
set_sr:
        move.l  d2,-(sp)
        moveq   #0,d2
        move.w  sr,d2
        and.w   d1,d0
        not.w   d1
        and.w   d2,d1
        or.w    d1,d0
        or.w    #0x2000,d0
        move.w  d0,sr
        move.l  d2,d0
        move.l  (sp)+,d2
        rts

get_cc:
        move.w  sr,d0
        and.l   #0x1F,d0
        rts

| Memory: chip memory in 8-byte units from the pool's free list, which is
| kept in address order (each free block: next block, size).

| AllocMem: d0 bytes, d1 requirements -> d0 memory or 0. MEMF_CLEAR clears
| it; any other requirement is met by chip memory.
alloc_mem:
        movem.l d2-d3/a2-a3,-(sp)
        addq.l  #7,d0
        and.l   #0xFFFFFFF8,d0
        beq.s   8f
        mask_ints
        lea     mem_free,a2
1:      move.l  (a2),d2
        beq.s   7f
        move.l  d2,a3
        move.l  4(a3),d3
        cmp.l   d0,d3
        bhs.s   2f
        move.l  a3,a2
        bra.s   1b
2:      sub.l   d0,d3
        bne.s   3f
        move.l  (a3),(a2)               | the whole block
        move.l  a3,a0
        bra.s   4f
3:      move.l  d3,4(a3)                | the block's end
        lea     0(a3,d3.l),a0
4:      unmask_ints
        btst    #16,d1
        beq.s   6f
        move.l  a0,a1
        move.l  d0,d2
        lsr.l   #2,d2
5:      clr.l   (a1)+
        subq.l  #1,d2
        bne.s   5b
6:      move.l  a0,d0
        movem.l (sp)+,d2-d3/a2-a3
        rts
7:      unmask_ints
8:      moveq   #0,d0
        movem.l (sp)+,d2-d3/a2-a3
        rts

| FreeMem: a1 memory, d0 bytes: back into the free list, merged with its
| neighbours. A block outside the pool or over free memory is ignored.
free_mem:
        movem.l d2-d3/a2-a3,-(sp)
        move.l  a1,d1
        moveq   #7,d2
        and.l   d1,d2
        bne.s   9f
        addq.l  #7,d0
        and.l   #0xFFFFFFF8,d0
        beq.s   9f
        cmp.l   pool_start,d1
        blo.s   9f
        move.l  d1,d2
        add.l   d0,d2
        bcs.s   9f
        cmp.l   pool_end,d2
        bhi.s   9f
        mask_ints
        lea     mem_free,a2             | the link to the block after it
1:      move.l  (a2),d3
        beq.s   2f
        cmp.l   d3,d1
        blo.s   2f
        move.l  d3,a2
        bra.s   1b
2:      tst.l   d3
        beq.s   3f
        cmp.l   d3,d2
        bhi.s   8f                      | over the next free block
        bne.s   3f
        move.l  d3,a3                   | joins the next block
        add.l   4(a3),d0
        move.l  (a3),d3
3:      lea     mem_free,a3
        cmp.l   a3,a2
        beq.s   4f
        move.l  a2,d2
        add.l   4(a2),d2
        cmp.l   d1,d2
        bhi.s   8f                      | over the previous free block
        bne.s   4f
        add.l   d0,4(a2)                | joins the previous block
        move.l  d3,(a2)
        bra.s   8f
4:      move.l  d1,a3
        move.l  d3,(a3)
        move.l  d0,4(a3)
        move.l  a3,(a2)
8:      unmask_ints
9:      movem.l (sp)+,d2-d3/a2-a3
        rts

| AvailMem: d1 requirements -> d0 free bytes, the largest block with
| MEMF_LARGEST, the pool's size with MEMF_TOTAL.
avail_mem:
        move.l  pool_end,d0
        sub.l   pool_start,d0
        btst    #19,d1
        bne.s   9f
        move.l  d2,-(sp)
        moveq   #0,d0
        mask_ints
        lea     mem_free,a0
1:      move.l  (a0),d2
        beq.s   4f
        move.l  d2,a0
        move.l  4(a0),d2
        btst    #17,d1
        beq.s   2f
        cmp.l   d0,d2
        bls.s   1b
        move.l  d2,d0
        bra.s   1b
2:      add.l   d2,d0
        bra.s   1b
4:      unmask_ints
        move.l  (sp)+,d2
9:      rts

| AllocVec: as AllocMem, the size kept before the memory.
alloc_vec:
        addq.l  #8,d0
        bcs.s   1f
        move.l  d0,-(sp)
        bsr     alloc_mem
        move.l  (sp)+,d1
        tst.l   d0
        beq.s   1f
        move.l  d0,a0
        move.l  d1,(a0)
        addq.l  #8,d0
        rts
1:      moveq   #0,d0
        rts

| FreeVec: a1 memory from AllocVec, or 0.
free_vec:
        subq.l  #8,a1
        cmp.l   pool_start,a1
        blo.s   1f
        cmp.l   pool_end,a1
        bhs.s   1f
        move.l  (a1),d0
        bra     free_mem
1:      rts

| TypeOfMem: a1 address -> d0 MEMF_CHIP+MEMF_PUBLIC within chip memory, else 0.
type_of_mem:
        moveq   #0,d0
        cmp.l   execbase+MaxLocMem,a1
        bhs.s   1f
        moveq   #MEMF_CHIP+MEMF_PUBLIC,d0
1:      rts

| CopyMem: a0 source, a1 destination, d0 bytes.
copy_mem:
        tst.l   d0
        beq.s   2f
1:      move.b  (a0)+,(a1)+
        subq.l  #1,d0
        bne.s   1b
2:      rts

| CopyMemQuick: as CopyMem, long-aligned, in longs.
copy_mem_quick:
        lsr.l   #2,d0
        beq.s   2f
1:      move.l  (a0)+,(a1)+
        subq.l  #1,d0
        bne.s   1b
2:      rts

| Lists

new_list:
        move.l  a0,LH_HEAD(a0)
        addq.l  #4,LH_HEAD(a0)
        clr.l   LH_TAIL(a0)
        move.l  a0,LH_TAILPRED(a0)
        rts

| Insert: a0 list, a1 node, a2 the node it follows (0: the head).
insert:
        move.l  a2,d0
        beq.s   add_head
        move.l  LN_SUCC(a2),a0
        move.l  a0,LN_SUCC(a1)
        move.l  a2,LN_PRED(a1)
        move.l  a1,LN_PRED(a0)
        move.l  a1,LN_SUCC(a2)
        rts

| AddHead: a0 list, a1 node.
add_head:
        move.l  LH_HEAD(a0),d0
        move.l  a1,LH_HEAD(a0)
        move.l  d0,LN_SUCC(a1)
        move.l  a0,LN_PRED(a1)
        move.l  d0,a0
        move.l  a1,LN_PRED(a0)
        rts

| AddTail: a0 list, a1 node.
add_tail:
        addq.l  #LH_TAIL,a0
        move.l  LN_PRED(a0),d0
        move.l  a1,LN_PRED(a0)
        move.l  a0,LN_SUCC(a1)
        move.l  d0,LN_PRED(a1)
        move.l  d0,a0
        move.l  a1,LN_SUCC(a0)
        rts

| Remove: a1 node.
remove:
        move.l  LN_SUCC(a1),a0
        move.l  LN_PRED(a1),a1
        move.l  a0,LN_SUCC(a1)
        move.l  a1,LN_PRED(a0)
        rts

| RemHead: a0 list -> d0 its first node, or 0 (the list's tail has no
| successor).
rem_head:
        move.l  LH_HEAD(a0),a1
        tst.l   LN_SUCC(a1)
        bne.s   remove_node
        moveq   #0,d0
        rts

| RemTail: a0 list -> d0 its last node, or 0 (the list's head has no
| predecessor).
rem_tail:
        move.l  LH_TAILPRED(a0),a1
        tst.l   LN_PRED(a1)
        bne.s   remove_node
        moveq   #0,d0
        rts

| a1 node -> d0 the node, taken out of its list.
remove_node:
        move.l  a1,d0
        bra.s   remove

| Enqueue: a0 list, a1 node: before the first node of lower priority.
enqueue:
        move.b  LN_PRI(a1),d1
        move.l  LH_HEAD(a0),a0
1:      tst.l   LN_SUCC(a0)
        beq.s   2f
        cmp.b   LN_PRI(a0),d1
        bgt.s   2f
        move.l  LN_SUCC(a0),a0
        bra.s   1b
2:      move.l  LN_PRED(a0),d0
        move.l  a0,LN_SUCC(a1)
        move.l  d0,LN_PRED(a1)
        move.l  a1,LN_PRED(a0)
        move.l  d0,a0
        move.l  a1,LN_SUCC(a0)
        rts

| FindName: a0 list or node to search after, a1 name -> d0 node or 0.
find_name:
        movem.l a2-a3,-(sp)
1:      move.l  LN_SUCC(a0),a0
        tst.l   LN_SUCC(a0)
        beq.s   8f
        move.l  LN_NAME(a0),d0
        beq.s   1b
        move.l  d0,a2
        move.l  a1,a3
2:      cmpm.b  (a2)+,(a3)+
        bne.s   1b
        tst.b   -1(a2)
        bne.s   2b
        move.l  a0,d0
        bra.s   9f
8:      moveq   #0,d0
9:      movem.l (sp)+,a2-a3
        tst.l   d0
        rts

| Libraries, resources, devices

| OpenLibrary: a1 name, d0 lowest version -> d0 library or 0.
open_library:
        move.l  d2,-(sp)
        move.l  d0,d2
        lea     execbase+LibList,a0
        bsr     find_name
        beq.s   9f
        move.l  d0,a0
        moveq   #0,d1
        move.w  LIB_VERSION(a0),d1
        cmp.l   d2,d1
        blo.s   8f
        addq.w  #1,LIB_OPENCNT(a0)
        bra.s   9f
8:      moveq   #0,d0
9:      move.l  (sp)+,d2
        tst.l   d0
        rts

old_open_library:
        moveq   #0,d0
        bra.s   open_library

| CloseLibrary: a1 library or 0.
close_library:
        move.l  a1,d0
        beq.s   1f
        tst.w   LIB_OPENCNT(a1)
        beq.s   1f
        subq.w  #1,LIB_OPENCNT(a1)
1:      rts

| OpenResource: a1 name -> d0 resource or 0.
open_resource:
        lea     execbase+ResourceList,a0
        bra.s   find_name

| OpenDevice: there are none -> d0 and io_Error -1 (open failed).
open_device:
        move.l  a1,d0
        beq.s   1f
        clr.l   IO_DEVICE(a1)
        move.b  #-1,IO_ERROR(a1)
1:      moveq   #-1,d0
        rts

| SetFunction: a1 library, a0 slot offset (word), d0 routine -> d0 the old one.
set_function:
        move.l  d0,d1
        lea     0(a1,a0.w),a0
        mask_ints
        move.l  2(a0),d0
        move.w  #0x4EF9,(a0)
        move.l  d1,2(a0)
        unmask_ints
        rts

| Tasks, signals, ports

| FindTask: a1 0 -> d0 the one task; any name -> 0.
find_task:
        moveq   #0,d0
        move.l  a1,d1
        bne.s   1f
        move.l  #process,d0
1:      rts

| SetSignal: d0 new signals, d1 mask -> d0 the old ones.
set_signal:
        move.l  d2,-(sp)
        lea     process,a0
        mask_ints
        move.l  TC_SIGRECVD(a0),d2
        and.l   d1,d0
        not.l   d1
        and.l   d2,d1
        or.l    d1,d0
        move.l  d0,TC_SIGRECVD(a0)
        unmask_ints
        move.l  d2,d0
        move.l  (sp)+,d2
        rts

| Signal: a1 task, d0 signals. Only the one task receives any.
signal:
        cmp.l   #process,a1
        bne.s   1f
        or.l    d0,TC_SIGRECVD(a1)
1:      rts

| Wait: d0 signals -> d0 those received (cleared); sleeps between interrupts.
wait:
        move.l  d2,-(sp)
        lea     process,a0
        move.l  d0,TC_SIGWAIT(a0)
        move.w  sr,-(sp)
1:      ori.w   #0x0700,sr
        move.l  TC_SIGRECVD(a0),d1
        and.l   d0,d1
        bne.s   2f
        stop    #0x2000
        bra.s   1b
2:      move.l  d1,d2
        not.l   d2
        and.l   d2,TC_SIGRECVD(a0)
        clr.l   TC_SIGWAIT(a0)
        move.w  (sp)+,sr
        move.l  d1,d0
        move.l  (sp)+,d2
        rts

| AllocSignal: d0 signal number, -1 any -> d0 the number or -1.
alloc_signal:
        lea     process,a0
        ext.w   d0
        ext.l   d0
        move.l  TC_SIGALLOC(a0),d1
        tst.l   d0
        bpl.s   2f
        moveq   #31,d0
1:      btst    d0,d1
        beq.s   3f
        subq.l  #1,d0
        cmp.l   #16,d0
        bge.s   1b
        bra.s   4f
2:      cmp.l   #31,d0
        bhi.s   4f
        btst    d0,d1
        bne.s   4f
3:      bset    d0,d1
        move.l  d1,TC_SIGALLOC(a0)
        move.l  TC_SIGRECVD(a0),d1
        bclr    d0,d1
        move.l  d1,TC_SIGRECVD(a0)
        rts
4:      moveq   #-1,d0
        rts

| FreeSignal: d0 signal number (-1: none).
free_signal:
        ext.w   d0
        ext.l   d0
        cmp.l   #31,d0
        bhi.s   1f
        lea     process,a0
        move.l  TC_SIGALLOC(a0),d1
        bclr    d0,d1
        move.l  d1,TC_SIGALLOC(a0)
1:      rts

| PutMsg: a0 port, a1 message.
put_msg:
        move.b  #NT_MESSAGE,LN_TYPE(a1)
| a0 port, a1 message: queued, and the port's task signalled or its
| interrupt caused.
deliver:
        mask_ints
        move.l  a0,-(sp)
        lea     MP_MSGLIST(a0),a0
        bsr     add_tail
        move.l  (sp)+,a0
        moveq   #3,d0
        and.b   MP_FLAGS(a0),d0
        bne.s   1f
        moveq   #0,d1
        move.b  MP_SIGBIT(a0),d1
        moveq   #0,d0
        bset    d1,d0
        move.l  MP_SIGTASK(a0),a1
        bsr     signal
        bra.s   2f
1:      subq.b  #PA_SOFTINT,d0
        bne.s   2f
        move.l  MP_SIGTASK(a0),a1
        bsr     cause
2:      unmask_ints
        rts

| ReplyMsg: a1 message, to its reply port (none: it is free).
reply_msg:
        move.l  MN_REPLYPORT(a1),d0
        bne.s   1f
        move.b  #NT_FREEMSG,LN_TYPE(a1)
        rts
1:      move.b  #NT_REPLYMSG,LN_TYPE(a1)
        move.l  d0,a0
        bra.s   deliver

| GetMsg: a0 port -> d0 its first message (removed) or 0.
get_msg:
        lea     MP_MSGLIST(a0),a0
        mask_ints
        bsr     rem_head
        unmask_ints
        tst.l   d0
        rts

| WaitPort: a0 port -> d0 its first message (left there); sleeps until one comes.
wait_port:
        move.w  sr,-(sp)
1:      ori.w   #0x0700,sr
        move.l  MP_MSGLIST+LH_HEAD(a0),a1
        tst.l   LN_SUCC(a1)
        bne.s   2f
        stop    #0x2000
        bra.s   1b
2:      move.w  (sp)+,sr
        move.l  a1,d0
        rts

| AddPort: a1 port: its message list made empty, the port listed.
add_port:
        move.l  a1,-(sp)
        lea     MP_MSGLIST(a1),a0
        bsr     new_list
        move.l  (sp)+,a1
        lea     execbase+PortList,a0
        mask_ints
        bsr     enqueue
        unmask_ints
        rts

rem_port:
        mask_ints
        bsr     remove
        unmask_ints
        rts

| CreateMsgPort: -> d0 a new port signalling the task, or 0.
create_msg_port:
        move.l  a2,-(sp)
        moveq   #MP_SIZE,d0
        move.l  #MEMF_PUBLIC+MEMF_CLEAR,d1
        bsr     alloc_mem
        beq.s   9f
        move.l  d0,a2
        moveq   #-1,d0
        bsr     alloc_signal
        tst.l   d0
        bmi.s   8f
        move.b  d0,MP_SIGBIT(a2)
        move.b  #NT_MSGPORT,LN_TYPE(a2)
        move.b  #PA_SIGNAL,MP_FLAGS(a2)
        move.l  #process,MP_SIGTASK(a2)
        lea     MP_MSGLIST(a2),a0
        bsr     new_list
        move.l  a2,d0
        bra.s   9f
8:      move.l  a2,a1
        moveq   #MP_SIZE,d0
        bsr     free_mem
        moveq   #0,d0
9:      move.l  (sp)+,a2
        rts

| DeleteMsgPort: a0 port from CreateMsgPort, or 0.
delete_msg_port:
        move.l  a0,d0
        beq.s   1f
        move.l  a0,-(sp)
        moveq   #0,d0
        move.b  MP_SIGBIT(a0),d0
        bsr     free_signal
        move.l  (sp)+,a1
        moveq   #MP_SIZE,d0
        bra     free_mem
1:      rts

| ciaa.resource and ciab.resource (a6 the resource)

| The resource's server: a1 the resource. Reads the ICR once and calls the
| vector of each enabled request with a1 its data, a5 its code, a6 ExecBase.
cia_server:
        movem.l d2/a2-a3,-(sp)
        move.l  a1,a2
        move.l  CIA_ICR(a2),a0
        move.b  (a0),d0
        and.b   #0x1F,d0
        or.b    d0,CIA_PENDING(a2)
        moveq   #0,d2
1:      move.b  CIA_PENDING(a2),d0
        and.b   CIA_ENABLED(a2),d0
        btst    d2,d0
        beq.s   2f
        bclr    d2,CIA_PENDING(a2)
        move.w  d2,d0
        lsl.w   #2,d0
        move.l  CIA_VECTORS(a2,d0.w),d0
        beq.s   2f
        move.l  d0,a3
        move.l  IS_DATA(a3),a1
        move.l  IS_CODE(a3),a5
        lea     execbase,a6
        jsr     (a5)
2:      addq.w  #1,d2
        cmp.w   #5,d2
        blo.s   1b
        movem.l (sp)+,d2/a2-a3
        moveq   #0,d0
        rts

| d0 ICR bit -> a0 its vector slot; carry clear when the bit is no CIA's.
icr_slot:
        cmp.l   #5,d0
        bhs.s   1f
        move.w  d0,d1
        lsl.w   #2,d1
        lea     CIA_VECTORS(a6,d1.w),a0
        move.w  #0,ccr
        rts
1:      move.w  #1,ccr
        rts

| d0 ICR bit, its request enabled in the CIA (or disabled with d1 0).
write_icr_bit:
        moveq   #0,d1
        bset    d0,d1
        tst.b   d2
        beq.s   1f
        bset    #7,d1
1:      move.l  CIA_ICR(a6),a0
        move.b  d1,(a0)
        rts

| AddICRVector: d0 bit, a1 interrupt -> d0 0 (now enabled), or the
| interrupt that has the bit.
add_icr_vector:
        bsr     icr_slot
        bcs.s   8f
        mask_ints
        move.l  (a0),d1
        bne.s   7f
        move.l  a1,(a0)
        bclr    d0,CIA_PENDING(a6)
        bset    d0,CIA_ENABLED(a6)
        move.l  d2,-(sp)
        st      d2
        bsr     write_icr_bit
        move.l  (sp)+,d2
        moveq   #0,d1
7:      unmask_ints
        move.l  d1,d0
        rts
8:      moveq   #-1,d0
        rts

| RemICRVector: d0 bit, a1 interrupt: removed and disabled when it has the bit.
rem_icr_vector:
        bsr     icr_slot
        bcs.s   9f
        mask_ints
        cmp.l   (a0),a1
        bne.s   8f
        clr.l   (a0)
        bclr    d0,CIA_ENABLED(a6)
        move.l  d2,-(sp)
        sf      d2
        bsr     write_icr_bit
        move.l  (sp)+,d2
8:      unmask_ints
9:      rts

| AbleICR: d0 mask (bit 7 set: enable, else disable) -> d0 the old enabled bits.
able_icr:
        mask_ints
        move.l  CIA_ICR(a6),a0
        move.b  d0,(a0)
        moveq   #0,d1
        move.b  CIA_ENABLED(a6),d1
        tst.b   d0
        bmi.s   1f
        not.b   d0
        and.b   d0,CIA_ENABLED(a6)
        bra.s   2f
1:      and.b   #0x1F,d0
        or.b    d0,CIA_ENABLED(a6)
2:      unmask_ints
        move.l  d1,d0
        rts

| SetICR: d0 mask (bit 7 set: request, else clear) -> d0 the old requests.
| A request set here is served like one of the CIA's.
set_icr:
        mask_ints
        move.l  CIA_ICR(a6),a0
        move.b  (a0),d1
        and.b   #0x1F,d1
        or.b    d1,CIA_PENDING(a6)
        moveq   #0,d1
        move.b  CIA_PENDING(a6),d1
        tst.b   d0
        bmi.s   1f
        not.b   d0
        and.b   d0,CIA_PENDING(a6)
        bra.s   2f
1:      and.b   #0x1F,d0
        beq.s   2f
        or.b    d0,CIA_PENDING(a6)
        move.w  CIA_REQUEST(a6),CUSTOM+INTREQ
2:      unmask_ints
        move.l  d1,d0
        rts

        .data
        .even
exec_functions:
        function _LVOSupervisor, supervisor
        function _LVODisable, disable
        function _LVOEnable, enable
        function _LVOForbid, forbid
        function _LVOPermit, permit
        function _LVOSetSR, set_sr
        function _LVOSetIntVector, set_int_vector
        function _LVOAddIntServer, add_int_server
        function _LVORemIntServer, rem_int_server
        function _LVOCause, cause
        function _LVOAllocMem, alloc_mem
        function _LVOFreeMem, free_mem
        function _LVOAvailMem, avail_mem
        function _LVOInsert, insert
        function _LVOAddHead, add_head
        function _LVOAddTail, add_tail
        function _LVORemove, remove
        function _LVORemHead, rem_head
        function _LVORemTail, rem_tail
        function _LVOEnqueue, enqueue
        function _LVOFindName, find_name
        function _LVOFindTask, find_task
        function _LVOSetSignal, set_signal
        function _LVOWait, wait
        function _LVOSignal, signal
        function _LVOAllocSignal, alloc_signal
        function _LVOFreeSignal, free_signal
        function _LVOAddPort, add_port
        function _LVORemPort, rem_port
        function _LVOPutMsg, put_msg
        function _LVOGetMsg, get_msg
        function _LVOReplyMsg, reply_msg
        function _LVOWaitPort, wait_port
        function _LVOOldOpenLibrary, old_open_library
        function _LVOCloseLibrary, close_library
        function _LVOSetFunction, set_function
        function _LVOOpenDevice, open_device
        function _LVOOpenResource, open_resource
        function _LVOGetCC, get_cc
        function _LVOTypeOfMem, type_of_mem
        function _LVOOpenLibrary, open_library
        function _LVOCopyMem, copy_mem
        function _LVOCopyMemQuick, copy_mem_quick
        function _LVOCreateMsgPort, create_msg_port
        function _LVODeleteMsgPort, delete_msg_port
        function _LVOAllocVec, alloc_vec
        function _LVOFreeVec, free_vec
        .word   0

cia_functions:
        function _LVOAddICRVector, add_icr_vector
        function _LVORemICRVector, rem_icr_vector
        function _LVOAbleICR, able_icr
        function _LVOSetICR, set_icr
        .word   0

chain_bits:
        .byte   INTB_PORTS, INTB_COPER, INTB_VERTB, INTB_EXTER, INTB_NMI
exec_name:      .asciz  "exec.library"
ciaa_name:      .asciz  "ciaa.resource"
ciab_name:      .asciz  "ciab.resource"
process_name:   .asciz  "velmora"
        .even

        .bss
        .balign 4
exec_table:     .space  EXEC_SLOTS*6
execbase:       .space  ExecBase_SIZE
ciaa_table:     .space  CIA_SLOTS*6
ciaa_resource:  .space  CIA_SIZE
ciab_table:     .space  CIA_SLOTS*6
ciab_resource:  .space  CIA_SIZE
process:        .space  Process_SIZE
chains:         .space  5*CHAIN_SIZE
mem_free:       .space  4
pool_start:     .space  4
pool_end:       .space  4
vblanks:        .space  4
vblank_rate:    .space  2
default_timer:  .space  2
