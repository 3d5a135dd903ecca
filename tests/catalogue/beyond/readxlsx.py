"""Reads the first sheet of an .xlsx file with nothing but the standard
library and prints what a spreadsheet program would see, as JSON: each cell
with its type, value, number format and boldness, the column widths and the
frozen pane."""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def main(path):
    z = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        root = ET.fromstring(z.read("xl/sharedStrings.xml"))
        for si in root.findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    styles = ET.fromstring(z.read("xl/styles.xml"))
    formats = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.findall("m:numFmts/m:numFmt", NS)}
    fonts = [f.find("m:b", NS) is not None for f in styles.findall("m:fonts/m:font", NS)]
    xfs = []
    for xf in styles.findall("m:cellXfs/m:xf", NS):
        num = int(xf.get("numFmtId", "0"))
        xfs.append({"format": formats.get(num, str(num)), "bold": fonts[int(xf.get("fontId", "0"))]})
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    cells = {}
    for c in sheet.iter("{%s}c" % NS["m"]):
        t = c.get("t", "n")
        style = xfs[int(c.get("s", "0"))]
        if t == "s":
            value = shared[int(c.find("m:v", NS).text)]
        elif t == "inlineStr":
            value = "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))
        elif t == "str":
            value = c.find("m:v", NS).text
        else:
            value = float(c.find("m:v", NS).text)
        cells[c.get("r")] = {"type": "s" if t in ("s", "inlineStr", "str") else t, "value": value,
                             "format": style["format"], "bold": style["bold"]}
    cols = [float(col.get("width")) for col in sheet.findall("m:cols/m:col", NS)]
    pane = sheet.find("m:sheetViews/m:sheetView/m:pane", NS)
    frozen = pane is not None and pane.get("state") == "frozen" and pane.get("ySplit") == "1"
    name = ET.fromstring(z.read("xl/workbook.xml")).find("m:sheets/m:sheet", NS).get("name")
    json.dump({"cells": cells, "cols": cols, "frozen": frozen, "sheet": name}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
