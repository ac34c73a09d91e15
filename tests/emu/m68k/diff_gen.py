#!/usr/bin/env python3
"""Writes a 68000/68020 test program for the differential check of the CPU core.

The program runs CASES cases. Each case fills a 512-byte memory window, loads D0-D7/A0-A6 and the CCR from
its own table, runs one random instruction, clears the flags the manual leaves undefined for it, then stores
SR/CCR, D0-D7/A0-A7 and the window into an output buffer. At the end the buffer goes to standard output with
the Linux write call, so the same bytes run under qemu-m68k and in our core give the same output.

Usage: diff_gen.py --model m68000|m68020 --seed N --cases N --out prog.s [--list cases.txt]
"""
import argparse
import random

WINDOW = 0x2100       # the memory window (fixed by the linker script)
WINDOW_SIZE = 512
STACK_TOP = WINDOW + 448

SIZES = ['b', 'w', 'l']
BYTES = {'b': 1, 'w': 2, 'l': 4}
CONDITIONS = ['t', 'f', 'hi', 'ls', 'cc', 'cs', 'ne', 'eq', 'vc', 'vs', 'pl', 'mi', 'ge', 'lt', 'gt', 'le']

# Addressing-mode classes.
ALL = ['d', 'a', 'ind', 'post', 'pre', 'disp', 'idx', 'absw', 'absl', 'pcd', 'pci', 'imm']
DATA = [m for m in ALL if m != 'a']
MEMORY = [m for m in DATA if m != 'd']
ALTERABLE = ['d', 'a', 'ind', 'post', 'pre', 'disp', 'idx', 'absw', 'absl']
DATA_ALT = [m for m in ALTERABLE if m != 'a']
MEM_ALT = [m for m in DATA_ALT if m != 'd']
CONTROL = ['ind', 'disp', 'idx', 'absw', 'absl', 'pcd', 'pci']


class Case:
    def __init__(self, rng, model):
        self.rng = rng
        self.model = model
        self.even = model == 'm68000'
        self.d = [self.random_value() for _ in range(8)]
        self.a = [WINDOW + self.offset(64, 320) for _ in range(7)]
        self.window = bytearray(rng.getrandbits(8) for _ in range(WINDOW_SIZE))
        self.ccr = rng.getrandbits(5)
        self.reserved = set()    # registers already given a meaning (pointers, indexes)
        self.before = []          # lines before the instruction
        self.after = []           # lines after it (inline data pools)
        self.mask = 0x1f          # flags kept after the instruction

    def random_value(self):
        r = self.rng
        kind = r.randrange(6)
        if kind == 0:
            return r.choice([0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff])
        if kind == 1:
            return r.randrange(0, 64)
        if kind == 2:
            return (-r.randrange(1, 64)) & 0xffffffff
        return r.getrandbits(32)

    def offset(self, low, high):
        v = self.rng.randrange(low, high)
        return v & ~1 if self.even else v

    def free_register(self, prefix, low=0, high=7):
        # Address registers all hold window pointers, so one may serve twice (MOVE (A0)+,(A0)+).
        if prefix == 'a' and self.rng.random() < 0.25:
            used = [n for (p, n) in self.reserved if p == 'a' and low <= n <= high]
            if used:
                return self.rng.choice(used)
        choices = [n for n in range(low, high + 1) if (prefix, n) not in self.reserved]
        n = self.rng.choice(choices)
        self.reserved.add((prefix, n))
        return n

    def plant(self, address, value, size):
        """Puts `value` at `address` in the window (big-endian)."""
        off = address - WINDOW
        for i in range(size):
            self.window[off + i] = (value >> (8 * (size - 1 - i))) & 0xff

    def pool(self, label):
        """An inline pool of 32 random bytes after the instruction, reached PC-relative."""
        data = ', '.join('0x%02x' % self.rng.getrandbits(8) for _ in range(32))
        self.after += ['\tbra.s 9f', '%s:' % label, '\t.byte ' + data, '9:']

    def ea(self, size, modes, avoid_a7=False):
        """Returns (text, mode, address or None) of a random operand in one of `modes`."""
        r = self.rng
        mode = r.choice(modes)
        n = BYTES[size]
        if mode == 'd':
            return '%%d%d' % r.randrange(8), mode, None
        if mode == 'a':
            return '%%a%d' % r.randrange(7), mode, None
        if mode == 'imm':
            return '#0x%x' % (r.getrandbits(8 * n)), mode, None
        if mode in ('ind', 'post', 'pre', 'disp', 'idx'):
            use_a7 = not avoid_a7 and mode in ('post', 'pre', 'ind', 'disp') and r.random() < 0.15
            reg = 7 if use_a7 else self.free_register('a', 0, 6)
            base = STACK_TOP if use_a7 else self.a[reg]
            if mode == 'ind':
                return '(%%a%d)' % reg, mode, base
            if mode == 'post':
                return '(%%a%d)+' % reg, mode, base
            if mode == 'pre':
                step = 2 if (use_a7 and n == 1) else n
                return '-(%%a%d)' % reg, mode, base - step
            if mode == 'disp':
                disp = self.offset(-48, 48)
                return '%d(%%a%d)' % (disp, reg), mode, base + disp
            disp = self.offset(-16, 16)
            return '%d(%%a%d,%s)' % (disp, reg, self.index()), mode, None
        if mode == 'absw':
            address = WINDOW + self.offset(0, WINDOW_SIZE - 8)
            return '0x%x.w' % address, mode, address
        if mode == 'absl':
            address = WINDOW + self.offset(0, WINDOW_SIZE - 8)
            return '0x%x.l' % address, mode, address
        self.pool('8')
        if mode == 'pcd':
            return '8f(%pc)', mode, None
        return '8f+16(%%pc,%s)' % self.index(), mode, None

    def index(self):
        """A data register index holding a small even value; scaled on the 68020."""
        r = self.rng
        reg = self.free_register('d')
        small = self.offset(-16, 16)
        scale = ''
        if self.model == 'm68020' and r.random() < 0.5:
            scale = '*%d' % r.choice([1, 2, 4, 8])
            small = r.randrange(-2, 3)
        if r.random() < 0.5:
            self.d[reg] = (self.d[reg] & 0xffff0000) | (small & 0xffff)
            return '%%d%d.w%s' % (reg, scale)
        self.d[reg] = small & 0xffffffff
        return '%%d%d.l%s' % (reg, scale)

    def data_reg(self):
        return self.free_register('d')


def gen_alu(c):
    r = c.rng
    op = r.choice(['add', 'sub', 'and', 'or', 'cmp', 'eor'])
    size = r.choice(SIZES)
    if op == 'eor':
        dst, _, _ = c.ea(size, DATA_ALT)
        return 'eor.%s %%d%d,%s' % (size, r.randrange(8), dst)
    if r.random() < 0.5 or op == 'cmp':
        modes = ALL if op in ('add', 'sub', 'cmp') and size != 'b' else DATA
        src, _, _ = c.ea(size, modes)
        return '%s.%s %s,%%d%d' % (op, size, src, r.randrange(8))
    dst, _, _ = c.ea(size, MEM_ALT)
    return '%s.%s %%d%d,%s' % (op, size, r.randrange(8), dst)


def gen_immediate(c):
    r = c.rng
    op = r.choice(['addi', 'subi', 'andi', 'ori', 'eori', 'cmpi'])
    size = r.choice(SIZES)
    dst, _, _ = c.ea(size, DATA_ALT)
    return '%s.%s #0x%x,%s' % (op, size, r.getrandbits(8 * BYTES[size]), dst)


def gen_quick(c):
    r = c.rng
    size = r.choice(SIZES)
    dst, _, _ = c.ea(size, ALTERABLE if size != 'b' else DATA_ALT)
    return '%s.%s #%d,%s' % (r.choice(['addq', 'subq']), size, r.randrange(1, 9), dst)


def gen_address_arith(c):
    r = c.rng
    size = r.choice(['w', 'l'])
    src, _, _ = c.ea(size, ALL)
    return '%s.%s %s,%%a%d' % (r.choice(['adda', 'suba', 'cmpa']), size, src, c.free_register('a', 0, 6))


def gen_extended(c):
    r = c.rng
    op = r.choice(['addx', 'subx', 'abcd', 'sbcd'])
    size = 'b' if op in ('abcd', 'sbcd') else r.choice(SIZES)
    if op in ('abcd', 'sbcd'):
        c.mask = 0x15  # N and V undefined
    if r.random() < 0.5:
        x, y = r.randrange(8), r.randrange(8)
        if op in ('abcd', 'sbcd'):
            for n in (x, y):
                c.d[n] = (c.d[n] & ~0xff) | bcd_byte(r)
        return '%s.%s %%d%d,%%d%d' % (op, size, y, x) if op in ('addx', 'subx') else '%s %%d%d,%%d%d' % (op, y, x)
    y = c.free_register('a', 0, 6)
    x = c.free_register('a', 0, 6)
    if op in ('abcd', 'sbcd'):
        for n in (y, x):  # the same register may serve both: then bytes -1 and -2
            c.plant(c.a[n] - 2, bcd_byte(r), 1)
            c.plant(c.a[n] - 1, bcd_byte(r), 1)
        return '%s -(%%a%d),-(%%a%d)' % (op, y, x)
    return '%s.%s -(%%a%d),-(%%a%d)' % (op, size, y, x)


def bcd_byte(r):
    return r.randrange(10) << 4 | r.randrange(10)


def gen_unary(c):
    r = c.rng
    op = r.choice(['negx', 'neg', 'not', 'clr', 'tst'])
    size = r.choice(SIZES)
    dst, _, _ = c.ea(size, DATA_ALT)
    return '%s.%s %s' % (op, size, dst)


def gen_nbcd(c):
    c.mask = 0x15
    dst, mode, address = c.ea('b', ['d', 'ind', 'post', 'pre', 'disp', 'absw', 'absl'])
    if mode == 'd':
        n = int(dst[2])
        c.d[n] = (c.d[n] & ~0xff) | bcd_byte(c.rng)
    else:
        c.plant(address, bcd_byte(c.rng), 1)
    return 'nbcd %s' % dst


def gen_move(c):
    r = c.rng
    size = r.choice(SIZES)
    src, _, _ = c.ea(size, ALL if size != 'b' else DATA)
    if r.random() < 0.2 and size != 'b':
        return 'movea.%s %s,%%a%d' % (size, src, c.free_register('a', 0, 6))
    dst, _, _ = c.ea(size, DATA_ALT)
    return 'move.%s %s,%s' % (size, src, dst)


def gen_misc(c):
    r = c.rng
    kind = r.randrange(12)
    if kind == 0:
        return 'moveq #%d,%%d%d' % (r.randrange(-128, 128), r.randrange(8))
    if kind == 1:
        src, _, _ = c.ea('l', CONTROL)
        return 'lea %s,%%a%d' % (src, c.free_register('a', 0, 6))
    if kind == 2:
        src, _, _ = c.ea('l', CONTROL, avoid_a7=True)
        return 'pea %s' % src
    if kind == 3:
        x, y = r.choice('da'), r.choice('da')
        return 'exg %%%s%d,%%%s%d' % (x, r.randrange(8 if x == 'd' else 7), y, r.randrange(8 if y == 'd' else 7))
    if kind == 4:
        return 'swap %%d%d' % r.randrange(8)
    if kind == 5:
        return 'ext.%s %%d%d' % (r.choice('wl'), r.randrange(8))
    if kind == 6:
        op = r.choice(['andi', 'ori', 'eori'])
        return '%s.b #0x%x,%%ccr' % (op, r.getrandbits(8))
    if kind == 7:
        src, _, _ = c.ea('w', DATA)
        return 'move.w %s,%%ccr' % src
    if kind == 8:
        dst, _, _ = c.ea('b', DATA_ALT)
        return 's%s %s' % (r.choice(CONDITIONS), dst)
    if kind == 9:  # qemu steps A7 by one on TAS (A7)+
        dst, _, _ = c.ea('b', DATA_ALT, avoid_a7=True)
        return 'tas %s' % dst
    if kind == 10:
        reg = c.free_register('a', 0, 6)
        return 'link %%a%d,#%d\n\tunlk %%a%d' % (reg, -c.offset(0, 40), reg) if r.random() < 0.5 else \
            'link %%a%d,#%d' % (reg, -c.offset(0, 40))
    if c.model == 'm68000':
        dst, _, _ = c.ea('w', DATA_ALT)
        return 'move.w %%sr,%s' % dst
    dst, _, _ = c.ea('w', DATA_ALT)
    return 'move.w %%ccr,%s' % dst


def gen_movem(c):
    r = c.rng
    size = r.choice(['w', 'l'])
    to_memory = r.random() < 0.5
    mode = r.choice(['pre', 'ind', 'disp', 'absl'] if to_memory else ['post', 'ind', 'disp', 'absl', 'pcd'])
    operand, _, _ = c.ea(size, [mode], avoid_a7=True)
    base = None
    if '%a' in operand and 'pc' not in operand:
        base = int(operand[operand.index('%a') + 2])
    regs = [x for x in ['d%d' % i for i in range(8)] + ['a%d' % i for i in range(7)]
            if x != ('a%d' % base if base is not None else '')]
    chosen = sorted(r.sample(regs, r.randrange(1, 7)), key=lambda x: (x[0] != 'd', x))
    text = '/'.join('%' + x for x in chosen)
    if to_memory:
        return 'movem.%s %s,%s' % (size, text, operand)
    return 'movem.%s %s,%s' % (size, operand, text)


def gen_movep(c):
    r = c.rng
    size = r.choice(['w', 'l'])
    reg = c.free_register('a', 0, 6)
    disp = r.randrange(-32, 32)
    if r.random() < 0.5:
        return 'movep.%s %%d%d,%d(%%a%d)' % (size, r.randrange(8), disp, reg)
    return 'movep.%s %d(%%a%d),%%d%d' % (size, disp, reg, r.randrange(8))


def gen_muldiv(c):
    r = c.rng
    op = r.choice(['mulu', 'muls', 'divu', 'divs'])
    dst = c.data_reg()
    if op.startswith('mul'):
        src, _, _ = c.ea('w', DATA)
        return '%s.w %s,%%d%d' % (op, src, dst)
    c.mask = 0x13  # N and Z undefined on overflow
    kind = r.choice(['d', 'imm', 'ind', 'disp'])
    divisor = r.getrandbits(16) or 1
    if r.random() < 0.3:
        divisor = r.randrange(1, 8)
    if kind == 'd':
        n = c.data_reg()
        c.d[n] = (c.d[n] & 0xffff0000) | divisor
        src = '%%d%d' % n
    elif kind == 'imm':
        src = '#0x%x' % divisor
    else:
        src, _, address = c.ea('w', [kind], avoid_a7=True)
        c.plant(address, divisor, 2)
    return '%s.w %s,%%d%d' % (op, src, dst)


def gen_shift(c):
    r = c.rng
    op = r.choice(['asl', 'asr', 'lsl', 'lsr', 'roxl', 'roxr', 'rol', 'ror'])
    # qemu picks ASd/LSd on memory from a bit of the address mode; the table tests cover those.
    if r.random() < 0.25 and op.startswith('ro'):
        dst, _, _ = c.ea('w', MEM_ALT)
        return '%s.w %s' % (op, dst)
    size = r.choice(SIZES)
    if r.random() < 0.5:
        return '%s.%s #%d,%%d%d' % (op, size, r.randrange(1, 9), r.randrange(8))
    count = c.data_reg()
    c.d[count] = (c.d[count] & ~0xff) | r.choice([0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, r.randrange(256)])
    return '%s.%s %%d%d,%%d%d' % (op, size, count, r.randrange(8))


def gen_bit(c):
    r = c.rng
    op = r.choice(['btst', 'bchg', 'bclr', 'bset'])
    modes = DATA if op == 'btst' else DATA_ALT
    if r.random() < 0.5:
        dst, _, _ = c.ea('b', [m for m in modes if m != 'imm'])
        return '%s #%d,%s' % (op, r.randrange(40), dst)
    bit = c.data_reg()
    dst, _, _ = c.ea('b', modes)
    return '%s %%d%d,%s' % (op, bit, dst)


def gen_chk(c):
    c.mask = 0x10  # in bounds: N, Z, V and C undefined
    r = c.rng
    reg = c.data_reg()
    bound = r.randrange(0, 0x7fff)
    c.d[reg] = (c.d[reg] & 0xffff0000) | r.randrange(0, bound + 1)
    if r.random() < 0.5:
        return 'chk.w #%d,%%d%d' % (bound, reg)
    b = c.data_reg()
    c.d[b] = (c.d[b] & 0xffff0000) | bound
    return 'chk.w %%d%d,%%d%d' % (b, reg)


def gen_branch(c):
    r = c.rng
    kind = r.randrange(5)
    cc = r.choice(CONDITIONS[2:])
    if kind == 0:
        return 'b%s.s 7f\n\taddq.l #1,%%d7\n7:' % cc
    if kind == 1:
        return 'b%s.w 7f\n\taddq.l #1,%%d7\n7:' % cc
    if kind == 2:
        return 'db%s %%d%d,7f\n\taddq.l #1,%%d7\n7:' % (r.choice(CONDITIONS), r.randrange(7))
    if kind == 3:
        return 'bsr.s 6f\n\tbra.s 7f\n6:\taddq.l #3,%d7\n\trts\n7:'
    return 'lea 6f(%%pc),%%a%d\n\tjsr (%%a%d)\n\tbra.s 7f\n6:\taddq.l #3,%%d6\n\trts\n7:' % ((5,) * 2)


def gen_rtr(c):
    return 'pea 7f(%%pc)\n\tmove.w #0x%x,-(%%sp)\n\trtr\n\taddq.l #1,%%d7\n7:' % c.rng.getrandbits(16)


def gen_register_sequence(c):
    """Two to five register-only instructions in a row: flags (X above all) carried from one to the next."""
    r = c.rng
    lines = []
    for _ in range(r.randrange(2, 6)):
        size = r.choice(SIZES)
        x, y = r.randrange(8), r.randrange(8)
        kind = r.randrange(9)
        if kind == 0:
            lines.append('%s.%s %%d%d,%%d%d' % (r.choice(['add', 'sub', 'and', 'or', 'cmp', 'addx', 'subx']), size, x, y))
        elif kind == 1:
            lines.append('eor.%s %%d%d,%%d%d' % (size, x, y))
        elif kind == 2:
            lines.append('%s.%s #0x%x,%%d%d' % (r.choice(['addi', 'subi', 'andi', 'ori', 'eori', 'cmpi']), size,
                                               r.getrandbits(8 * BYTES[size]), y))
        elif kind == 3:
            lines.append('%s.%s %%d%d' % (r.choice(['negx', 'neg', 'not', 'clr', 'tst']), size, y))
        elif kind == 4:
            op = r.choice(['asl', 'asr', 'lsl', 'lsr', 'roxl', 'roxr', 'rol', 'ror'])
            count = '#%d' % r.randrange(1, 9) if r.random() < 0.5 else '%%d%d' % x
            lines.append('%s.%s %s,%%d%d' % (op, size, count, y))
        elif kind == 5:
            lines.append('%s.%s #%d,%%d%d' % (r.choice(['addq', 'subq']), size, r.randrange(1, 9), y))
        elif kind == 6:
            lines.append('%s %%d%d,%%d%d' % (r.choice(['btst', 'bchg', 'bclr', 'bset']), x, y))
        elif kind == 7:
            lines.append(r.choice(['swap %%d%d', 'ext.w %%d%d', 'ext.l %%d%d', 's%s %%%%d%%d' % r.choice(CONDITIONS)]) % y)
        else:
            lines.append('%s.w %%d%d,%%d%d' % (r.choice(['mulu', 'muls']), x, y))
    return '\n\t'.join(lines)


GENERATORS_000 = [gen_alu] * 4 + [gen_immediate] * 2 + [gen_quick, gen_address_arith, gen_extended, gen_unary,
                  gen_nbcd] + [gen_move] * 3 + [gen_misc] * 2 + [gen_movem, gen_movep, gen_muldiv, gen_muldiv] + \
    [gen_shift] * 3 + [gen_bit] * 2 + [gen_chk, gen_branch, gen_rtr] + [gen_register_sequence] * 3


def gen_mul_long(c):
    r = c.rng
    src, _, _ = c.ea('l', DATA)
    op = r.choice(['mulu', 'muls'])
    if r.random() < 0.5:
        return '%s.l %s,%%d%d' % (op, src, c.data_reg())
    return '%s.l %s,%%d%d:%%d%d' % (op, src, c.data_reg(), c.data_reg())


def gen_div_long(c):
    r = c.rng
    c.mask = 0x13
    op = r.choice(['divu', 'divs', 'divul', 'divsl'])
    n = c.data_reg()
    c.d[n] = r.getrandbits(32) or 1
    if r.random() < 0.3:
        c.d[n] = r.randrange(1, 9)
    q = c.data_reg()
    if op in ('divu', 'divs') and r.random() < 0.5:
        return '%s.l %%d%d,%%d%d' % (op, n, q)
    return '%s.l %%d%d,%%d%d:%%d%d' % (op, n, c.data_reg(), q)


def gen_bitfield(c):
    r = c.rng
    op = r.choice(['bftst', 'bfextu', 'bfchg', 'bfexts', 'bfclr', 'bfffo', 'bfset', 'bfins'])
    if r.random() < 0.5:
        dst = '%%d%d' % c.data_reg()
    else:
        dst, _, _ = c.ea('b', ['ind', 'disp', 'absl'])
    if r.random() < 0.5:
        field = '{%d:%d}' % (r.randrange(32), r.randrange(33) or 32)
    else:
        o, w = c.data_reg(), c.data_reg()
        c.d[o] = r.randrange(-40, 80) & 0xffffffff if dst.startswith('%d') is False else r.getrandbits(32)
        c.d[w] = r.getrandbits(32)
        field = '{%%d%d:%%d%d}' % (o, w)
    if op in ('bfextu', 'bfexts', 'bfffo'):
        return '%s %s%s,%%d%d' % (op, dst, field, r.randrange(8))
    if op == 'bfins':
        return '%s %%d%d,%s%s' % (op, r.randrange(8), dst, field)
    return '%s %s%s' % (op, dst, field)


# CMP2/CHK2 and PACK/UNPK are left to the table tests: qemu's 68020 does not run them.
def gen_020_misc(c):
    r = c.rng
    kind = r.choice([0, 1, 4, 5])
    if kind == 0:
        return 'extb.l %%d%d' % r.randrange(8)
    if kind == 1:
        size = r.choice(SIZES)
        dst, _, _ = c.ea(size, MEM_ALT, avoid_a7=True)
        return 'cas.%s %%d%d,%%d%d,%s' % (size, r.randrange(8), r.randrange(8), dst)
    if kind == 4:
        return gen_memory_indirect(c)
    size = r.choice(SIZES)
    src, _, _ = c.ea(size, DATA)
    return 'tst.%s %s' % (size, src)


def gen_memory_indirect(c):
    """Full extension words: the window holds a pointer back into the window."""
    r = c.rng
    reg = c.free_register('a', 0, 6)
    bd = r.randrange(-16, 16) & ~3
    slot = c.a[reg] + bd
    target = WINDOW + r.randrange(64, 320)
    c.plant(slot, target, 4)
    od = r.randrange(-16, 16)
    size = r.choice(SIZES)
    return 'move.%s ([%d,%%a%d],%d),%%d%d' % (size, bd, reg, od, r.randrange(8))


def holds(cc, ccr):
    n, z, v, c = ccr >> 3 & 1, ccr >> 2 & 1, ccr >> 1 & 1, ccr & 1
    return [True, False, not c and not z, c or z, not c, c, not z, z, not v, v, not n, n, n == v, n != v,
            not z and n == v, z or n != v][CONDITIONS.index(cc)]


def gen_020_control(c):
    """Long branches, TRAPcc and CHK.L that do not trap, LINK.L."""
    r = c.rng
    kind = r.randrange(4)
    if kind == 0:
        return 'b%s.l 7f\n\taddq.l #1,%%d7\n7:' % r.choice(CONDITIONS[2:])
    if kind == 1:
        cc = r.choice([x for x in CONDITIONS if not holds(x, c.ccr)])
        operand = r.choice(['', '.w #0x1234', '.l #0x12345678'])
        return 'trap%s%s' % (cc, operand)
    if kind == 2:
        c.mask = 0x10
        reg, bound = c.data_reg(), c.data_reg()
        c.d[bound] = r.randrange(0, 0x7fffffff)
        c.d[reg] = r.randrange(0, c.d[bound] + 1)
        return 'chk.l %%d%d,%%d%d' % (bound, reg)
    reg = c.free_register('a', 0, 6)
    return 'link.l %%a%d,#%d' % (reg, -c.offset(0, 40))


GENERATORS_020 = GENERATORS_000 + [gen_mul_long, gen_div_long, gen_020_control] + [gen_bitfield] * 3 + \
    [gen_020_misc] * 3


def words(values):
    return ', '.join('0x%08x' % v for v in values)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--model', choices=['m68000', 'm68020'], required=True)
    p.add_argument('--seed', type=int, required=True)
    p.add_argument('--cases', type=int, default=200)
    p.add_argument('--out', required=True)
    p.add_argument('--list')
    args = p.parse_args()
    rng = random.Random(args.seed * 2 + (args.model == 'm68020'))
    generators = GENERATORS_020 if args.model == 'm68020' else GENERATORS_000
    save_flags = 'move.w %sr,save_sr' if args.model == 'm68000' else 'move.w %ccr,save_sr'

    text = ['\t.text', '\t.globl _start', '_start:', '\tlea out_buf,%a0', '\tmove.l %a0,out_ptr']
    data = ['\t.data', '\t.even']
    listing = []
    for n in range(args.cases):
        c = Case(rng, args.model)
        instruction = rng.choice(generators)(c)
        listing.append(instruction.replace('\n\t', '; ').replace('\n', ' '))
        text += ['case%d:' % n, '\tlea dump_stack,%sp', '\tlea init%d,%%a0' % n, '\tjsr load_window',
                 '\tlea stack_top,%sp',
                 '\tlea regs%d,%%a0' % n, '\tmovem.l (%a0),%d0-%d7/%a0-%a6', '\tmove.w #0x%x,%%ccr' % c.ccr]
        text += ['\t' + instruction]
        if c.mask != 0x1f:
            text.append('\tandi.b #0x%x,%%ccr' % c.mask)
        text += ['\t' + save_flags, '\tmovem.l %d0-%d7/%a0-%a7,save_regs', '\tlea dump_stack,%sp', '\tjsr dump']
        text += c.after
        data += ['init%d:' % n, '\t.byte ' + ', '.join('0x%02x' % b for b in c.window),
                 'regs%d:' % n, '\t.long ' + words(c.d + c.a)]
    text += ['\tmove.l out_ptr,%d3', '\tsub.l #out_buf,%d3', '\tmoveq #4,%d0', '\tmoveq #1,%d1',
             '\tmove.l #out_buf,%d2', '\ttrap #0', '\tmoveq #1,%d0', '\tmoveq #0,%d1', '\ttrap #0',
             'load_window:', '\tlea window,%a1', '\tmove.w #%d,%%d0' % (WINDOW_SIZE // 2 - 1),
             '1:\tmove.w (%a0)+,(%a1)+', '\tdbra %d0,1b', '\trts',
             'dump:', '\tmove.l out_ptr,%a0', '\tmove.w save_sr,(%a0)+', '\tlea save_regs,%a1',
             '\tmoveq #15,%d0', '1:\tmove.l (%a1)+,(%a0)+', '\tdbra %d0,1b', '\tlea window,%a1',
             '\tmove.w #%d,%%d0' % (WINDOW_SIZE // 2 - 1), '1:\tmove.w (%a1)+,(%a0)+', '\tdbra %d0,1b',
             '\tmove.l %a0,out_ptr', '\trts']
    bss = ['\t.section .window,"aw"', 'window:', '\t.space %d' % WINDOW_SIZE,
           'stack_top = window + %d' % (STACK_TOP - WINDOW),
           '\t.bss', '\t.even', 'save_sr:', '\t.space 2', 'save_regs:', '\t.space 64', 'out_ptr:', '\t.space 4',
           '\t.space 256', 'dump_stack:', 'out_buf:', '\t.space %d' % (args.cases * (2 + 64 + WINDOW_SIZE))]
    with open(args.out, 'w') as f:
        f.write('\n'.join(text + data + bss) + '\n')
    if args.list:
        with open(args.list, 'w') as f:
            f.write('\n'.join(listing) + '\n')


if __name__ == '__main__':
    main()
