#!/usr/bin/env python3
"""The catalogs under po/ (those po/LINGUAS lists, or the languages given) against the sources: the template is current, and every language's
catalog translates every text whole, with the same values (%1..%9) and the plural rule the
program applies to it (platform/Messages.cpp)."""
import os
import re
import subprocess
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PO = os.path.join(ROOT, "po")
# The Plural-Forms each catalog must state: what pluralIndex() computes for its language.
PLURALS = {
    "de": "nplurals=2; plural=(n != 1);",
    "es": "nplurals=2; plural=(n != 1);",
    "it": "nplurals=2; plural=(n != 1);",
    "fr": "nplurals=2; plural=(n > 1);",
    "pt_BR": "nplurals=2; plural=(n > 1);",
    "pl": "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
    "ru": "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
    "ja": "nplurals=1; plural=0;",
    "zh_CN": "nplurals=1; plural=0;",
}
PLACEHOLDER = re.compile(r"%([1-9])")


def unquote(lines):
    text = "".join(re.match(r'^"(.*)"$', l.strip()).group(1) for l in lines)
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}.get(m.group(1), m.group(0)), text)


def entries(path):
    """Each entry of a .po file: its flags, msgctxt, msgid, msgid_plural and msgstr forms."""
    out, entry, field = [], None, None
    def flush():
        if entry and "msgid" in entry:
            out.append(entry)
    for raw in open(path, encoding="utf-8").read().split("\n") + [""]:
        line = raw.strip()
        if not line:
            flush()
            entry, field = None, None
            continue
        if entry is None:
            entry = {"flags": "", "msgstr": {}}
        if line.startswith("#~"):
            entry["obsolete"] = True
            continue
        if line.startswith("#,"):
            entry["flags"] += line[2:]
            continue
        if line.startswith("#"):
            continue
        m = re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d)\])?)\s+(".*")$', line)
        if m:
            key, index = m.group(1), m.group(2)
            field = ("msgstr", int(index or 0)) if key.startswith("msgstr") else (key, None)
            if field[0] == "msgstr":
                entry["msgstr"][field[1]] = [m.group(3)]
            else:
                entry[field[0]] = [m.group(3)]
        elif line.startswith('"') and field:
            (entry["msgstr"][field[1]] if field[0] == "msgstr" else entry[field[0]]).append(line)
    for e in out:
        for k in ("msgctxt", "msgid", "msgid_plural"):
            if k in e:
                e[k] = unquote(e[k])
        e["msgstr"] = {i: unquote(v) for i, v in e["msgstr"].items()}
    return [e for e in out if not e.get("obsolete")]


def main():
    problems = []
    check = subprocess.run([os.path.join(ROOT, "scripts", "update-po"), "--check"], capture_output=True, text=True)
    if check.returncode != 0:
        problems.append(check.stderr.strip())
    template = {(e.get("msgctxt"), e["msgid"]) for e in entries(os.path.join(PO, "zentrove.pot")) if e["msgid"]}
    languages = [l.strip() for l in open(os.path.join(PO, "LINGUAS")) if l.strip() and not l.startswith("#")]
    if len(sys.argv) > 1:  # a catalog being written, before po/LINGUAS lists it
        languages = sys.argv[1:]
    for language in languages:
        path = os.path.join(PO, language + ".po")
        if not os.path.exists(path):
            problems.append(f"{language}: po/{language}.po is missing")
            continue
        found = entries(path)
        header = next((e["msgstr"][0] for e in found if e["msgid"] == ""), "")
        plural = re.search(r"Plural-Forms:\s*(.*?)\n", header)
        if language not in PLURALS:
            problems.append(f"{language}: the program knows no plural rule for it (platform/Messages.cpp)")
        elif not plural or plural.group(1).replace(" ", "") != PLURALS[language].replace(" ", ""):
            problems.append(f"{language}: Plural-Forms is not '{PLURALS[language]}'")
        keys = set()
        for e in found:
            if not e["msgid"]:
                continue
            key = (e.get("msgctxt"), e["msgid"])
            keys.add(key)
            where = f"{language}: {e['msgid'][:60]!r}"
            if "fuzzy" in e["flags"]:
                problems.append(f"{where}: fuzzy")
            forms = e["msgstr"]
            if not forms or any(not f for f in forms.values()):
                problems.append(f"{where}: not translated")
                continue
            for i, form in forms.items():
                source = e["msgid"] if i == 0 or "msgid_plural" not in e else e["msgid_plural"]
                wanted = set(PLACEHOLDER.findall(source))
                # A plural form for one may leave the number out ("un seul"), none other.
                got = set(PLACEHOLDER.findall(form))
                if got != wanted and not ("msgid_plural" in e and got == wanted - {"1"}):
                    problems.append(f"{where}: values {sorted(got)} where the English has {sorted(wanted)}")
                if "\r" in form:
                    problems.append(f"{where}: a carriage return")
        for key in sorted(template - keys, key=str):
            problems.append(f"{language}: {key[1][:60]!r} is missing; run scripts/update-po")
    for p in problems:
        print(p)
    print(f"{len(languages)} catalogs, {len(template)} texts: " + ("all translated" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
