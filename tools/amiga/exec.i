| The system library interface the score offers Amiga programs: function
| offsets from the library bases (the public exec and dos function tables)
| and the structure offsets they use.

| exec.library
        .equ    _LVOSupervisor,     -30
        .equ    _LVOAlert,          -108
        .equ    _LVODisable,        -120
        .equ    _LVOEnable,         -126
        .equ    _LVOForbid,         -132
        .equ    _LVOPermit,         -138
        .equ    _LVOSetSR,          -144
        .equ    _LVOSuperState,     -150
        .equ    _LVOUserState,      -156
        .equ    _LVOSetIntVector,   -162
        .equ    _LVOAddIntServer,   -168
        .equ    _LVORemIntServer,   -174
        .equ    _LVOCause,          -180
        .equ    _LVOAllocMem,       -198
        .equ    _LVOAllocAbs,       -204
        .equ    _LVOFreeMem,        -210
        .equ    _LVOAvailMem,       -216
        .equ    _LVOInsert,         -234
        .equ    _LVOAddHead,        -240
        .equ    _LVOAddTail,        -246
        .equ    _LVORemove,         -252
        .equ    _LVORemHead,        -258
        .equ    _LVORemTail,        -264
        .equ    _LVOEnqueue,        -270
        .equ    _LVOFindName,       -276
        .equ    _LVOFindTask,       -294
        .equ    _LVOSetSignal,      -306
        .equ    _LVOWait,           -318
        .equ    _LVOSignal,         -324
        .equ    _LVOAllocSignal,    -330
        .equ    _LVOFreeSignal,     -336
        .equ    _LVOAddPort,        -354
        .equ    _LVORemPort,        -360
        .equ    _LVOPutMsg,         -366
        .equ    _LVOGetMsg,         -372
        .equ    _LVOReplyMsg,       -378
        .equ    _LVOWaitPort,       -384
        .equ    _LVOOldOpenLibrary, -408
        .equ    _LVOCloseLibrary,   -414
        .equ    _LVOSetFunction,    -420
        .equ    _LVOOpenDevice,     -444
        .equ    _LVODoIO,           -456
        .equ    _LVOOpenResource,   -498
        .equ    _LVORawDoFmt,       -522
        .equ    _LVOGetCC,          -528
        .equ    _LVOTypeOfMem,      -534
        .equ    _LVOOpenLibrary,    -552
        .equ    _LVOCopyMem,        -624
        .equ    _LVOCopyMemQuick,   -630
        .equ    _LVOCacheClearU,    -636
        .equ    _LVOCreateMsgPort,  -666
        .equ    _LVODeleteMsgPort,  -672
        .equ    _LVOAllocVec,       -684
        .equ    _LVOFreeVec,        -690

| dos.library
        .equ    _LVOOpen,           -30
        .equ    _LVOClose,          -36
        .equ    _LVORead,           -42
        .equ    _LVOWrite,          -48
        .equ    _LVOSeek,           -66
        .equ    _LVOLock,           -84
        .equ    _LVOUnLock,         -90
        .equ    _LVODupLock,        -96
        .equ    _LVOExamine,        -102
        .equ    _LVOExNext,         -108
        .equ    _LVOIoErr,          -132
        .equ    _LVOLoadSeg,        -150
        .equ    _LVOUnLoadSeg,      -156
        .equ    _LVODateStamp,      -192
        .equ    _LVODelay,          -198
        .equ    _LVOExamineFH,      -390

| ciaa.resource and ciab.resource
        .equ    _LVOAddICRVector,   -6
        .equ    _LVORemICRVector,   -12
        .equ    _LVOAbleICR,        -18
        .equ    _LVOSetICR,         -24

| Nodes, lists, libraries
        .equ    LN_SUCC,        0
        .equ    LN_PRED,        4
        .equ    LN_TYPE,        8
        .equ    LN_PRI,         9
        .equ    LN_NAME,        10
        .equ    LN_SIZE,        14
        .equ    LH_HEAD,        0
        .equ    LH_TAIL,        4
        .equ    LH_TAILPRED,    8
        .equ    LH_TYPE,        12
        .equ    LH_SIZE,        14
        .equ    LIB_FLAGS,      14
        .equ    LIB_NEGSIZE,    16
        .equ    LIB_POSSIZE,    18
        .equ    LIB_VERSION,    20
        .equ    LIB_REVISION,   22
        .equ    LIB_IDSTRING,   24
        .equ    LIB_OPENCNT,    32
        .equ    LIB_SIZE,       34
        .equ    NT_TASK,        1
        .equ    NT_INTERRUPT,   2
        .equ    NT_MSGPORT,     4
        .equ    NT_MESSAGE,     5
        .equ    NT_FREEMSG,     6
        .equ    NT_REPLYMSG,    7
        .equ    NT_RESOURCE,    8
        .equ    NT_LIBRARY,     9
        .equ    NT_PROCESS,     13

| ExecBase
        .equ    MaxLocMem,      62
        .equ    IntVects,       84
        .equ    IV_DATA,        0
        .equ    IV_CODE,        4
        .equ    IV_NODE,        8
        .equ    IV_SIZE,        12
        .equ    ThisTask,       276
        .equ    IDNestCnt,      294
        .equ    TDNestCnt,      295
        .equ    AttnFlags,      296
        .equ    ResourceList,   336
        .equ    DeviceList,     350
        .equ    IntrList,       364
        .equ    LibList,        378
        .equ    PortList,       392
        .equ    TaskReady,      406
        .equ    TaskWait,       420
        .equ    VBlankFrequency, 530
        .equ    PowerSupplyFrequency, 531
        .equ    EClockFrequency, 568
        .equ    ExecBase_SIZE,  632

| Interrupts
        .equ    IS_DATA,        14
        .equ    IS_CODE,        18
        .equ    IS_SIZE,        22
        .equ    INTB_PORTS,     3
        .equ    INTB_COPER,     4
        .equ    INTB_VERTB,     5
        .equ    INTB_EXTER,     13
        .equ    INTB_NMI,       15

| Tasks and processes
        .equ    TC_SIGALLOC,    18
        .equ    TC_SIGWAIT,     22
        .equ    TC_SIGRECVD,    26
        .equ    pr_MsgPort,     92
        .equ    pr_Result2,     148
        .equ    pr_WindowPtr,   184
        .equ    Process_SIZE,   228

| Message ports and messages
        .equ    MP_FLAGS,       14
        .equ    MP_SIGBIT,      15
        .equ    MP_SIGTASK,     16
        .equ    MP_MSGLIST,     20
        .equ    MP_SIZE,        34
        .equ    PA_SIGNAL,      0
        .equ    PA_SOFTINT,     1
        .equ    MN_REPLYPORT,   14
        .equ    MN_LENGTH,      18
        .equ    IO_DEVICE,      20
        .equ    IO_ERROR,       31

| Memory
        .equ    MEMF_PUBLIC,    0x1
        .equ    MEMF_CHIP,      0x2
        .equ    MEMF_FAST,      0x4
        .equ    MEMF_CLEAR,     0x10000
        .equ    MEMF_LARGEST,   0x20000
        .equ    MEMF_TOTAL,     0x80000

| dos
        .equ    DOS_SLOTS,      170
        .equ    DOSBASE_SIZE,   70
        .equ    MODE_OLDFILE,   1005
        .equ    MODE_NEWFILE,   1006
        .equ    MODE_READWRITE, 1004
        .equ    OFFSET_BEGINNING, -1
        .equ    OFFSET_CURRENT, 0
        .equ    OFFSET_END,     1
        .equ    DOSTRUE,        -1
        .equ    ERROR_OBJECT_NOT_FOUND, 205
        .equ    ERROR_WRITE_PROTECTED, 214
        .equ    ERROR_SEEK_ERROR, 219
        .equ    ERROR_NO_MORE_ENTRIES, 232
        .equ    fib_DirEntryType, 4
        .equ    fib_FileName,   8
        .equ    fib_EntryType,  120
        .equ    fib_Size,       124
        .equ    fib_NumBlocks,  128
        .equ    fib_SIZEOF,     260
        .equ    ST_FILE,        -3
