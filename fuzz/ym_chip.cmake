velmora_fuzz_target(ym_chip_fuzz SOURCES ym_chip_fuzz.cpp LIBS ym2149)
