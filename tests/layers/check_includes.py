#!/usr/bin/env python3
"""Fails on any #include of the program's own headers that goes against the layer
order of cmake/layers.txt, naming the file and line.

Usage: check_includes.py [top]            checks the tree at top (default: this repository)
       check_includes.py --self-test      checks the checker on small trees of its own
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = ('.cpp', '.h', '.inc')
SKIPPED_DIRS = {'.git'}


def read_layers(path):
    """folder -> list of folders it names, in file order."""
    layers = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if len(words) < 2:
                raise SystemExit(f'{path}:{number}: a folder needs its library (or "-")')
            layers[words[0]] = words[2:]
    return layers


def owner(layers, relpath):
    """The folder whose rule a file follows: the longest listed folder holding it, or
    for tests/<folder>/..., that folder's mirror. None: no rule."""
    best = None
    for folder in layers:
        if relpath.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    if best is not None:
        return best
    parts = relpath.split('/')
    if parts[0] == 'tests' and len(parts) > 2:
        mirrored = owner(layers, '/'.join(parts[1:]))
        if mirrored is not None:
            return 'tests/' + mirrored
    return None


def direct(layers, folder):
    if folder in layers:
        return layers[folder]
    if folder.startswith('tests/') and folder[len('tests/'):] in layers:
        # A test folder: its subject, the subject's own folders and the shared support.
        return [folder[len('tests/'):], 'tests/support']
    return []


def allowed(layers, folder):
    """Every folder `folder` may include: itself and the closure of what it names."""
    seen = {folder}
    pending = list(direct(layers, folder))
    while pending:
        f = pending.pop()
        if f not in seen:
            seen.add(f)
            pending.extend(direct(layers, f))
    return seen


def target_path(top, source_rel, included):
    here = os.path.dirname(source_rel)
    for candidate in (included, os.path.normpath(os.path.join(here, included))):
        if os.path.isfile(os.path.join(top, candidate)):
            return candidate.replace(os.sep, '/')
    return included  # not found: judged by the path it names


def sources(top):
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED_DIRS and not (rel_root == '.' and d.startswith('build')))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.relpath(os.path.join(root, name), top).replace(os.sep, '/')


def check(top, layers_file=None):
    layers = read_layers(layers_file or os.path.join(top, 'cmake', 'layers.txt'))
    problems = []
    cache = {}
    for rel in sources(top):
        mine = owner(layers, rel)
        with open(os.path.join(top, rel), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = target_path(top, rel, m.group(1))
                theirs = owner(layers, target)
                if theirs is None:
                    if '/' in target:
                        problems.append(f'{rel}:{number}: includes "{m.group(1)}", which lies in no layer of cmake/layers.txt')
                    continue
                if mine is None:
                    problems.append(f'{rel}:{number}: {rel} lies in no layer of cmake/layers.txt')
                    continue
                if mine not in cache:
                    cache[mine] = allowed(layers, mine)
                if theirs not in cache[mine]:
                    problems.append(f'{rel}:{number}: includes "{m.group(1)}" ({theirs}/), '
                                    f'which {mine}/ may not include')
    return problems


def self_test():
    layers = ('low   lib_low\n'
              'mid   lib_mid   low\n'
              'side  lib_side  low\n'
              'high  lib_high  mid side\n'
              'tests/support  -  low\n')
    ok = 'int x;\n'
    # (name, files, expected problems as (file, line) pairs)
    cases = [
        ('downward and transitive includes pass',
         {'low/A.h': ok, 'mid/B.h': '#include "low/A.h"\n',
          'high/C.cpp': '#include "high/C.h"\n#include "mid/B.h"\n#include "low/A.h"\n', 'high/C.h': ok,
          'tests/mid/B_test.cpp': '#include "mid/B.h"\n#include "tests/support/S.h"\n#include <vector>\n',
          'tests/support/S.h': ok}, []),
        ('an upward include is named with file and line',
         {'low/A.h': ok, 'mid/B.h': ok, 'low/A.cpp': '#include "low/A.h"\n\n#include "mid/B.h"\n'},
         [('low/A.cpp', 3)]),
        ('a sideways include between siblings fails',
         {'mid/B.cpp': '#include "side/D.h"\n', 'side/D.h': ok}, [('mid/B.cpp', 1)]),
        ('a relative include is judged by where it lands',
         {'mid/B.cpp': '#include "../high/C.h"\n', 'high/C.h': ok}, [('mid/B.cpp', 1)]),
        ('a test follows its subject: no upward reach',
         {'tests/mid/B_test.cpp': '#include "high/C.h"\n', 'high/C.h': ok}, [('tests/mid/B_test.cpp', 1)]),
        ('a missing header of a higher layer still fails',
         {'low/A.cpp': '#   include "high/Gone.h"\n'}, [('low/A.cpp', 1)]),
        ('a folder outside every layer fails',
         {'stray/E.cpp': '#include "low/A.h"\n', 'low/A.h': ok}, [('stray/E.cpp', 1)]),
        ('a commented-out include is no include',
         {'low/A.cpp': '// #include "high/C.h"\n', 'high/C.h': ok}, []),
    ]
    failed = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as top:
            os.makedirs(os.path.join(top, 'cmake'))
            with open(os.path.join(top, 'cmake', 'layers.txt'), 'w') as f:
                f.write(layers)
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(top, rel)), exist_ok=True)
                with open(os.path.join(top, rel), 'w') as f:
                    f.write(text)
            got = sorted(tuple(p.split(':')[:2]) for p in check(top))
            want = sorted((f, str(n)) for f, n in expected)
            if got != want:
                failed += 1
                print(f'FAILED: {name}: expected {want}, found {got}')
    print(f'{len(cases) - failed} of {len(cases)} checker cases pass')
    return 1 if failed else 0


def main(argv):
    if len(argv) > 1 and argv[1] == '--self-test':
        return self_test()
    top = argv[1] if len(argv) > 1 else os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
    problems = check(top)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) against the layer order of cmake/layers.txt')
        return 1
    print('every include follows the layer order of cmake/layers.txt')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
