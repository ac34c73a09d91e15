// A small device layer: named devices, each a record of operations, and a
// table of descriptors. A path goes to the device whose name is its prefix;
// paths that name no device go to the first registered one. Main thread only.
#pragma once

#include <cstdint>

// Argument block of a control operation. Entries are wide enough to carry
// a pointer (a text, a font table or a callback) as well as a number.
using DeviceArgs = const intptr_t*;

// One device's operations; any entry may be NULL.
struct DeviceOps {
    int (*open)(const char* rest_of_path, int flags);  // handle >= 0, or negative
    int (*read)(int handle, void* buffer, int count);    // bytes read, or negative
    int (*write)(int handle, const void* data, int count);
    int (*close)(int handle);
    int (*lseek)(int handle, int offset, int whence);   // new position, or negative
    int (*ioctl)(int handle, int code, DeviceArgs args);
};

constexpr int kMaxDevices = 8;
constexpr int kMaxDescriptors = 32;

// Descriptors 0, 1 and 2 become unused; the next open takes descriptor 0.
// Registered devices stay.
void dev_init();
// Forgets every registered device (tests and a full re-initialisation).
void dev_reset_devices();
// Appends a device; 0, or -1 when the table is full.
int dev_register(const DeviceOps* ops, const char* name, int arg);
// The device for path and, in rest, the path after the device name with any
// following '/' skipped; the first device and the whole path when no name
// matches; NULL when nothing is registered.
const DeviceOps* dev_find(const char* path, const char** rest);

// A descriptor (>= 0), a negative result of the device's open, or -1. A NULL
// path reserves a descriptor without a device.
int dev_open(const char* path, int flags);
// The device's result; -1 for a descriptor out of range, without a device,
// or whose device lacks the operation.
int dev_read(int fd, void* buffer, int count);
int dev_write(int fd, const void* data, int count);
int dev_lseek(int fd, int offset, int whence);
int dev_ioctl(int fd, int code, DeviceArgs args);
// 0 once the descriptor is freed and the device's close has run; -1 otherwise.
int dev_close(int fd);
