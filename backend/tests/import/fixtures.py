#!/usr/bin/python3
"""Writes the folders the import tests read, from scratch: an Obsidian vault, a Joplin export, a
folder of awkward files, and a folder of sparse images of chosen sizes.

    fixtures.py obsidian DIR
    fixtures.py joplin DIR
    fixtures.py awkward DIR
    fixtures.py images DIR SIZE [SIZE ...]

Each kind makes DIR (which must not exist yet) and everything in it. Nothing here is copied from
another program: the files imitate the shapes those programs write.
"""

import os
import struct
import sys
import zlib


def png(width, height, rgb):
    """A real PNG of one colour."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def write(root, path, content):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        out.write(content.encode("utf-8") if isinstance(content, str) else content)
    return full


def sparse(root, path, size, head=b""):
    """A file of `size` bytes that takes no room: `head`, then a hole."""
    full = write(root, path, head)
    os.truncate(full, size)


def obsidian(root):
    write(root, ".obsidian/app.json", '{"attachmentFolderPath":"attachments"}\n')
    write(root, ".obsidian/workspace.json", "{}\n")
    write(root, ".trash/Discarded.md", "Thrown away.\n")
    write(root, "attachments/Pasted image 20240105143012.png", png(2, 2, (200, 30, 30)))
    write(root, "attachments/diagram.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>\n')
    write(root, "attachments/report.pdf", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    write(root, "Welcome.md", """---
title: Welcome home
tags:
  - start
  - '#inbox'
aliases: [Home, Start]
created: 2024-01-05 14:30
status: active
---
# Welcome

Links: [[Other|the other note]], [[Other#Section]], [[Other#^b1]], [[Dir/Note]].
Embed: ![[Other]] and ![[Pasted image 20240105143012.png|300]]
Text %%hidden comment%% visible. #project/alpha and (#work)
- [/] In progress task
- [-] Cancelled task
- [>] Deferred task
- [!] Important task
- [x] Done
See [x](My%20Note.md) and [y](<My Note.md>).
Ambiguous: [[Meeting]]
Missing: [[Nowhere]]
![[diagram.svg|Diagram]]
![[report.pdf]]
`[[Other]]` stays.
%%
A whole comment block.
%%
""")
    write(root, "Other.md", """# Other

## Section

A paragraph with a block id. ^b1

The same picture: ![[Pasted image 20240105143012.png]]
""")
    write(root, "My Note.md", "Plain.\n")
    write(root, "Dir/Note.md", "Deep note.\n")
    write(root, "Areas/Meeting.md", "Notes from an area meeting.\n")
    write(root, "Projects/Meeting.md", "Notes from a project meeting.\n")
    write(root, "Projects/Projects.md", """---
title: All projects
---
Index of projects: [[Alpha]]
""")
    write(root, "Projects/Alpha.md", """---
created: 2023-12-01T08:00:00
updated: 2024-01-02 09:15:30
priority: high
---
Alpha %%draft%% plan. See [[Welcome#Welcome]] and [[Meeting]].
""")
    write(root, "Daily/2024-01-05.md", """---
date: 2024-01-05
tags: [daily]
---
Back to [[Welcome]] and [[Projects/Alpha|Alpha project]].
- [ ] Water plants
""")
    write(root, "Daily/2024-01-06.md", "Nothing much.\n")


LONG_TITLE = ("An unusually long note title, written to check that folded block scalars "
              "of an export are read whole")


def joplin(root):
    assert len(LONG_TITLE) == 100, len(LONG_TITLE)
    cut = LONG_TITLE.rfind(" ", 0, 80)
    folded = LONG_TITLE[:cut] + "\n  " + LONG_TITLE[cut + 1:]
    resource = "_resources/a1b2c3d4e5f60718293a4b5c6d7e8f90.png"
    write(root, resource, png(3, 1, (10, 120, 240)))
    write(root, "Notebook A/Note one.md", f"""---
title: Note one
id: 0f1e2d3c4b5a69788796a5b4c3d2e1f0
updated: 2023-01-05 10:12:13Z
created: 2023-01-04 09:00:00Z
source: https://example.com/article
author: 'O''Brien'
latitude: 48.13743000
longitude: 11.57549000
altitude: 0.0000
tags:
  - alpha
  - beta
---

# Note one

![a.png](../{resource})

See [Deep note](Sub%20notebook/Deep%20note.md), [[Not a wiki link]] and #not-a-tag.
""")
    write(root, "Notebook A/Sub notebook/Deep note.md", """---
title: Deep note
id: 11111111111111111111111111111111
updated: 2023-01-06 11:00:00Z
created: 2023-01-06 11:00:00Z
---

A resource link Joplin left unresolved: ![gone](:/0123456789abcdef0123456789abcdef)
""")
    write(root, "Notebook B/Todo item.md", """---
title: Todo item
id: 22222222222222222222222222222222
updated: 2023-02-01 08:00:00Z
created: 2023-02-01 07:00:00Z
completed?: no
due: 2023-02-10 17:30:00Z
tags:
  - chores
---

Buy milk. See [Note one](../Notebook%20A/Note%20one.md).
""")
    write(root, "Notebook B/Long title.md", f"""---
title: >-
  {folded}
id: 33333333333333333333333333333333
updated: 2023-03-01 12:00:00Z
created: 2023-03-01 12:00:00Z
completed?: yes
due: 2023-03-02 00:00:00Z
---

Done long ago.
""")
    write(root, "Notebook B/Clip.html", "<html><body>Clipped</body></html>\n")


def awkward(root):
    write(root, "bom crlf.md", b"\xef\xbb\xbf---\r\ntitle: With mark\r\n---\r\nLine one\r\nLine two\r\n")
    write(root, "latin1.md", b"caf\xe9\n")
    sparse(root, "exact.md", 4 * 1024 * 1024, b"# Exactly four MiB\n")
    sparse(root, "over.md", 4 * 1024 * 1024 + 1, b"# One byte more\n")
    sparse(root, "images/exact.png", 32 * 1024 * 1024, png(1, 1, (0, 0, 0)))
    sparse(root, "images/over.png", 32 * 1024 * 1024 + 1, png(1, 1, (0, 0, 0)))
    write(root, "Pictures.md", "![exact](images/exact.png)\n![over](images/over.png)\n")
    os.symlink("Pictures.md", os.path.join(root, "link.md"))
    os.symlink("images", os.path.join(root, "linked images"))


def images(root, sizes):
    lines = []
    for number, size in enumerate(sizes, start=1):
        name = f"p{number:02}.png"
        sparse(root, f"images/{name}", size, png(1, 1, (number, number, number))[:size])
        lines.append(f"![{name}](images/{name})")
    write(root, "Gallery.md", "\n".join(lines) + "\n")


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    kind, root = argv[1], argv[2]
    os.makedirs(root)
    if kind == "obsidian":
        obsidian(root)
    elif kind == "joplin":
        joplin(root)
    elif kind == "awkward":
        awkward(root)
    elif kind == "images":
        images(root, [int(size) for size in argv[3:]])
    else:
        sys.exit(f"unknown fixture: {kind}")


if __name__ == "__main__":
    main(sys.argv)
