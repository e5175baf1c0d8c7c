# SPDX-License-Identifier: GPL-3.0-or-later
"""One release, one version and one date everywhere a release is named: the
build's version, debian/changelog, the AppStream releases and the manual
page's date."""

import email.utils
import pathlib
import re
import unittest
import xml.etree.ElementTree as ET

TOP = pathlib.Path(__file__).resolve().parents[2]


def project_version():
    text = (TOP / "CMakeLists.txt").read_text()
    return re.search(r"project\(parcelo-uploader VERSION ([0-9.]+)", text).group(1)


def changelog():
    """(version, date) of every entry, newest first."""
    text = (TOP / "debian" / "changelog").read_text()
    versions = re.findall(r"^parcelo-uploader \(([^)]+)\) ", text, re.M)
    dates = [email.utils.parsedate_to_datetime(d).date().isoformat()
             for d in re.findall(r"^ -- .+?  (.+)$", text, re.M)]
    return list(zip(versions, dates))


def metainfo_releases():
    root = ET.parse(TOP / "packaging" / "cz.parcelo.Uploader.metainfo.xml").getroot()
    return [(r.get("version"), r.get("date")) for r in root.find("releases")]


def manual_date():
    text = (TOP / "packaging" / "parcelo-uploader.1").read_text()
    return re.search(r'^\.TH \S+ 1 "([0-9-]+)"', text, re.M).group(1)


class ReleaseTest(unittest.TestCase):
    def test_the_newest_release_is_the_build(self):
        # A changelog entry must carry the full four-part version.
        self.assertRegex(project_version(), r"^\d+\.\d+\.\d+\.\d+$")
        self.assertEqual(changelog()[0][0], project_version())
        self.assertEqual(metainfo_releases()[0][0], project_version())

    def test_each_release_has_one_date_everywhere(self):
        entries = changelog()
        self.assertEqual(len(entries), len(metainfo_releases()), "a changelog entry per release")
        self.assertEqual(entries, metainfo_releases())
        self.assertEqual(manual_date(), entries[0][1])


if __name__ == "__main__":
    unittest.main()
