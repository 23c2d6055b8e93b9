"""Reads the front matter of exported files with PyYAML, an independent YAML reader.

Each argument names an exported file F; F.expected holds the title and then each tag, one per
line feed-free JSON string per line. Prints one line for every file whose front matter does not
read back as those texts, and nothing when all do.
"""
import json
import sys

import yaml


def front_matter(text):
    if not text.startswith("---\n"):
        raise ValueError("no opening line")
    end = text.index("\n---\n", 3)
    return yaml.safe_load(text[4:end + 1])


for path in sys.argv[1:]:
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    with open(path + ".expected", encoding="utf-8") as f:
        expected = [json.loads(line) for line in f if line.strip()]
    try:
        values = front_matter(text)
        got = [values.get("title")] + list(values.get("tags") or [])
    except Exception as error:  # any refusal is a finding
        got = "error: %s" % error
    if got != expected:
        print("%s: expected %r, got %r" % (path, expected, got))
