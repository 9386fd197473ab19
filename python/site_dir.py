"""Prints the folder under PREFIX where this Python finds packages: the user's own site folder
for the user's base (~/.local), else the first such folder on sys.path under PREFIX (Debian's
/usr/local/lib/python3.N/dist-packages), else PREFIX/lib/python3/dist-packages."""

import os
import site
import sys

prefix = os.path.realpath(os.path.expanduser(sys.argv[1]))
if os.path.realpath(site.getuserbase()) == prefix:
    print(site.getusersitepackages())
    sys.exit(0)
for entry in sys.path:
    real = os.path.realpath(entry) if entry else ""
    if real.startswith(prefix + os.sep) and os.path.basename(real) in ("site-packages",
                                                                        "dist-packages"):
        print(real)
        sys.exit(0)
print(os.path.join(prefix, "lib", "python3", "dist-packages"))
