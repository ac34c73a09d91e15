// The core against qemu-m68k on generated programs: every opcode class, random operands and state.
#include <gtest/gtest.h>

#include <string>

#include "emu/m68k/diff_runner.h"

namespace {

struct DiffCase {
    m68k::Model model;
    unsigned seed;
};

class M68kDifferential : public ::testing::TestWithParam<DiffCase> {};

TEST_P(M68kDifferential, MatchesQemu) {
    const DiffCase& c = GetParam();
    m68k_diff::Result r = m68k_diff::run(c.model, c.seed, 400, VELMORA_SOURCE_DIR, VELMORA_BUILD_DIR "/m68k_diff");
    if (r.skipped) GTEST_SKIP() << r.message;
    EXPECT_TRUE(r.passed) << r.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, M68kDifferential,
                         ::testing::Values(DiffCase{m68k::Model::M68000, 1}, DiffCase{m68k::Model::M68000, 2},
                                           DiffCase{m68k::Model::M68000, 3}, DiffCase{m68k::Model::M68000, 4},
                                           DiffCase{m68k::Model::M68020, 1}, DiffCase{m68k::Model::M68020, 2},
                                           DiffCase{m68k::Model::M68020, 3}, DiffCase{m68k::Model::M68020, 4}),
                         [](const ::testing::TestParamInfo<DiffCase>& info) {
                             return std::string(info.param.model == m68k::Model::M68000 ? "m68000" : "m68020") +
                                    "_seed" + std::to_string(info.param.seed);
                         });

}  // namespace
