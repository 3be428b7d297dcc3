#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the links of the front page, the manual in doc/ and the notes beside the code (every
Markdown file git tracks): each relative link names a file that git tracks, or a folder that
holds one, so that a clone has it too; and each #anchor a heading of the Markdown file it points
to (as GitHub makes anchors of headings).

Usage: doc_links.py SOURCE_DIR

Exit status 0 when every link holds, 1 with the list of those that do not."""

import os
import re
import subprocess
import sys

LINK = re.compile(r"!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(text):
    """The lines outside fenced code blocks."""
    inside = False
    for line in text.splitlines():
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield line


def anchor(heading):
    """GitHub's anchor of a heading: lower case, markup and punctuation dropped, blanks as -."""
    text = re.sub(r"`([^`]*)`", r"\1", heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    found = set()
    with open(path, encoding="utf-8") as f:
        for line in prose_lines(f.read()):
            m = HEADING.match(line)
            if not m:
                continue
            base = anchor(m.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print("usage: doc_links.py SOURCE_DIR", file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "*.md"], capture_output=True,
                            check=True).stdout.decode().split("\0")
    pages = [p for p in listed if p and os.path.isfile(os.path.join(root, p))]
    tracked = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True,
                             check=True).stdout.decode().split("\0")
    # Every tracked file and every folder above one, relative to the root.
    known = set()
    for name in filter(None, tracked):
        known.add(name)
        folder = os.path.dirname(name)
        while folder:
            known.add(folder)
            folder = os.path.dirname(folder)
    broken = []
    for page in pages:
        path = os.path.join(root, page)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for line in prose_lines(text):
            for target in LINK.findall(line):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue  # a URL or mailto: not this check's business
                file_part, _, fragment = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
                    if file_part else path
                relative = os.path.relpath(linked, root)
                if not os.path.exists(linked):
                    broken.append(f"{page}: {target}: no such file")
                    continue
                if relative != "." and relative not in known:
                    broken.append(f"{page}: {target}: not tracked by git")
                    continue
                if fragment and linked.endswith(".md") and fragment not in anchors(linked):
                    broken.append(f"{page}: {target}: no such heading")
    if broken:
        print("doc links: these links lead nowhere:")
        for b in broken:
            print("  " + b)
        return 1
    print(f"doc links: every link of {len(pages)} Markdown files holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
