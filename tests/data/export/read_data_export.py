"""Reads a data export (.json, .jsonl, .csv or .xlsx) with Python's own
modules only and prints it as one JSON document on standard output:
{"sheets": [{"name": ..., "header": [...], "rows": [[cell, ...], ...],
"links": {"B2": "http://..."}, "frozen": true}]}. A cell is null, a number
or a text. The script fails (non-zero status) when the file does not hold
what its format promises."""

import csv
import io
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PKG_REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def strict_json(text):
    def no_constant(name):
        raise ValueError("not JSON: " + name)

    return json.loads(text, parse_constant=no_constant)


def read_json(data):
    assert not data.startswith(b"\xef\xbb\xbf"), "JSON starts with a byte-order mark"
    items = strict_json(data.decode("utf-8"))
    assert isinstance(items, list), "not an array"
    return objects_sheet(items)


def read_jsonl(data):
    text = data.decode("utf-8")
    assert text == "" or text.endswith("\r\n"), "the last line has no line end"
    return objects_sheet([strict_json(line) for line in text.split("\r\n")[:-1]])


def objects_sheet(items):
    header = list(items[0].keys()) if items else []
    rows = []
    for item in items:
        assert isinstance(item, dict) and list(item.keys()) == header, "objects differ in their keys"
        rows.append([item[k] for k in header])
    return {"name": "", "header": header, "rows": rows, "links": {}, "frozen": False}


def read_csv(data):
    csv.field_size_limit(1 << 30)
    assert data.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
    text = data[3:].decode("utf-8")
    assert text.endswith("\r\n"), "the last line has no CR LF"
    lines = list(csv.reader(io.StringIO(text, newline="")))
    header, rows = lines[0], []
    for line in lines[1:]:
        assert len(line) == len(header), "a line holds another number of cells"
        rows.append([csv_value(c) for c in line])
    return {"name": "", "header": header, "rows": rows, "links": {}, "frozen": False}


def csv_value(cell):
    if cell == "":
        return None
    if re.fullmatch(r"-?[0-9]+(\.[0-9]+)?(e[+-]?[0-9]+)?", cell):
        number = float(cell)
        return int(number) if number.is_integer() and abs(number) < 1e15 else number
    return cell


def unescaped(text):
    """A text of a sheet with the _xHHHH_ escapes of the format read back."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def column_number(reference):
    letters = re.match(r"[A-Z]+", reference).group(0)
    number = 0
    for ch in letters:
        number = number * 26 + ord(ch) - 64
    return number - 1, int(reference[len(letters):]) - 1


def read_xlsx(data):
    book = zipfile.ZipFile(io.BytesIO(data))
    assert book.testzip() is None, "a damaged member"
    for name in book.namelist():
        if name.endswith(".xml") or name.endswith(".rels"):
            ET.fromstring(book.read(name))  # every XML part parses
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).iter(MAIN + "si"):
            shared.append(unescaped("".join(t.text or "" for t in si.iter(MAIN + "t"))))
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    rels = ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels.iter(PKG_REL + "Relationship")}
    sheets = []
    for sheet in workbook.iter(MAIN + "sheet"):
        path = "xl/" + targets[sheet.get(REL + "id")]
        root = ET.fromstring(book.read(path))
        cells = {}
        for c in root.iter(MAIN + "c"):
            col, row = column_number(c.get("r"))
            kind = c.get("t")
            if kind == "inlineStr":
                value = unescaped("".join(t.text or "" for t in c.iter(MAIN + "t")))
            elif kind == "s":
                value = shared[int(c.find(MAIN + "v").text)]
            elif kind in (None, "n"):
                v = c.find(MAIN + "v")
                if v is None:
                    continue
                number = float(v.text)
                value = int(number) if number.is_integer() and abs(number) < 1e15 else number
            else:
                value = c.find(MAIN + "v").text
            cells[(row, col)] = value
        width = max([col for _, col in cells] + [-1]) + 1
        height = max([row for row, _ in cells] + [-1]) + 1
        grid = [[cells.get((r, c)) for c in range(width)] for r in range(height)]
        links = {}
        rel_path = path.replace("worksheets/", "worksheets/_rels/") + ".rels"
        if rel_path in book.namelist():
            sheet_rels = ET.fromstring(book.read(rel_path))
            link_targets = {r.get("Id"): r.get("Target") for r in sheet_rels.iter(PKG_REL + "Relationship")}
            for link in root.iter(MAIN + "hyperlink"):
                links[link.get("ref")] = link_targets[link.get(REL + "id")]
        pane = root.find(".//" + MAIN + "pane")
        frozen = pane is not None and pane.get("state") == "frozen" and pane.get("ySplit") == "1"
        sheets.append({"name": sheet.get("name"), "header": grid[0] if grid else [], "rows": grid[1:],
                       "links": links, "frozen": frozen})
    return sheets


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".xlsx"):
        sheets = read_xlsx(data)
    elif path.endswith(".jsonl"):
        sheets = [read_jsonl(data)]
    elif path.endswith(".json"):
        sheets = [read_json(data)]
    else:
        sheets = [read_csv(data)]
    sys.stdout.write(json.dumps({"sheets": sheets}, ensure_ascii=True))


main()
