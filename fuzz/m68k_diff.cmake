velmora_fuzz_target(m68k_diff_fuzz SOURCES m68k_diff_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/emu/m68k/diff_runner.cpp
                    LIBS velmora_m68k)
target_include_directories(m68k_diff_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(m68k_diff_fuzz PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
