""""De-Compress New Data" right after a download, checked against tarvex-convert: the path a
newcomer takes first. Shared by the Linux and the Wine end-to-end tests.
"""

import filecmp
import glob
import os
import subprocess
import tempfile


def csv_names(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "F*.CSV")))


def assert_csv_files_as_the_converter_writes_them(test, convert, data_file, folder, flights):
    """The CSV files in `folder` are, byte for byte, those `convert` makes from `data_file`."""
    with tempfile.TemporaryDirectory(prefix="tarvex-converter-") as native:
        subprocess.run([convert, "--quiet", "--output-dir", native, data_file], check=True)
        expected = csv_names(native)
        test.assertEqual(len(expected), flights)
        test.assertEqual(csv_names(folder), expected)
        for csv in expected:
            test.assertTrue(filecmp.cmp(os.path.join(native, csv), os.path.join(folder, csv),
                                        shallow=False),
                            csv + " differs from the converter's")


def decompress_new_data(test, term, convert, name, flights):
    """From the main menu that a finished download leaves, through "De-Compress New Data" and
    back to the menu; the CSV files made from the data file `name` are checked on the way."""
    term.wait_until(lambda: term.highlighted() == ["De-Compress New Data"], what="the main menu")
    term.send("Enter")
    rows = term.wait_for("Press any key to continue", timeout=30)
    test.assertIn("Flt# %d -" % flights, "\n".join(rows))
    test.assertNotIn("ERROR", "\n".join(rows))
    assert_csv_files_as_the_converter_writes_them(
        test, convert, os.path.join(term.folder, name), term.folder, flights)
    term.send("x")
    term.wait_until(lambda: term.highlighted() == ["De-Compress New Data"],
                    what="the main menu again")
