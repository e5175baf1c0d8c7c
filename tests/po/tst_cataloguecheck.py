# SPDX-License-Identifier: GPL-3.0-or-later
"""The catalogue check finds what it is there to find: run on small source
trees and catalogues, each with one fault."""

import io
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import cataloguecheck  # noqa: E402

HEADER = r'''msgid ""
msgstr ""
"Language: en\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

'''

SOURCE = r'''#include "core/translate.h"
// Tr("in a comment") is not a text, nor is Tr( in a literal:
const char *quoted = "Tr(\"in a literal\")"; /* Tr(notALiteral) in a block comment */
static const SourceText Texts[] = {TrNoop("Odpojen"), TrNoop("Rychlost:")};
QString a() { return Tr("Soubor %s%sneexistuje.%1:sNebude odeslán."); }
QString b() { return Tr("Přeneseno: %5u%%"); }
QString c() { return Tr("Nahoru " "a dolů\t\"uvozovky\"\x21"); }
QString d() { return Tr(
    "&Soubor"); }
QString e() { return Tr(u8"Rychlost: %1.1f kB/s"); }
QString f() { return QObject::tr("not ours") + MyTr("nor this"); }
'''

TRANSLATIONS = {
    "Odpojen": "Disconnected",
    "Rychlost:": "Speed:",
    "Soubor %s%sneexistuje.%1:sNebude odeslán.": "The file %s%sdoes not exist.%1:sIt will not be sent.",
    "Přeneseno: %5u%%": "Sent: %5u%%",
    'Nahoru a dolů\t"uvozovky"!': 'Up and down\t"quotes"!',
    "&Soubor": "&File",
    "Rychlost: %1.1f kB/s": "Speed: %1.1f kB/s",
}


def po_text(translations, flags=None, header=HEADER, extra=""):
    def quoted(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'
    out = [header]
    for source, text in translations.items():
        if flags and source in flags:
            out.append("#, " + flags[source])
        out.append("msgid " + quoted(source))
        out.append("msgstr " + quoted(text))
        out.append("")
    return "\n".join(out) + extra


class CatalogueCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        (self.root / "src" / "ui").mkdir(parents=True)
        (self.root / "src" / "core").mkdir()
        # The defining header uses the names without literals and is left out.
        (self.root / "src" / "core" / "translate.h").write_text(
            "template <std::size_t N> QString Tr(const char (&czechSource)[N]);\n"
            "#define TrNoop(czechSource) SourceText(SourceText::Marked{}, \"\" czechSource)\n",
            encoding="utf-8")
        self.write_source(SOURCE)

    def tearDown(self):
        self.folder.cleanup()

    def write_source(self, text, name="ui/texts.cpp"):
        (self.root / "src" / name).write_text(text, encoding="utf-8")

    def run_check(self, translations=TRANSLATIONS, **kwargs):
        po = self.root / "en.po"
        po.write_text(po_text(translations, **kwargs), encoding="utf-8")
        out = io.StringIO()
        status = cataloguecheck.run(self.root / "src", [po], out)
        return status, out.getvalue()

    def test_extracts_every_marked_literal_and_nothing_else(self):
        texts, errors = cataloguecheck.extract_texts(self.root / "src")
        self.assertEqual(errors, [])
        self.assertEqual([t.text for t in texts], list(TRANSLATIONS))
        self.assertEqual(texts[0].where, "ui/texts.cpp:4")
        self.assertEqual(texts[5].where, "ui/texts.cpp:8")

    def test_a_complete_catalogue_passes(self):
        status, out = self.run_check(extra='msgctxt "QPlatformTheme"\nmsgid "&Yes"\nmsgstr "&Ja"\n')
        self.assertEqual(status, 0, out)
        self.assertIn("7 texts, 1 catalogues, 0 errors", out)

    def test_an_argument_that_is_no_literal_fails(self):
        cases = {
            "a variable": "QString x() { return Tr(text); }\n",
            "a literal and more": 'QString x() { return Tr("a" + b); }\n',
            "a marked variable": "auto t = TrNoop(name);\n",
            "a wide literal": 'QString x() { return Tr(L"a"); }\n',
            "not called": "auto f = &Tr;\n",
        }
        for label, text in cases.items():
            with self.subTest(label):
                self.write_source(text, "ui/more.cpp")
                status, out = self.run_check()
                self.assertEqual(status, 1, out)
                self.assertIn("ui/more.cpp:1:", out)

    def test_catalogue_faults_fail(self):
        changed = dict(TRANSLATIONS)
        del changed["Odpojen"]
        cases = [
            ("missing entry", dict(translations=changed), "no entry for 'Odpojen'"),
            ("only in another context", dict(translations=changed,
                                             extra='msgctxt "QPlatformTheme"\nmsgid "Odpojen"\nmsgstr "Off"\n'),
             "no entry for 'Odpojen'"),
            ("empty translation", dict(translations={**TRANSLATIONS, "Odpojen": ""}), "is not translated"),
            ("fuzzy", dict(flags={"Odpojen": "fuzzy"}), "is fuzzy"),
            ("lost placeholder", dict(translations={**TRANSLATIONS, "Přeneseno: %5u%%": "Sent: %5u"}),
             "placeholders"),
            ("other width", dict(translations={**TRANSLATIONS, "Přeneseno: %5u%%": "Sent: %3u%%"}),
             "placeholders"),
            ("index dropped", dict(translations={
                **TRANSLATIONS, "Soubor %s%sneexistuje.%1:sNebude odeslán.": "File %s%sdoes not exist.%sNot sent."}),
             "placeholders"),
            ("order swapped", dict(translations={
                **TRANSLATIONS, "Soubor %s%sneexistuje.%1:sNebude odeslán.": "File %1:s%s%sdoes not exist."}),
             "placeholders"),
            ("precision changed", dict(translations={**TRANSLATIONS, "Rychlost: %1.1f kB/s": "Speed: %1.2f kB/s"}),
             "placeholders"),
            ("stray percent", dict(translations={**TRANSLATIONS, "Odpojen": "100 % off"}), "placeholders"),
            ("accelerator lost", dict(translations={**TRANSLATIONS, "&Soubor": "File"}), "accelerator"),
            ("accelerator added", dict(translations={**TRANSLATIONS, "Odpojen": "&Disconnected"}), "accelerator"),
            ("fault in an entry for Qt", dict(extra='msgctxt "QPlatformTheme"\nmsgid "&Yes"\nmsgstr "Yes"\n'),
             "QPlatformTheme|&Yes"),
            ("untranslated entry for Qt", dict(extra='msgctxt "QPlatformTheme"\nmsgid "Cancel"\nmsgstr ""\n'),
             "is not translated"),
            ("no plural forms", dict(header=HEADER.replace('"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n', "")),
             "Plural-Forms"),
            ("not UTF-8", dict(header=HEADER.replace("charset=UTF-8", "charset=ISO-8859-2")), "UTF-8"),
        ]
        for label, arguments, expected in cases:
            with self.subTest(label):
                status, out = self.run_check(**arguments)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_plural_texts_need_every_form(self):
        self.write_source('QString p(int n) { return TrPlural("%d soubor", "%d soubory", "%d souborů", n); }\n',
                          "ui/plural.cpp")
        def plural(msgid_plural="%d souborů", forms=("%d file", "%d files")):
            lines = ['msgid "%d soubor"', f'msgid_plural "{msgid_plural}"']
            lines += [f'msgstr[{i}] "{form}"' for i, form in enumerate(forms)]
            return "\n".join(lines) + "\n"
        status, out = self.run_check(extra=plural())
        self.assertEqual(status, 0, out)
        self.assertIn("8 texts", out)
        cases = [
            ("no entry", "", "no entry for '%d soubor'"),
            ("a plain entry", 'msgid "%d soubor"\nmsgstr "%d file"\n', "wants msgid_plural"),
            ("another plural id", plural(msgid_plural="%d soubory"), "wants msgid_plural '%d souborů'"),
            ("a form missing", plural(forms=("%d file",)), "the catalogue's rule has 2"),
            ("a form without its count", plural(forms=("%d file", "files")), "placeholders"),
        ]
        for label, extra, expected in cases:
            with self.subTest(label):
                status, out = self.run_check(extra=extra)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)
        # The three Czech forms share their placeholders.
        self.write_source('QString p(int n) { return TrPlural("%d soubor", "soubory", "%d souborů", n); }\n',
                          "ui/plural.cpp")
        status, out = self.run_check(extra=plural())
        self.assertEqual(status, 1, out)
        self.assertIn("differ in their placeholders", out)
        # A plural text used as a single one.
        self.write_source('QString p() { return Tr("%d soubor"); }\n', "ui/plural.cpp")
        status, out = self.run_check(extra=plural())
        self.assertEqual(status, 1, out)
        self.assertIn("is a plural entry", out)

    def test_placeholders_in_order(self):
        self.assertEqual(cataloguecheck.placeholders("Soubor %s%sneexistuje.%1:sNebude %d %-5.2f%% %*d"),
                         ["%s", "%s", "%1:s", "%d", "%-5.2f", "%%", "%*d"])
        self.assertEqual(cataloguecheck.placeholders("50 % off"), ["% "])


if __name__ == "__main__":
    unittest.main()
