"""The page and the backend agree on every command.

Every wrapper under src/api/commands/ calls `invoke("name", { keys })`: the name must be a row of
the backend's command table (as list_commands prints it), the keys must be keys of that row, and
every key the row requires must be there. Rows the page already calls but the backend has not
built are listed below, once, so the check shows the gap instead of hiding it; a listed row that
gets built fails the check until it leaves the list.
"""
import json
import pathlib
import re
import subprocess
import sys
import unittest

# Not built yet: the page's wrappers call these, the backend has no row for them so far.
NOT_BUILT_YET = {
    "sync_reconcile", "sync_set_listening", "sync_set_peer_address", "sync_status", "sync_unpair",
}

LIST_TOOL = pathlib.Path(sys.argv.pop(1)) if len(sys.argv) > 1 else None
COMMANDS = pathlib.Path(__file__).resolve().parents[3] / "src" / "api" / "commands"


def skip_balanced(text, i, opening, closing):
    """The index just past the bracket that closes the one at text[i]."""
    depth = 0
    while i < len(text):
        c = text[i]
        if c in "\"'`":
            end = text.index(c, i + 1)
            while text[end - 1] == "\\":
                end = text.index(c, end + 1)
            i = end + 1
            continue
        if c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError("unbalanced " + opening)


def top_level_keys(literal):
    """The keys of an object literal `{ a, b: x, "c": y }` at its top level."""
    inner, keys, depth, start = literal[1:-1], [], 0, 0
    parts = []
    for i, c in enumerate(inner):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(inner[start:i])
            start = i + 1
    parts.append(inner[start:])
    for part in parts:
        part = part.strip()
        if not part:
            continue
        if part.startswith("..."):
            raise ValueError("a spread argument object cannot be checked: " + part)
        keys.append(re.match(r'["\']?([A-Za-z_$][\w$]*)', part).group(1))
    return keys


def page_calls():
    """(file, name, keys) for every invoke call of the wrappers."""
    calls = []
    for path in sorted(COMMANDS.glob("*.ts")):
        text = path.read_text()
        for match in re.finditer(r"\binvoke\s*(<)?", text):
            i = match.end()
            if match.group(1):
                i = skip_balanced(text, i - 1, "<", ">")
            call = re.compile(r'\s*\(\s*"([a-z_]+)"\s*(,\s*)?').match(text, i)
            if not call:
                continue
            keys = []
            if call.group(2):
                j = call.end()
                if text[j] != "{":
                    raise ValueError(f"{path.name}: the arguments of {call.group(1)} are no object literal")
                keys = top_level_keys(text[j:skip_balanced(text, j, "{", "}")])
            calls.append((path.name, call.group(1), keys))
    return calls


class CommandTable(unittest.TestCase):
    def test_every_wrapper_names_a_row_with_its_argument_keys(self):
        rows = {row["name"]: row["args"] for row in json.loads(subprocess.check_output([str(LIST_TOOL)]))}
        calls = page_calls()
        self.assertGreater(len(calls), 50)
        problems, waiting = [], set()
        for file, name, keys in calls:
            if name in NOT_BUILT_YET:
                waiting.add(name)
                if name in rows:
                    problems.append(f"{name} is built: take it out of NOT_BUILT_YET")
                continue
            if name not in rows:
                problems.append(f"{file}: {name} is no row of the command table")
                continue
            known = {arg["key"] for arg in rows[name]}
            required = {arg["key"] for arg in rows[name] if not arg["optional"]}
            for key in sorted(set(keys) - known):
                problems.append(f"{file}: {name} sends {key!r}, which the row does not read")
            for key in sorted(required - set(keys)):
                problems.append(f"{file}: {name} leaves out {key!r}, which the row requires")
        for name in sorted(NOT_BUILT_YET - waiting):
            problems.append(f"{name} is listed as not built yet but no wrapper calls it")
        print("not built yet: " + ", ".join(sorted(waiting)))
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
