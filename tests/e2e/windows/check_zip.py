"""Checks the Windows zip as a user gets it.

    check_zip.py ZIP OBJDUMP

One top folder, Tarvex, so that unpacking to C:\\ gives C:\\Tarvex\\tarvex.exe as README.txt
says; the programs and the guide in it; the guide with CR LF line ends only (Notepad before
Windows 10 1809 shows LF-only text as one line); the programs stripped of debug sections.
"""

import subprocess
import sys
import tempfile
import zipfile

PROGRAMS = ["tarvex.exe", "tarvex-convert.exe", "tarvex-sample.exe", "tarvex-report.exe"]


def problems(zip_path, objdump):
    found = []
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        outside = [n for n in names if not n.startswith("Tarvex/")]
        if outside:
            found.append("entries outside the folder Tarvex: %s" % outside)
        # The files are looked at wherever they are, so that every fault is told at once.
        entries = {n.rsplit("/", 1)[-1]: n for n in names}
        for name in PROGRAMS + ["README.txt"]:
            if "Tarvex/" + name not in names:
                found.append("no Tarvex/%s" % name)
        if "README.txt" in entries:
            guide = archive.read(entries["README.txt"])
            if guide.count(b"\n") == 0 or guide.count(b"\n") != guide.count(b"\r\n"):
                found.append("README.txt has line ends other than CR LF")
        with tempfile.TemporaryDirectory() as folder:
            for name in PROGRAMS:
                if name not in entries:
                    continue
                path = archive.extract(entries[name], folder)
                headers = subprocess.run([objdump, "-h", path], check=True, capture_output=True,
                                         text=True).stdout
                if ".debug" in headers:
                    found.append("%s carries debug sections" % name)
    return found


if __name__ == "__main__":
    faults = problems(sys.argv[1], sys.argv[2])
    for fault in faults:
        print("%s: %s" % (sys.argv[1], fault), file=sys.stderr)
    sys.exit(1 if faults else 0)
