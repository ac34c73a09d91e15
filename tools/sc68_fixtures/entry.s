| The sc68 entry points: init +0, exit +4, play +8.
        .text
        bra.w   init
        bra.w   exit
        bra.w   play
