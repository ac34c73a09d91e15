// The key map reader: the lines of "keymappings.cfg" over the built-in map.
#include "app/input.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input(data, size, ".cfg");
    Input input(path.c_str());
    int sum = input.power_action() + input.hold_action();
    for (int i = 0; i < Input::kMapSize; ++i)
        sum += input.entry(i);
    return sum < 0;
}
