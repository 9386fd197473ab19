# Runs as the guest's first process once it has switched to the host's root (see
# scripts/vm/prepare_guest.py): udev for the /dev/serial/by-id links, then the checks; the
# checks' status goes to the host, then the guest powers off.
mount -t tmpfs run /run
mkdir -p /dev/pts /dev/shm
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
ln -sf pts/ptmx /dev/ptmx
mount -t tmpfs shm /dev/shm
hostname tarvex-vm
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
udevadm trigger --action=add
udevadm settle --timeout=20
cd /
HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=xterm-256color \
    python3 "$tarvex_source/tests/vm/guest_checks.py" "$tarvex_build" "$tarvex_exchange" 2>&1
# Written whole under another name first: the host reads the result as soon as the name exists.
echo $? > "$tarvex_exchange/result.partial"
mv "$tarvex_exchange/result.partial" "$tarvex_exchange/result"
sync
echo o > /proc/sysrq-trigger
# The first process must not end, not even while the guest powers off.
while :; do :; done
