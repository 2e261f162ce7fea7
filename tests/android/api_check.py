#!/usr/bin/env python3
"""The shell's dex against the platform's public API (api/current.txt of API 29).

  api_check.py CURRENT_TXT DEX_LISTING_DIR STUBS_JAVAP

DEX_LISTING_DIR holds baksmali's listings of classes.dex (methods.txt, fields.txt, types.txt)
and its disassembly (smali/); STUBS_JAVAP is `javap -public -constants` over the framework
stubs the Java reading is compiled against. Checked:
  - every framework class, method and field the dex names is public API, found on the class
    or the classes and interfaces above it;
  - every method of ours that a framework class also declares (by name), and every on*/should*
    method of a class under a framework class, is a real override: same parameters, same
    return, not final or static there, no narrower access;
  - the stubs declare nothing the API lacks (test-only members are named fake*), and each of
    their constants has the API's value.
Prints one line per fault and a closing count; exits 1 on any fault.
"""
import os
import re
import sys

OURS = "org.match3.game."
PRIMITIVES = {"Z": "boolean", "B": "byte", "C": "char", "S": "short", "I": "int", "J": "long",
              "F": "float", "D": "double", "V": "void"}


def strip_balanced(text, opener, closer, start_pattern):
    """Removes every start_pattern match together with a balanced (...) or <...> after it."""
    out, i = [], 0
    pattern = re.compile(start_pattern)
    while i < len(text):
        m = pattern.match(text, i)
        if not m:
            out.append(text[i])
            i += 1
            continue
        i = m.end()
        if i < len(text) and text[i] == opener:
            depth = 0
            while i < len(text):
                if text[i] == opener:
                    depth += 1
                elif text[i] == closer:
                    depth -= 1
                    if depth == 0:
                        i += 1
                        break
                i += 1
    return "".join(out)


def clean(text):
    """A line of current.txt without annotations, generics or a trailing comment."""
    text = re.sub(r";\s*//.*$", ";", text)
    text = strip_balanced(text, "(", ")", r"@[\w.]+")
    text = strip_balanced(text, "<", ">", r"(?=<)")
    return re.sub(r"\s+", " ", text).strip()


def java_type(name):
    name = name.strip().replace("...", "[]")
    if name.startswith("java.lang.") and name.count(".") == 2:
        name = name[len("java.lang."):]
    return name


def dex_type(descriptor):
    dims = 0
    while descriptor.startswith("["):
        dims += 1
        descriptor = descriptor[1:]
    if descriptor in PRIMITIVES:
        base = PRIMITIVES[descriptor]
    else:
        base = java_type(descriptor[1:-1].replace("/", ".").replace("$", "."))
    return base + "[]" * dims


def dex_params(text):
    params, i = [], 0
    while i < len(text):
        j = i
        while text[j] == "[":
            j += 1
        j = text.index(";", j) + 1 if text[j] == "L" else j + 1
        params.append(dex_type(text[i:j]))
        i = j
    return tuple(params)


class Api:
    """Classes of current.txt by full name (nested classes joined with dots)."""

    def __init__(self, path):
        self.classes = {}
        package, current = None, None
        for raw in open(path, encoding="utf-8"):
            line = clean(raw)
            if line.startswith("package ") and line.endswith("{"):
                package = line.split()[1]
                continue
            m = re.match(r"(?:[\w ]*?\s)?(class|interface|enum|@interface) (\S+)(?: extends (.+?))?(?: implements (.+?))? \{$", line)
            if m and package:
                name = package + "." + m.group(2)
                supers = [java_type(s) for s in (m.group(3) or "").replace(",", " ").split()]
                interfaces = [java_type(s) for s in (m.group(4) or "").replace(",", " ").split()]
                kind = m.group(1)
                if kind == "class" and not supers and name != "java.lang.Object":
                    supers = ["Object"]
                if kind == "interface":
                    interfaces, supers = supers + interfaces, ["Object"]
                current = {"kind": kind, "supers": supers, "interfaces": interfaces,
                           "methods": {}, "fields": {}, "line": line}
                self.classes[java_type(name)] = current
                continue
            if current is None:
                continue
            m = re.match(r"(ctor|method) (.*?)\s*([\w$]+)\((.*?)\)(?: throws .*)?;$", line)
            if m:
                words = m.group(2).split()
                modifiers = set(words[:-1] if m.group(1) == "method" else words)
                returns = java_type(words[-1]) if m.group(1) == "method" else "void"
                name = "<init>" if m.group(1) == "ctor" else m.group(3)
                params = tuple(java_type(p.split()[0]) for p in m.group(4).split(",") if p.strip())
                current["methods"][(name, params)] = {"returns": returns, "modifiers": modifiers}
                continue
            m = re.match(r"field (.*?) (\S+) (\w+)(?: = (.*?))?;", line)
            if m:
                current["fields"][m.group(3)] = {"type": java_type(m.group(2)), "modifiers": set(m.group(1).split()),
                                                 "value": m.group(4)}

    def lineage(self, name):
        """The class, then every class and interface above it, nearest first."""
        seen, order, queue = set(), [], [name]
        while queue:
            cls = queue.pop(0)
            if cls in seen or cls not in self.classes:
                continue
            seen.add(cls)
            order.append(cls)
            queue += self.classes[cls]["supers"] + self.classes[cls]["interfaces"]
        return order

    def method(self, owner, name, params):
        for cls in self.lineage(owner) if name != "<init>" else [owner]:
            found = self.classes[cls]["methods"].get((name, params))
            if found:
                return cls, found
        return None, None

    def field(self, owner, name):
        for cls in self.lineage(owner):
            found = self.classes[cls]["fields"].get(name)
            if found:
                return cls, found
        return None, None


def ours_from_disassembly(folder):
    """Our classes: their super, and their methods with access, parameters and return."""
    classes = {}
    for root, _, files in os.walk(folder):
        for file in files:
            if not file.endswith(".smali"):
                continue
            cls = None
            for line in open(os.path.join(root, file), encoding="utf-8"):
                line = line.strip()
                if line.startswith(".class "):
                    cls = {"name": dex_type(line.split()[-1]), "super": None, "methods": []}
                    classes[cls["name"]] = cls
                elif line.startswith(".super "):
                    cls["super"] = dex_type(line.split()[-1])
                elif line.startswith(".method "):
                    words = line.split()
                    m = re.match(r"([\w<>$]+)\((.*?)\)(.+)", words[-1])
                    cls["methods"].append({"name": m.group(1), "params": dex_params(m.group(2)),
                                           "returns": dex_type(m.group(3)), "modifiers": set(words[1:-1])})
    return classes


ACCESS = {"private": 0, "": 1, "protected": 2, "public": 3}


def access(modifiers):
    for word in ("public", "protected", "private"):
        if word in modifiers:
            return ACCESS[word]
    return ACCESS[""]


def main(current_txt, listing, stubs_javap):
    api = Api(current_txt)
    ours = ours_from_disassembly(os.path.join(listing, "smali"))
    faults, checked = [], 0

    def framework_of(name):
        """The first framework class above one of ours (or the class itself)."""
        while name in ours:
            name = ours[name]["super"]
        return name

    for line in open(os.path.join(listing, "types.txt")):
        name = dex_type(line.strip())
        base = name.replace("[]", "")
        if base in PRIMITIVES.values() or base.startswith(OURS):
            continue
        checked += 1
        if base not in api.classes:
            faults.append("class %s is not in the public API" % base)

    for line in open(os.path.join(listing, "methods.txt")):
        m = re.match(r"(L[^;]+;)->([\w<>$]+)\((.*?)\)(.+)", line.strip())
        owner, name, params, returns = dex_type(m.group(1)), m.group(2), dex_params(m.group(3)), dex_type(m.group(4))
        if owner in ours and any(x["name"] == name and x["params"] == params for x in ours[owner]["methods"]):
            continue
        checked += 1
        where, found = api.method(framework_of(owner), name, params)
        if not found:
            faults.append("method %s.%s(%s) is not in the public API" % (owner, name, ", ".join(params)))
        elif found["returns"] != returns:
            faults.append("method %s.%s(%s) returns %s in the API, not %s" % (where, name, ", ".join(params), found["returns"], returns))

    for line in open(os.path.join(listing, "fields.txt")):
        m = re.match(r"(L[^;]+;)->(\w+):(.+)", line.strip())
        owner, name, ftype = dex_type(m.group(1)), m.group(2), dex_type(m.group(3))
        if owner.startswith(OURS):
            continue
        checked += 1
        where, found = api.field(owner, name)
        if not found:
            faults.append("field %s.%s is not in the public API" % (owner, name))
        elif found["type"] != ftype:
            faults.append("field %s.%s is %s in the API, not %s" % (where, name, found["type"], ftype))

    for cls in ours.values():
        framework = framework_of(cls["name"])
        if framework in ("Object",):
            continue
        for method in cls["methods"]:
            name = method["name"]
            if name.startswith("<") or "static" in method["modifiers"] or "private" in method["modifiers"]:
                continue
            declared = [key for c in api.lineage(framework) for key in api.classes[c]["methods"] if key[0] == name]
            looks_like_callback = re.match(r"(on|should)[A-Z]", name) is not None
            if not declared and not looks_like_callback:
                continue
            checked += 1
            where, found = api.method(framework, name, method["params"])
            if not found:
                faults.append("%s.%s(%s) overrides nothing in %s" % (cls["name"], name, ", ".join(method["params"]), framework))
                continue
            if found["returns"] != method["returns"]:
                faults.append("%s.%s returns %s, the API's %s" % (cls["name"], name, method["returns"], found["returns"]))
            if {"final", "static"} & found["modifiers"]:
                faults.append("%s.%s cannot override %s's final or static method" % (cls["name"], name, where))
            if access(method["modifiers"]) < access(found["modifiers"]):
                faults.append("%s.%s narrows %s's access" % (cls["name"], name, where))

    owner = None
    for raw in open(stubs_javap, encoding="utf-8"):
        line = clean(raw)
        m = re.match(r"(public )?(?:abstract |static |final )*(?:class|interface) (\S+)", line)
        if m:
            owner = java_type(m.group(2).replace("$", "."))
            if not m.group(1) or owner.startswith("android.Fake"):
                owner = None
            elif owner not in api.classes:
                faults.append("stub class %s is not in the public API" % owner)
            continue
        if owner is None or not line.endswith(";") or re.search(r"\bfake\w*\(|\bfake\w* =|\bfake\w*;", line):
            continue
        checked += 1
        m = re.match(r"(.*?)(\S+) (\w+)(?: = (.*))?;$", line)
        if "(" not in line and m:
            where, found = api.field(owner, m.group(3))
            if not found:
                faults.append("stub field %s.%s is not in the public API" % (owner, m.group(3)))
            elif m.group(4) is not None and found["value"] != m.group(4):
                faults.append("stub constant %s.%s is %s, the API's %s" % (owner, m.group(3), m.group(4), found["value"]))
            continue
        m = re.match(r"(.*?)([\w.$]+)\((.*?)\)(?: throws .*)?;$", line)
        name = "<init>" if java_type(m.group(2).replace("$", ".")) == owner else m.group(2)
        params = tuple(java_type(p.replace("$", ".")) for p in m.group(3).split(",") if p.strip())
        where, found = api.method(owner, name, params)
        if not found:
            faults.append("stub %s.%s(%s) is not in the public API" % (owner, name, ", ".join(params)))

    for fault in faults:
        print("api: " + fault)
    print("api: %d passed, %d failed" % (checked - len(faults), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
