/*
 * Routes calls on small integer descriptors to the devices behind them. dev_open finds a device by
 * path, lets it open, and pairs the handle it returns with the device's operations; read, write,
 * seek and control look that pair up and pass the handle on. Devices and descriptors are kept in
 * separate tables, so resetting one leaves the other as it was.
 */
#include "ui/device.h"

#include <cstring>

namespace {

// Holds pointers, not copies, so the operations and the name must outlive the registration.
struct Device {
    const DeviceOps* ops;
    const char* name;
    int arg;
};

struct Descriptor {
    int handle;
    const DeviceOps* ops;  // NULL: free
};

Device devices[kMaxDevices];
int device_count = 0;
Descriptor descriptors[kMaxDescriptors];
int next_fd = 0;

const Descriptor* open_descriptor(int fd) {
    if (fd < 0 || fd >= kMaxDescriptors || !descriptors[fd].ops) return nullptr;
    return &descriptors[fd];
}

// Takes descriptor next_fd; -1 when the table is full.
int take_descriptor(int handle, const DeviceOps* ops) {
    if (next_fd >= kMaxDescriptors) return -1;
    int fd = next_fd++;
    descriptors[fd] = {handle, ops};
    return fd;
}

}  // namespace

void dev_init() {
    for (Descriptor& d : descriptors) d = {-1, nullptr};
    next_fd = 0;
}

void dev_reset_devices() {
    device_count = 0;
}

int dev_register(const DeviceOps* ops, const char* name, int arg) {
    if (device_count >= kMaxDevices) return -1;
    devices[device_count++] = {ops, name, arg};
    return 0;
}

const DeviceOps* dev_find(const char* path, const char** rest) {
    if (device_count == 0) return nullptr;
    for (int i = 0; i < device_count; ++i) {
        // The earliest registered match wins, and a name need not end at a separator:
        // "/dev/console2" matches "/dev/console" and leaves "2" as the rest.
        size_t length = strlen(devices[i].name);
        if (strncmp(path, devices[i].name, length) == 0) {
            const char* after = path + length;
            while (*after == '/') ++after;
            *rest = after;
            return devices[i].ops;
        }
    }
    *rest = path;
    return devices[0].ops;
}

int dev_open(const char* path, int flags) {
    if (!path) {
        // A reserved descriptor holds no device, so later calls on it fail.
        if (next_fd >= kMaxDescriptors) return -1;
        descriptors[next_fd] = {0, nullptr};
        return next_fd++;
    }
    const char* rest = nullptr;
    const DeviceOps* ops = dev_find(path, &rest);
    if (!ops || !ops->open) return -1;
    int handle = ops->open(rest, flags);
    if (handle < 0) return handle;
    int fd = take_descriptor(handle, ops);
    // The device has already opened by now, so its handle is closed again when the descriptor
    // table is full.
    if (fd < 0 && ops->close) ops->close(handle);
    return fd;
}

int dev_read(int fd, void* buffer, int count) {
    const Descriptor* d = open_descriptor(fd);
    if (!d || !d->ops->read) return -1;
    return d->ops->read(d->handle, buffer, count);
}

int dev_write(int fd, const void* data, int count) {
    const Descriptor* d = open_descriptor(fd);
    if (!d || !d->ops->write) return -1;
    return d->ops->write(d->handle, data, count);
}

int dev_lseek(int fd, int offset, int whence) {
    const Descriptor* d = open_descriptor(fd);
    if (!d || !d->ops->lseek) return -1;
    return d->ops->lseek(d->handle, offset, whence);
}

int dev_ioctl(int fd, int code, DeviceArgs args) {
    const Descriptor* d = open_descriptor(fd);
    if (!d || !d->ops->ioctl) return -1;
    return d->ops->ioctl(d->handle, code, args);
}

int dev_close(int fd) {
    const Descriptor* d = open_descriptor(fd);
    if (!d || !d->ops->close) return -1;
    // Copied because the next line clears the entry d points to. The device's close therefore runs
    // with the descriptor already free.
    Descriptor closing = *d;
    descriptors[fd] = {-1, nullptr};
    // Becomes one past the highest descriptor that has a device: with 0, 1 and 2 open, closing 1
    // gives 3, and then closing 2 gives 1.
    next_fd = 0;
    for (int i = kMaxDescriptors - 1; i >= 0; --i) {
        if (descriptors[i].ops) {
            next_fd = i + 1;
            break;
        }
    }
    closing.ops->close(closing.handle);
    return 0;
}
