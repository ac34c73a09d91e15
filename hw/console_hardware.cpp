// Console back-end: the JZ4740's GPIO, clock and memory-controller registers
// through /dev/mem, the battery and backlight through /proc/jz, the OSS mixer.
#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "hw/hardware.h"
#include "hw/hardware_internal.h"

namespace {

constexpr off_t kGpioBase = 0x10010000;
constexpr size_t kGpioBlockSize = 4096;
// A byte offset; read_gpio_pins divides it by 4 to index 32-bit registers, giving element 192.
constexpr uint32_t kGpioPortDPins = 0x300;
constexpr off_t kCpmBase = 0x10000000;
constexpr off_t kEmcBase = 0x13010000;
constexpr const char* kBatteryPath = "/proc/jz/battery";
constexpr const char* kBacklightPath = "/proc/jz/lcd_backlight";

FILE* battery_file = nullptr;
// Stands when the backlight file is missing or holds no number.
int backlight_level = 80;
int gpio_fd = -1;
// Stays null off the console or when mapping fails, and the pin reader then reports no key
// pressed.
volatile uint32_t* gpio_regs = nullptr;
// Mapped only while set_cpu_clock runs.
volatile uint8_t* cpm_regs = nullptr;
volatile uint8_t* emc_regs = nullptr;

// The registers exist only on the console; /proc/jz tells it apart from a PC
// running a console build, where /dev/mem must never be touched.
bool on_console()
{
    return access("/proc/jz", F_OK) == 0;
}

// Returns null instead of MAP_FAILED, so callers need only a plain null test. The volatile pointer
// keeps the compiler from dropping or merging register accesses.
volatile uint8_t* map_block(int fd, off_t base, size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, base);
    if (p == MAP_FAILED) {
        perror("hardware - mmap");
        return nullptr;
    }
    return static_cast<volatile uint8_t*>(p);
}

// Accepts null, so set_cpu_clock can release both blocks without knowing which mapping succeeded.
void unmap_block(volatile uint8_t* block, size_t size)
{
    if (block)
        munmap(const_cast<uint8_t*>(block), size);
}

void read_backlight_level()
{
    FILE* file = fopen(kBacklightPath, "rb");
    if (!file)
        return;
    // Room for the longest int, "-2147483648", and its terminator.
    char line[12];
    int level;
    if (fgets(line, sizeof line, file) && sscanf(line, "%d", &level) == 1)
        backlight_level = level;
    fclose(file);
}

} // namespace

uint32_t hw_detail::read_gpio_pins()
{
    return gpio_regs ? gpio_regs[kGpioPortDPins / 4] : 0xFFFFFFFF;
}

void init_hardware()
{
    // Kept open for the whole run; read_millivolts rewinds it before each reading. A null file
    // ends up as 0 mV and level 17.
    battery_file = fopen(kBatteryPath, "rb");
    // Has to happen before the backlight is first switched off, since that writes 0 to the same
    // file and 0 would become the level to restore.
    read_backlight_level();
    if (!on_console())
        return;
    gpio_fd = open("/dev/mem", O_RDWR);
    if (gpio_fd < 0) {
        perror("hardware - /dev/mem");
        return;
    }
    volatile uint8_t* block = map_block(gpio_fd, kGpioBase, kGpioBlockSize);
    gpio_regs = reinterpret_cast<volatile uint32_t*>(block);
}

int read_battery_level()
{
    return hw_detail::battery_level_from_millivolts(hw_detail::read_millivolts(battery_file));
}

void set_backlight(int on)
{
    FILE* file = fopen(kBacklightPath, "wb");
    if (!file) {
        perror("hardware - backlight");
        return;
    }
    // Only the low byte counts, so 0x100 switches the light off while 0x101 switches it on.
    fprintf(file, "%d\n", (on & 0xFF) ? backlight_level : 0);
    // The text is buffered, so a failed write may show up only when the file is closed.
    if (fclose(file) != 0)
        perror("hardware - backlight");
}

void set_cpu_clock(int mhz)
{
    // The range test also bounds the product below: 430 * 1000000 fits easily in 32 bits.
    if (mhz < hw_detail::kMinClockMhz || mhz > hw_detail::kMaxClockMhz || !on_console())
        return;
    const int fd = open("/dev/mem", O_RDWR);
    if (fd < 0) {
        perror("hardware - /dev/mem");
        return;
    }
    cpm_regs = map_block(fd, kCpmBase, hw_detail::kCpmBlockSize);
    emc_regs = map_block(fd, kEmcBase, hw_detail::kEmcBlockSize);
    // Needs both blocks, because the CPU clock and the memory refresh have to change together;
    // with one missing, neither is touched.
    if (cpm_regs && emc_regs)
        write_clock_registers(static_cast<uint32_t>(mhz) * 1000000u);
    unmap_block(cpm_regs, hw_detail::kCpmBlockSize);
    unmap_block(emc_regs, hw_detail::kEmcBlockSize);
    // Cleared so that a later direct call of write_clock_registers returns at its null test
    // instead of writing to unmapped memory.
    cpm_regs = emc_regs = nullptr;
    close(fd);
}

void write_clock_registers(uint32_t hz)
{
    if (!cpm_regs || !emc_regs)
        return;
    const hw_detail::ClockRegisterValues v = hw_detail::clock_register_values(hz);
    // Offsets are in bytes, so they are added to the byte pointer before the cast to the
    // register's width: 32 bits here, 16 bits for the memory controller.
    auto cpm = [](uint32_t offset) {
        return reinterpret_cast<volatile uint32_t*>(cpm_regs + offset);
    };
    auto emc = [](uint32_t offset) {
        return reinterpret_cast<volatile uint16_t*>(emc_regs + offset);
    };
    *cpm(hw_detail::kCpmUhccdr) = v.uhccdr;
    *cpm(hw_detail::kCpmCpccr) = v.cpccr;
    *cpm(hw_detail::kCpmCppcr) = v.cppcr;
    *emc(hw_detail::kEmcRtcor) = v.refresh;
    *emc(hw_detail::kEmcRtcnt) = v.refresh;
}

int mixer_open()
{
    return open("/dev/mixer", O_RDWR);
}

void mixer_set_volume(int fd, int level)
{
    if (fd < 0)
        return;
    // OSS takes the left volume in the low byte and the right in the next: level 75 (0x4B) becomes
    // 0x4B4B.
    int value = level | level << 8;
    ioctl(fd, SOUND_MIXER_WRITE_VOLUME, &value);
}

int mixer_gain()
{
    return kUnityMixerGain;
}

int audio_device_chunks(int)
{
    return 1;
}
