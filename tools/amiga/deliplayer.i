| The player interface the score offers: the tags a player's header lists and
| the global base (a5) with the services the score provides.
|
| A player's first hunk starts:
|       moveq #-1,d0 ; rts ; .ascii "DELIRIUM" (or "EPPLAYER") ; .long tags
| and tags is a list of (tag, value) longs ending with tag 0.

        .macro  player_header tags
        moveq   #-1,d0
        rts
        .ascii  "DELIRIUM"
        .long   \tags
        .endm

        .equ    DTP_TagBase,        0x80004454
        .equ    DTP_InternalPlayer, DTP_TagBase+0
        .equ    DTP_CustomPlayer,   DTP_TagBase+1
        .equ    DTP_PlayerVersion,  DTP_TagBase+4
        .equ    DTP_PlayerName,     DTP_TagBase+5
        .equ    DTP_Creator,        DTP_TagBase+6
        .equ    DTP_Check1,         DTP_TagBase+7
        .equ    DTP_Check2,         DTP_TagBase+8
        .equ    DTP_ExtLoad,        DTP_TagBase+9
        .equ    DTP_Interrupt,      DTP_TagBase+10
        .equ    DTP_Stop,           DTP_TagBase+11
        .equ    DTP_SubSongRange,   DTP_TagBase+14
        .equ    DTP_InitPlayer,     DTP_TagBase+15
        .equ    DTP_EndPlayer,      DTP_TagBase+16
        .equ    DTP_InitSound,      DTP_TagBase+17
        .equ    DTP_EndSound,       DTP_TagBase+18
        .equ    DTP_StartInt,       DTP_TagBase+19
        .equ    DTP_StopInt,        DTP_TagBase+20

| The global base.
        .equ    dtg_DOSBase,        4
        .equ    dtg_PathArrayPtr,   32
        .equ    dtg_ChkData,        36
        .equ    dtg_ChkSize,        40
        .equ    dtg_SndNum,         44      | word
        .equ    dtg_SndVol,         46      | word
        .equ    dtg_SndLBal,        48      | word
        .equ    dtg_SndRBal,        50      | word
        .equ    dtg_LED,            52      | word
        .equ    dtg_Timer,          54      | word: CIA ticks per interrupt
        .equ    dtg_GetListData,    56      | d0 index -> a0 address, d0 size
        .equ    dtg_LoadFile,       60      | PathArray name -> d0 0 ok
        .equ    dtg_CopyDir,        64
        .equ    dtg_CopyFile,       68
        .equ    dtg_CopyString,     72      | a0 text appended to PathArray
        .equ    dtg_AudioAlloc,     76      | -> d0 0 ok
        .equ    dtg_AudioFree,      80
        .equ    dtg_StartInt,       84
        .equ    dtg_StopInt,        88
        .equ    dtg_SongEnd,        92
        .equ    dtg_CutSuffix,      96
        .equ    dtg_SetTimer,       100     | dtg_Timer into the CIA
        .equ    dtg_WaitAudioDMA,   104
        .equ    dtg_Size,           108
