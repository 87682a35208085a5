#!/usr/bin/env python3
"""Fails on a raw pointer member from one model object to another that is not marked
as owned: a model object names another it does not own through ObjectRef<T>, which the
named object clears as it goes.

A model class is any class of the model folders that derives, directly or through
others, from Parameter (every parameter, list and model object). A pointer member to
one is allowed only when its line says why it cannot dangle:
    // owned   the holder creates and deletes it
    // owner   the object that owns the holder (it outlives what it owns)

Usage: check_references.py [top]        checks the tree at top (default: this repository)
       check_references.py --self-test  checks the checker on small trees of its own
"""
import os
import re
import sys
import tempfile

MODEL_DIRS = ('core/objects', 'core/system', 'control', 'signals', 'outputs', 'displays', 'platform/parameters')
CHECKED_DIRS = ('core/objects', 'control', 'signals', 'outputs', 'displays', 'monitors', 'editors', 'shell')
CLASS = re.compile(r'^\s*(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{]+)', re.M)
BASE = re.compile(r'(?:public|protected|private)?\s*(?:virtual\s+)?(\w+)')
MEMBER = re.compile(r'^\s+(?:const\s+)?(\w+)\s*\*\s*(\w+)\s*(?:=\s*nullptr\s*)?;(.*)$')
MARK = re.compile(r'//\s*(owned|owner)\b')


def headers(top, dirs):
    for d in dirs:
        for root, _, files in os.walk(os.path.join(top, d)):
            for name in sorted(files):
                if name.endswith('.h'):
                    yield os.path.join(root, name)


def model_classes(top):
    bases = {}
    for path in headers(top, MODEL_DIRS):
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for m in CLASS.finditer(text):
            bases.setdefault(m.group(1), set()).update(b for b in BASE.findall(m.group(2)) if b)
    model = {'Parameter'}
    grew = True
    while grew:
        grew = False
        for cls, parents in bases.items():
            if cls not in model and parents & model:
                model.add(cls)
                grew = True
    return model


def check(top):
    model = model_classes(top)
    faults = []
    for path in headers(top, CHECKED_DIRS):
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                m = MEMBER.match(line)
                if not m or m.group(1) not in model or 'ObjectRef' in line:
                    continue
                if MARK.search(m.group(3)):
                    continue
                rel = os.path.relpath(path, top)
                faults.append(f'{rel}:{number}: {m.group(1)}* {m.group(2)}: a model object named but not owned '
                              f'is held as ObjectRef<{m.group(1)}> (or mark the line "// owned" / "// owner")')
    return faults


def self_test():
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, 'platform/parameters'))
        os.makedirs(os.path.join(top, 'control'))
        with open(os.path.join(top, 'platform/parameters/Parameter.h'), 'w') as f:
            f.write('class Parameter\n{\n};\n')
        with open(os.path.join(top, 'control/Mode.h'), 'w') as f:
            f.write('class Mode : public Parameter\n{\n};\nclass Pidf : public Mode\n{\n};\n')
        with open(os.path.join(top, 'control/Chan.h'), 'w') as f:
            f.write('class Chan : public Parameter\n{\n'
                    '    Pidf* tuned = nullptr;\n'          # a fault
                    '    Mode* none = nullptr; // owned\n'
                    '    Chan* holder = nullptr; // owner\n'
                    '    ObjectRef<Mode> current;\n'
                    '    QWidget* view = nullptr;\n'
                    '};\n')
        faults = check(top)
        if len(faults) != 1 or 'Pidf* tuned' not in faults[0]:
            print('self-test failed:', faults)
            return 1
    print('self-test passed')
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == '--self-test':
        return self_test()
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    faults = check(top)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
