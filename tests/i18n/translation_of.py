#!/usr/bin/env python3
"""Prints the translation of one English text in po/<language>.po, for the tests that check what
the program prints in a language: translation_of.py LANGUAGE TEXT"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_catalogs import PO, entries  # noqa: E402

language, text = sys.argv[1], sys.argv[2]
for e in entries(os.path.join(PO, language + ".po")):
    if e["msgid"] == text and "msgctxt" not in e and e["msgstr"].get(0):
        print(e["msgstr"][0])
        sys.exit(0)
sys.exit(f"po/{language}.po has no translation of {text!r}")
