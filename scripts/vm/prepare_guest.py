#!/usr/bin/env python3
"""Makes what the test VM boots: a Debian kernel, unpacked from its package (never installed),
and a small initramfs with busybox and the modules that reach the host's root over 9p and drive
the USB-serial adapter.

    prepare_guest.py CACHE_DIR

Prints the paths of the kernel and the initramfs as two lines. Exits 77 naming what is missing
when the kernel package, busybox or the Debian tools cannot be had, 1 on any other failure.
"""

import lzma
import os
import shutil
import subprocess
import sys

SKIP = 77
BUSYBOX = "/bin/busybox"
KERNEL_META_PACKAGE = "linux-image-amd64"
# Loaded in this order, each after what it depends on (the order is worked out from the
# modules' own "depends=" fields).
WANTED_MODULES = ["virtio_pci", "9pnet_virtio", "9p", "overlay", "xhci_pci", "ftdi_sio"]
XZ_MAGIC = b"\xfd7zXZ\x00"

INIT = r"""#!/bin/busybox sh
B=/bin/busybox
$B mkdir -p /proc /sys /dev /lower /upper /newroot
$B mount -t proc proc /proc
$B mount -t sysfs sys /sys
$B mount -t devtmpfs dev /dev
for m in $($B cat /modules/order); do $B insmod /modules/$m || echo "initramfs: insmod $m failed"; done
opts=trans=virtio,version=9p2000.L,msize=262144
$B mount -t 9p -o $opts,ro hostroot /lower || echo "initramfs: no host root"
$B mount -t tmpfs -o size=256m upper /upper
$B mkdir -p /upper/u /upper/w
$B mount -t overlay -o lowerdir=/lower,upperdir=/upper/u,workdir=/upper/w overlay /newroot
$B mkdir -p /newroot$tarvex_exchange
$B mount -t 9p -o $opts exchange /newroot$tarvex_exchange || echo "initramfs: no exchange"
$B mount --move /dev /newroot/dev
$B mount --move /sys /newroot/sys
$B mount --move /proc /newroot/proc
exec $B switch_root /newroot /bin/sh $tarvex_entry
"""


class Missing(Exception):
    pass


def run(*command, cwd=None):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True,
                              cwd=cwd).stdout
    except FileNotFoundError:
        raise Missing("%s is not installed" % command[0])
    except subprocess.CalledProcessError as e:
        raise Missing("%s failed: %s" % (" ".join(command), e.stderr.strip()))


def kernel_package():
    for line in run("apt-cache", "depends", KERNEL_META_PACKAGE).splitlines():
        line = line.strip()
        if line.startswith("Depends: linux-image-"):
            return line.split()[1]
    raise Missing("no kernel package behind %s in apt's lists" % KERNEL_META_PACKAGE)


def unpacked_kernel(cache):
    package = kernel_package()
    tree = os.path.join(cache, package)
    if os.path.isdir(os.path.join(tree, "lib", "modules")):
        return tree
    downloads = os.path.join(cache, "downloads")
    os.makedirs(downloads, exist_ok=True)
    run("apt-get", "download", package, cwd=downloads)
    debs = [f for f in os.listdir(downloads) if f.startswith(package + "_")]
    if not debs:
        raise Missing("apt-get download %s brought no package" % package)
    partial = tree + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    run("dpkg-deb", "-x", os.path.join(downloads, debs[0]), partial)
    os.rename(partial, tree)
    os.remove(os.path.join(downloads, debs[0]))
    return tree


def vmlinux(tree):
    """The uncompressed kernel: booted as an ELF (PVH), it starts about twice as fast under
    emulation as the compressed image, which first unpacks itself instruction by instruction."""
    boot = os.path.join(tree, "boot")
    image = [f for f in os.listdir(boot) if f.startswith("vmlinuz-")][0]
    out = os.path.join(tree, "vmlinux")
    if os.path.exists(out):
        return out
    with open(os.path.join(boot, image), "rb") as f:
        data = f.read()
    start = data.find(XZ_MAGIC)
    while start >= 0:
        try:
            elf = lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data[start:])
            if elf.startswith(b"\x7fELF"):
                with open(out + ".partial", "wb") as f:
                    f.write(elf)
                os.rename(out + ".partial", out)
                return out
        except lzma.LZMAError:
            pass
        start = data.find(XZ_MAGIC, start + 1)
    raise Missing("no xz-compressed kernel found in %s" % image)


def module_depends(path):
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"\x00depends=")
    if at < 0:
        return []
    text = data[at + 9:data.index(b"\x00", at + 9)].decode()
    return [d for d in text.split(",") if d]


def modules_in_load_order(tree):
    by_name = {}
    for folder, _, files in os.walk(os.path.join(tree, "lib", "modules")):
        for f in files:
            if f.endswith(".ko"):
                by_name[f[:-3].replace("-", "_")] = os.path.join(folder, f)
    order = []

    def add(name):
        name = name.replace("-", "_")
        if name in order:
            return
        if name not in by_name:
            raise Missing("module %s is not in the kernel package" % name)
        for dep in module_depends(by_name[name]):
            add(dep)
        order.append(name)

    for name in WANTED_MODULES:
        add(name)
    return [(name, by_name[name]) for name in order]


def cpio_entry(name, mode, data=b""):
    header = "070701" + "".join("%08x" % v for v in (
        0, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name) + 1, 0))
    entry = header.encode() + name.encode() + b"\x00"
    entry += b"\x00" * (-len(entry) % 4) + data
    return entry + b"\x00" * (-len(entry) % 4)


def initramfs(tree, cache):
    if not os.path.exists(BUSYBOX):
        raise Missing("busybox-static is not installed (%s)" % BUSYBOX)
    modules = modules_in_load_order(tree)
    out = os.path.join(cache, "initramfs.cpio")
    parts = [cpio_entry(d, 0o40755) for d in ("bin", "modules")]
    with open(BUSYBOX, "rb") as f:
        parts.append(cpio_entry("bin/busybox", 0o100755, f.read()))
    parts.append(cpio_entry("init", 0o100755, INIT.encode()))
    for name, path in modules:
        with open(path, "rb") as f:
            parts.append(cpio_entry("modules/%s.ko" % name, 0o100644, f.read()))
    order = "".join("%s.ko\n" % name for name, _ in modules)
    parts.append(cpio_entry("modules/order", 0o100644, order.encode()))
    parts.append(cpio_entry("TRAILER!!!", 0))
    with open(out + ".partial", "wb") as f:
        f.write(b"".join(parts))
    os.rename(out + ".partial", out)
    return out


def main():
    cache = os.path.abspath(sys.argv[1])
    os.makedirs(cache, exist_ok=True)
    try:
        tree = unpacked_kernel(cache)
        print(vmlinux(tree))
        print(initramfs(tree, cache))
    except Missing as e:
        print("prepare_guest: %s" % e, file=sys.stderr)
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
