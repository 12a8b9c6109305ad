#!/usr/bin/env python3
"""Runs the blocks of a query table through isql-fb and reports the ones that fail.

    check-queries.py FILE [FILE...] --db DATABASE [--only NAME-SUBSTRING]

Each block ("-- @query", "-- @param", "-- @columns", "-- @minrows", "-- @fault", SQL,
"-- @end") runs in its own transaction, rolled back afterwards. Parameters are replaced by
their literals; the result's column aliases are compared with @columns; @minrows is checked
for selects. Blocks marked @fault are reported apart. Exit status 1 when a block failed.
Credentials: ISC_USER / ISC_PASSWORD, else /etc/firebird/3.0/SYSDBA.password.
"""
import argparse
import os
import re
import subprocess
import sys


def parse(path):
    blocks, cur = [], None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            s = line.rstrip("\n")
            m = re.match(r"\s*--\s*@(\w+)\s*(.*)$", s)
            if m:
                key, val = m.group(1), m.group(2).strip()
                if key == "query":
                    cur = {"name": val, "params": {}, "columns": None, "minrows": None,
                           "fault": None, "sql": [], "file": path, "line": n}
                elif cur is None:
                    raise SystemExit(f"{path}:{n}: @{key} outside a block")
                elif key == "param":
                    pm = re.match(r"([\w$]+)\s*=\s*(.*)$", val)
                    if not pm:
                        raise SystemExit(f"{path}:{n}: bad @param")
                    cur["params"][pm.group(1).upper()] = pm.group(2)
                elif key == "columns":
                    cur["columns"] = [c.strip().upper() for c in val.split(",") if c.strip()]
                elif key == "minrows":
                    cur["minrows"] = int(val)
                elif key == "fault":
                    cur["fault"] = val
                elif key == "end":
                    blocks.append(cur)
                    cur = None
                continue
            if cur is not None:
                cur["sql"].append(s)
    return blocks


def substitute(sql, params):
    out, i, n = [], 0, len(sql)
    used = set()
    while i < n:
        c = sql[i]
        if c == "'":
            j = sql.index("'", i + 1) if "'" in sql[i + 1:] else n - 1
            while j + 1 < n and sql[j + 1] == "'":
                j = sql.index("'", j + 2)
            out.append(sql[i:j + 1]); i = j + 1; continue
        if c == '"':
            j = sql.find('"', i + 1)
            j = n - 1 if j < 0 else j
            out.append(sql[i:j + 1]); i = j + 1; continue
        if sql.startswith("--", i):
            j = sql.find("\n", i)
            j = n if j < 0 else j
            out.append(sql[i:j]); i = j; continue
        if sql.startswith("/*", i):
            j = sql.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(sql[i:j]); i = j; continue
        if c == ":" and i + 1 < n and (sql[i + 1].isalpha() or sql[i + 1] in "_$"):
            m = re.match(r"[A-Za-z_$][A-Za-z0-9_$]*", sql[i + 1:])
            name = m.group(0).upper()
            if name not in params:
                raise KeyError(name)
            used.add(name)
            out.append(params[name]); i += 1 + len(m.group(0)); continue
        out.append(c); i += 1
    return "".join(out), used


def credentials():
    user, pw = os.environ.get("ISC_USER"), os.environ.get("ISC_PASSWORD")
    if pw:
        return user or "SYSDBA", pw
    user = "SYSDBA"
    try:
        with open("/etc/firebird/3.0/SYSDBA.password") as f:
            for line in f:
                m = re.match(r'(ISC_USER|ISC_PASSWORD)="?([^"\n]*)"?', line.strip())
                if m and m.group(1) == "ISC_USER":
                    user = m.group(2)
                elif m:
                    pw = m.group(2)
    except OSError:
        pass
    return user, pw or ""


def run(block, db, env):
    sql = "\n".join(block["sql"]).strip().rstrip(";").rstrip("^")
    try:
        sql, _ = substitute(sql, block["params"])
    except KeyError as e:
        return f"parameter :{e.args[0]} has no @param"
    script = ("set sqlda_display on;\nset list on;\nset count on;\nset term ^ ;\n"
              f"{sql}^\nrollback^\n")
    p = subprocess.run(["isql-fb", "-q", "-m", "-ch", "UTF8", db], input=script.encode(),
                       capture_output=True, env=env, timeout=120)
    out = p.stdout.decode("utf-8", "replace")
    if "Statement failed" in out or "SQLSTATE" in out:
        return out[out.find("Statement failed"):].strip()[:600] if "Statement failed" in out else out[:600]
    # the output message of the statement itself
    outmsg = out.split("OUTPUT message field count:", 1)
    aliases = []
    if len(outmsg) > 1:
        aliases = re.findall(r"alias:\s*(\S+)", outmsg[1].split("Records affected", 1)[0])
    problems = []
    if block["columns"] is not None:
        missing = [c for c in block["columns"] if c not in aliases]
        if missing:
            problems.append(f"columns missing: {', '.join(missing)} (got {', '.join(aliases)})")
    if block["minrows"] is not None:
        m = re.findall(r"Records affected:\s*(\d+)", out)
        rows = int(m[-1]) if m else 0
        if rows < block["minrows"]:
            problems.append(f"{rows} rows, expected at least {block['minrows']}")
    return "; ".join(problems) or None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("files", nargs="+")
    ap.add_argument("--db", required=True)
    ap.add_argument("--only")
    a = ap.parse_args()
    user, pw = credentials()
    env = dict(os.environ, ISC_USER=user, ISC_PASSWORD=pw)
    failed = faults = total = 0
    for path in a.files:
        for b in parse(path):
            if a.only and a.only not in b["name"]:
                continue
            total += 1
            err = run(b, a.db, env)
            where = f"{os.path.basename(b['file'])}:{b['line']} {b['name']}"
            if b["fault"]:
                faults += 1
                print(f"FAULT {where}: {b['fault']}" + (f" -> {err}" if err else " (runs as written)"))
            elif err:
                failed += 1
                print(f"FAIL  {where}: {err}")
    print(f"{total} blocks, {failed} failed, {faults} marked as faults")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
