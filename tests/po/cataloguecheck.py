# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the message catalogues against the texts the program shows.

Every text the sources pass through Tr("...") or mark with TrNoop("...") must
have an entry in each catalogue; a TrPlural("one", "few", "many", n) needs a
plural entry with msgid "one", msgid_plural "many" and every form of the
catalogue's plural rule. Every entry (those for Qt's own texts, with a
msgctxt, too) must be translated, not fuzzy, with the same placeholders in
the same order and an accelerator mark exactly where the source has one. A Tr or TrNoop whose argument is not a string literal is an
error of its own: its text could not be checked.
"""

from __future__ import annotations

import pathlib
import re
import subprocess
import sys
from dataclasses import dataclass, field

# The files that define the two names rather than use them.
DEFINING_FILES = {pathlib.PurePosixPath("core/translate.h")}
MARKERS = ("Tr", "TrNoop", "TrPlural")


@dataclass
class Token:
    kind: str  # "ident", "string", "punct", "other"
    text: str
    line: int
    value: bytes = b""  # a string literal's bytes


@dataclass
class SourceText:
    text: str
    where: str
    plural: str | None = None  # TrPlural's form for many
    forms: tuple = ()  # TrPlural's three Czech forms


class CheckError(Exception):
    pass


# --- C++ sources ------------------------------------------------------------

_SIMPLE_ESCAPES = {
    "n": b"\n", "t": b"\t", "r": b"\r", "a": b"\a", "b": b"\b", "f": b"\f",
    "v": b"\v", "\\": b"\\", '"': b'"', "'": b"'", "?": b"?",
}


def _decode_c_escapes(body: str, where: str) -> bytes:
    """The bytes of a narrow literal's body, UTF-8 source assumed."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        i += 1
        if i >= len(body):
            raise CheckError(f"{where}: backslash at the end of a literal")
        e = body[i]
        if e in _SIMPLE_ESCAPES:
            out += _SIMPLE_ESCAPES[e]
            i += 1
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 1:])
            if not m:
                raise CheckError(f"{where}: \\x without digits")
            value = int(m.group(0), 16)
            if value > 0xFF:
                raise CheckError(f"{where}: \\x escape out of range")
            out.append(value)
            i += 1 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i:])
            value = int(m.group(0), 8)
            if value > 0xFF:
                raise CheckError(f"{where}: octal escape out of range")
            out.append(value)
            i += len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            digits = body[i + 1:i + 1 + n]
            if not re.fullmatch(r"[0-9a-fA-F]{%d}" % n, digits):
                raise CheckError(f"{where}: bad \\{e} escape")
            out += chr(int(digits, 16)).encode("utf-8")
            i += 1 + n
        else:
            raise CheckError(f"{where}: unknown escape \\{e}")
    return bytes(out)


_IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
_NUMBER = re.compile(r"\.?[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*")
_STRING_PREFIX = re.compile(r'(u8|u|U|L)?(R)?"')


def tokenize(text: str, name: str):
    """The tokens of a C++ file, comments dropped, literals decoded."""
    tokens = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c in " \t\r\f\v":
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise CheckError(f"{name}:{line}: unterminated comment")
            line += text.count("\n", i, end)
            i = end + 2
        elif (m := _STRING_PREFIX.match(text, i)) is not None and (c == '"' or m.group(1) or m.group(2)):
            prefix, raw = m.group(1) or "", bool(m.group(2))
            start_line = line
            j = m.end()
            if raw:
                paren = text.find("(", j)
                if paren < 0:
                    raise CheckError(f"{name}:{line}: bad raw string")
                delimiter = text[j:paren]
                close = text.find(")" + delimiter + '"', paren)
                if close < 0:
                    raise CheckError(f"{name}:{line}: unterminated raw string")
                body = text[paren + 1:close]
                value = body.encode("utf-8")
                i = close + len(delimiter) + 2
            else:
                k = j
                while k < n and text[k] != '"':
                    if text[k] == "\\":
                        k += 1
                    if k < n and text[k] == "\n":
                        raise CheckError(f"{name}:{line}: line end inside a literal")
                    k += 1
                if k >= n:
                    raise CheckError(f"{name}:{line}: unterminated literal")
                body = text[j:k]
                value = _decode_c_escapes(body, f"{name}:{line}")
                i = k + 1
            line += body.count("\n")
            tokens.append(Token("string" if prefix in ("", "u8") else "other", text[m.start():i], start_line, value))
        elif c == "'":
            k = i + 1
            while k < n and text[k] != "'":
                k += 2 if text[k] == "\\" else 1
            tokens.append(Token("other", text[i:k + 1], line))
            i = k + 1
        elif (m := _IDENT.match(text, i)) is not None:
            tokens.append(Token("ident", m.group(0), line))
            i = m.end()
        elif (m := _NUMBER.match(text, i)) is not None:
            tokens.append(Token("other", m.group(0), line))
            i = m.end()
        else:
            tokens.append(Token("punct", c, line))
            i += 1
    return tokens


def extract_texts(source_root: pathlib.Path):
    """(texts, errors): every literal passed through the markers under the root."""
    texts, errors = [], []
    files = sorted(p for p in source_root.rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())
    if not files:
        errors.append(f"{source_root}: no sources found")
    for path in files:
        relative = pathlib.PurePosixPath(path.relative_to(source_root).as_posix())
        if relative in DEFINING_FILES:
            continue
        try:
            tokens = tokenize(path.read_text(encoding="utf-8"), str(relative))
        except (CheckError, UnicodeDecodeError) as failure:
            errors.append(str(failure))
            continue
        for index, token in enumerate(tokens):
            if token.kind != "ident" or token.text not in MARKERS:
                continue
            # A member or a qualified name of something else (QObject::Tr) is not ours.
            if index > 0 and tokens[index - 1].text in (".", ">") and tokens[index - 1].kind == "punct":
                continue
            where = f"{relative}:{token.line}"
            j = index + 1
            if j >= len(tokens) or tokens[j].text != "(":
                errors.append(f"{where}: {token.text} is not called with a string literal")
                continue
            j += 1
            arguments = []
            while True:
                value = b""
                literals = 0
                while j < len(tokens) and tokens[j].kind == "string":
                    value += tokens[j].value
                    literals += 1
                    j += 1
                if literals == 0:
                    break
                arguments.append(value)
                if token.text != "TrPlural" or len(arguments) == 3 or j >= len(tokens) or tokens[j].text != ",":
                    break
                j += 1
            if token.text == "TrPlural":
                if len(arguments) != 3 or j >= len(tokens) or tokens[j].text != ",":
                    errors.append(f"{where}: TrPlural( wants three string literals and a count")
                    continue
            elif not arguments or j >= len(tokens) or tokens[j].text != ")":
                errors.append(f"{where}: the argument of {token.text}( is not a string literal")
                continue
            try:
                decoded = [a.decode("utf-8") for a in arguments]
            except UnicodeDecodeError:
                errors.append(f"{where}: the text is not UTF-8")
                continue
            if token.text == "TrPlural":
                if len({tuple(placeholders(form)) for form in decoded}) != 1:
                    errors.append(f"{where}: the three forms of TrPlural differ in their placeholders")
                texts.append(SourceText(decoded[0], where, decoded[2], tuple(decoded)))
            else:
                texts.append(SourceText(decoded[0], where))
    return texts, errors


# --- .po files ----------------------------------------------------------------

@dataclass
class PoEntry:
    msgid: str = ""
    msgid_plural: str | None = None
    msgctxt: str | None = None
    msgstr: dict = field(default_factory=dict)
    flags: set = field(default_factory=set)
    line: int = 0


_PO_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
               "\\": "\\", '"': '"'}


def _po_string(quoted: str, where: str) -> str:
    quoted = quoted.strip()
    if len(quoted) < 2 or quoted[0] != '"' or quoted[-1] != '"':
        raise CheckError(f"{where}: expected a quoted string")
    body, out, i = quoted[1:-1], [], 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            i += 1
            if i >= len(body) or body[i] not in _PO_ESCAPES:
                raise CheckError(f"{where}: bad escape")
            out.append(_PO_ESCAPES[body[i]])
        elif c == '"':
            raise CheckError(f"{where}: unescaped quote")
        else:
            out.append(c)
        i += 1
    return "".join(out)


def parse_po(path: pathlib.Path):
    """The entries of a .po file; obsolete (#~) entries are left out."""
    entries = []
    current = None
    keyword = None
    pending_flags = set()
    lines = path.read_text(encoding="utf-8").splitlines()

    def finish():
        nonlocal current
        if current is not None:
            entries.append(current)
        current = None

    for number, raw in enumerate(lines, 1):
        where = f"{path.name}:{number}"
        line = raw.strip()
        if not line:
            finish()
            keyword = None
            continue
        if line.startswith("#~"):
            continue
        if line.startswith("#,"):
            if current is not None and current.msgstr:
                finish()
            pending_flags |= {f.strip() for f in line[2:].split(",") if f.strip()}
            continue
        if line.startswith("#"):
            continue
        m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+(".*")$', line)
        if m:
            name = m.group(1)
            value = _po_string(m.group(3), where)
            if name in ("msgctxt", "msgid") and current is not None and current.msgstr:
                finish()
            if current is None:
                current = PoEntry(line=number, flags=pending_flags)
                pending_flags = set()
            if name == "msgctxt":
                current.msgctxt = value
            elif name == "msgid":
                current.msgid = value
            elif name == "msgid_plural":
                current.msgid_plural = value
            else:
                current.msgstr[int(m.group(2) or 0)] = value
            keyword = (name, int(m.group(2) or 0))
            continue
        if line.startswith('"') and current is not None and keyword is not None:
            value = _po_string(line, where)
            name, index = keyword
            if name == "msgctxt":
                current.msgctxt += value
            elif name == "msgid":
                current.msgid += value
            elif name == "msgid_plural":
                current.msgid_plural += value
            else:
                current.msgstr[index] += value
            continue
        raise CheckError(f"{where}: cannot read this line")
    finish()
    return entries


# --- what a translation must keep ---------------------------------------------

# Format's specifiers: "%" [index ":"] ["-"] [width] ["." precision] type, and "%%".
_SPECIFIER = re.compile(r"%(?:%|(?:(?:\d+|\*):)?-?(?:\d+|\*)?(?:\.(?:\d+|\*))?[dDuUxXfFeEgGnNsSmMpP])")


def placeholders(text: str):
    """The specifiers in order; a "%" that begins none is kept as it stands."""
    found, i = [], 0
    while True:
        i = text.find("%", i)
        if i < 0:
            return found
        m = _SPECIFIER.match(text, i)
        if m:
            found.append(m.group(0))
            i = m.end()
        else:
            found.append(text[i:i + 2])
            i += 1


def accelerators(text: str) -> int:
    """How many accelerator marks a text holds ("&&" is a plain ampersand)."""
    return text.replace("&&", "").count("&")


def check_catalogue(po_path: pathlib.Path, texts):
    errors = []
    try:
        entries = parse_po(po_path)
    except (CheckError, UnicodeDecodeError) as failure:
        return [f"{po_path.name}: {failure}"], []
    name = po_path.name
    header = next((e for e in entries if e.msgid == "" and e.msgctxt is None), None)
    plural_forms = None
    if header is None:
        errors.append(f"{name}: no header entry")
    else:
        text = header.msgstr.get(0, "")
        if not re.search(r"^Content-Type: text/plain; charset=UTF-8$", text, re.M):
            errors.append(f"{name}: the header does not declare UTF-8")
        forms_line = re.search(r"^Plural-Forms: nplurals=(\d+); plural=.+;$", text, re.M)
        if not forms_line:
            errors.append(f"{name}: the header has no Plural-Forms")
        else:
            plural_forms = int(forms_line.group(1))
        if not re.search(r"^Language: \S+$", text, re.M):
            errors.append(f"{name}: the header names no language")

    by_id = {}
    for entry in entries:
        if entry.msgid == "" and entry.msgctxt is None:
            continue
        key = (entry.msgctxt, entry.msgid)
        if key in by_id:
            errors.append(f"{name}:{entry.line}: {entry.msgid!r} is there twice")
        by_id[key] = entry

    wanted = {}
    for source in texts:
        wanted.setdefault(source.text, source)
    for text, source in wanted.items():
        entry = by_id.get((None, text))
        if entry is None:
            errors.append(f"{name}: no entry for {text!r} ({source.where})")
        elif source.plural is None and entry.msgid_plural is not None:
            errors.append(f"{name}:{entry.line}: {text!r} is a plural entry, but {source.where} uses it as one text")
        elif source.plural is not None and entry.msgid_plural != source.plural:
            errors.append(f"{name}:{entry.line}: {text!r} wants msgid_plural {source.plural!r} ({source.where})")
        elif source.plural is not None and plural_forms is not None \
                and sorted(entry.msgstr) != list(range(plural_forms)):
            errors.append(f"{name}:{entry.line}: {text!r} has forms {sorted(entry.msgstr)}, "
                          f"the catalogue's rule has {plural_forms}")
    # Every entry the catalogue holds, the program's and those for Qt's own
    # texts (with a msgctxt) alike.
    for (context, text), entry in by_id.items():
        label = text if context is None else f"{context}|{text}"
        if "fuzzy" in entry.flags:
            errors.append(f"{name}:{entry.line}: {label!r} is fuzzy")
        if not entry.msgstr or any(value == "" for value in entry.msgstr.values()):
            errors.append(f"{name}:{entry.line}: {label!r} is not translated")
            continue
        for index, value in sorted(entry.msgstr.items()):
            if placeholders(value) != placeholders(text):
                errors.append(f"{name}:{entry.line}: placeholders of {value!r} {placeholders(value)} differ "
                              f"from those of {label!r} {placeholders(text)}")
            if accelerators(value) != accelerators(text):
                errors.append(f"{name}:{entry.line}: {value!r} has {accelerators(value)} accelerator marks, "
                              f"its source {label!r} has {accelerators(text)}")
    unused = sorted(text for context, text in by_id if context is None and text not in wanted)
    return errors, unused


def compile_check(po_path: pathlib.Path):
    """msgfmt's own checks of the file (format, header, line ends)."""
    result = subprocess.run(["msgfmt", "--check", "-o", "/dev/null", str(po_path)],
                            capture_output=True, text=True)
    return [] if result.returncode == 0 else [f"{po_path.name}: msgfmt: {result.stderr.strip()}"]


def run(source_root: pathlib.Path, po_paths, out=sys.stdout) -> int:
    texts, errors = extract_texts(source_root)
    if not texts:
        errors.append(f"{source_root}: no translated texts found")
    if not po_paths:
        errors.append("no catalogues given")
    for po_path in po_paths:
        errors += compile_check(po_path)
        found, unused = check_catalogue(po_path, texts)
        errors += found
        for text in unused:
            print(f"note: {po_path.name} holds {text!r}, which the sources do not use", file=out)
    for error in errors:
        print(f"error: {error}", file=out)
    print(f"{len({t.text for t in texts})} texts, {len(po_paths)} catalogues, {len(errors)} errors", file=out)
    return 1 if errors else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage: cataloguecheck.py <source folder> <catalogue.po>...", file=sys.stderr)
        sys.exit(2)
    sys.exit(run(pathlib.Path(sys.argv[1]), [pathlib.Path(p) for p in sys.argv[2:]]))
