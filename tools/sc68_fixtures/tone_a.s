| tone_a440: channel A alone, 440 Hz (period 284), volume 15; a1 = 0xff8800.
        .macro  tone_a440
        move.b  #7,(%a1)
        move.b  #0x3e,2(%a1)            | tone A only
        move.b  #0,(%a1)
        move.b  #28,2(%a1)              | period 284: 440 Hz
        move.b  #1,(%a1)
        move.b  #1,2(%a1)
        move.b  #8,(%a1)
        move.b  #15,2(%a1)
        .endm
