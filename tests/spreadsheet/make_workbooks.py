#!/usr/bin/env python3
"""Writes the workbooks the spreadsheet tests read into the folder given as argument.

openpyxl and xlwt write real files as other programs do; the few shapes they cannot write
(cached formula results, a sheet of a million rows, archives that lie) are written as raw
archive entries.
"""
import datetime
import os
import struct
import sys
import zipfile

import openpyxl
import xlwt
from openpyxl.utils.datetime import CALENDAR_MAC_1904

out = sys.argv[1]


def path(name):
    return os.path.join(out, name)


def invoice_sheet(ws, number, first_goods=0):
    """An invoice: number in B2, date in B3, goods on rows 6-8 (description C, weight F)."""
    ws["A2"] = "Invoice No"
    ws["B2"] = number
    ws["B3"] = datetime.date(2024, 3, 15)
    ws["B3"].number_format = "dd.mm.yyyy"
    goods = [("Пшениця озима", 1200.5, "кг"), ("Barley", 800, "кг"), ("Кукурудза", 42.25, "т")]
    for i, (name, weight, unit) in enumerate(goods[first_goods:]):
        ws.cell(row=6 + i, column=3, value=name)
        ws.cell(row=6 + i, column=6, value=weight)
        ws.cell(row=6 + i, column=7, value=unit)


def xlsx_dates(name, epoch):
    wb = openpyxl.Workbook()
    if epoch is not None:
        wb.epoch = epoch
    ws = wb.active
    ws.title = "Invoice"
    invoice_sheet(ws, "INV-7")
    ws["D1"] = datetime.datetime(2024, 3, 15, 12, 30)
    ws["D1"].number_format = "dd.mm.yyyy hh:mm"
    ws["D2"] = datetime.date(2000, 12, 31)
    ws["D2"].number_format = "yyyy-mm-dd"
    ws["D3"] = "not a date"
    ws["D4"] = "05.04.2024"
    ws.merge_cells("H6:J7")
    ws["H6"] = "merged"
    ws2 = wb.create_sheet("Накладна")
    ws2["A1"] = "Опис товару"
    wb.create_sheet("Empty")
    wb.save(path(name))


def xls_dates(name, dates_1904):
    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = dates_1904
    ws = wb.add_sheet("Invoice")
    day = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    stamp = xlwt.easyxf(num_format_str="DD.MM.YYYY HH:MM")
    ws.write(1, 0, "Invoice No")
    ws.write(1, 1, "INV-7")
    ws.write(2, 1, datetime.date(2024, 3, 15), day)
    ws.write(0, 3, datetime.datetime(2024, 3, 15, 12, 30), stamp)
    ws.write(1, 3, datetime.date(2000, 12, 31), day)
    ws.write(2, 3, "not a date")
    ws.write(3, 3, "05.04.2024")
    goods = [("Пшениця озима", 1200.5, "кг"), ("Barley", 800, "кг"), ("Кукурудза", 42.25, "т")]
    for i, (goods_name, weight, unit) in enumerate(goods):
        ws.write(5 + i, 2, goods_name)
        ws.write(5 + i, 5, weight)
        ws.write(5 + i, 6, unit)
    ws.write_merge(5, 6, 7, 9, "merged")
    wb.add_sheet("Накладна").write(0, 0, "Опис товару")
    wb.add_sheet("Empty")
    wb.save(path(name))


CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    "</Types>"
)
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
    "</Relationships>"
)
WORKBOOK = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>'
)
WORKBOOK_RELS = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
    "</Relationships>"
)
SHEET_HEAD = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
)
SHEET_TAIL = "</sheetData></worksheet>"


def raw_xlsx(name, write_rows):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=False) as sheet:
            sheet.write(SHEET_HEAD.encode())
            write_rows(sheet)
            sheet.write(SHEET_TAIL.encode())


def formulas(sheet):
    sheet.write(
        b'<row r="1"><c r="A1"><v>2</v></c><c r="B1"><f>A1*21</f><v>42</v></c>'
        b'<c r="C1" t="str"><f>"in"&amp;"voice"</f><v>invoice</v></c>'
        b'<c r="D1" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>'
    )


def million_rows(sheet):
    chunk = []
    for row in range(1, 1_000_001):
        chunk.append(b'<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (row, row, row))
        if len(chunk) == 10000:
            sheet.write(b"".join(chunk))
            chunk = []
    sheet.write(b"".join(chunk))


def bomb(sheet):
    # Whitespace between elements: an honest archive that unpacks to 600 MB.
    block = b" " * (1 << 20)
    for _ in range(600):
        sheet.write(block)


def lying_sizes(name, source):
    """The same archive whose directory claims every entry unpacks to 100 bytes."""
    data = bytearray(open(path(source), "rb").read())
    at = 0
    while True:
        at = data.find(b"PK\x01\x02", at)
        if at < 0:
            break
        struct.pack_into("<I", data, at + 24, 100)
        at += 4
    at = 0
    while True:
        at = data.find(b"PK\x03\x04", at)
        if at < 0:
            break
        struct.pack_into("<I", data, at + 22, 100)
        at += 4
    open(path(name), "wb").write(bytes(data))


xlsx_dates("dates1900.xlsx", None)
xlsx_dates("dates1904.xlsx", CALENDAR_MAC_1904)
xls_dates("dates1900.xls", False)
xls_dates("dates1904.xls", True)
raw_xlsx("formulas.xlsx", formulas)
raw_xlsx("million.xlsx", million_rows)
raw_xlsx("bomb.xlsx", bomb)
lying_sizes("lying.xlsx", "formulas.xlsx")
with open(path("corrupt.xls"), "wb") as f:
    f.write(bytes.fromhex("D0CF11E0A1B11AE1") + os.urandom(3000))
with open(path("truncated.xls"), "wb") as f:
    f.write(open(path("dates1900.xls"), "rb").read()[:1500])
with open(path("corrupt.xlsx"), "wb") as f:
    f.write(b"PK\x03\x04" + b"\x00" * 200)
with open(path("notes.txt"), "wb") as f:
    f.write("просто текст".encode())

# Two invoices of one shape for the scheme tests.
for name, number, first in (("invoice_a.xlsx", "A-100", 0), ("invoice_b.xlsx", "B-200", 1)):
    wb = openpyxl.Workbook()
    invoice_sheet(wb.active, number, first)
    wb.save(path(name))

# A longer invoice on two sheets: goods on rows 5-24, a second sheet of another width.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Invoice"
ws["A1"] = "Invoice No"
ws["B1"] = "L-300"
ws["A2"] = "Date"
ws["B2"] = datetime.date(2025, 6, 2)
ws["B2"].number_format = "dd.mm.yyyy"
ws["A4"], ws["B4"], ws["C4"], ws["D4"] = "No", "Description", "Gross, kg", "Unit"
for i in range(20):
    ws.cell(row=5 + i, column=1, value=i + 1)
    ws.cell(row=5 + i, column=2, value="Steel pipes, lot %d" % (i + 1))
    ws.cell(row=5 + i, column=3, value=100 + 12.5 * i)
    ws.cell(row=5 + i, column=4, value="кг")
wb.create_sheet("Packing list")["A1"] = "Packages: 20"
wb.save(path("long_invoice.xlsx"))


def declared_giant(name, sheets):
    """Small .xls whose sheets each declare 65 536 rows by 256 columns."""
    wb = xlwt.Workbook(encoding="utf-8")
    for i in range(sheets):
        wb.add_sheet("S%d" % (i + 1)).write(0, 0, i)
    wb.save(path(name))
    data = bytearray(open(path(name), "rb").read())
    at = 0
    while True:
        # DIMENSIONS: first row, last row + 1 (32 bits), first column, last column + 1.
        at = data.find(b"\x00\x02\x0e\x00", at)
        if at < 0:
            break
        struct.pack_into("<IIHH", data, at + 4, 0, 65536, 0, 256)
        at += 4
    open(path(name), "wb").write(bytes(data))


declared_giant("declared_giant.xls", 20)

wb = xlwt.Workbook(encoding="utf-8")
for i in range(300):
    wb.add_sheet("S%d" % (i + 1))
wb.save(path("many_sheets.xls"))


def many_sheets_xlsx(name, count):
    """A small .xlsx whose workbook declares `count` empty sheets."""
    z = zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED)
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
               'content-types"><Default Extension="xml" ContentType="application/xml"/>'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
               'relationships+xml"/><Override PartName="/xl/workbook.xml" ContentType="application/'
               'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>')
    z.writestr("_rels/.rels",
               '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
               '2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/'
               'officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
               '</Relationships>')
    sheets = "".join('<sheet name="S%d" sheetId="%d" r:id="r%d"/>' % (i, i, i)
                     for i in range(1, count + 1))
    z.writestr("xl/workbook.xml",
               '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/'
               'spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/'
               'officeDocument/2006/relationships"><sheets>' + sheets + '</sheets></workbook>')
    rels = "".join('<Relationship Id="r%d" Type="http://schemas.openxmlformats.org/officeDocument/'
                   '2006/relationships/worksheet" Target="worksheets/s.xml"/>' % i
                   for i in range(1, count + 1))
    z.writestr("xl/_rels/workbook.xml.rels",
               '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
               'package/2006/relationships">' + rels + '</Relationships>')
    z.writestr("xl/worksheets/s.xml",
               '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/'
               'spreadsheetml/2006/main"><sheetData/></worksheet>')
    z.close()


def many_tables_ods(name, count):
    """A small .ods whose content holds `count` empty tables."""
    z = zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
    tables = "".join('<table:table table:name="T%d"><table:table-row><table:table-cell/>'
                     '</table:table-row></table:table>' % i for i in range(1, count + 1))
    z.writestr("content.xml",
               '<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:'
               'opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:'
               'table:1.0" office:version="1.2"><office:body><office:spreadsheet>' + tables +
               '</office:spreadsheet></office:body></office:document-content>')
    z.writestr("META-INF/manifest.xml",
               '<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
               'opendocument:xmlns:manifest:1.0"><manifest:file-entry manifest:full-path="/" '
               'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
               '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type='
               '"text/xml"/></manifest:manifest>')
    z.close()


many_sheets_xlsx("many_sheets.xlsx", 2000)
many_tables_ods("many_tables.ods", 2000)
many_sheets_xlsx("sheets255.xlsx", 255)

# A note far to the right of an invoice, past the two-letter columns.
wb = openpyxl.Workbook()
wb.active["A1"] = "left"
wb.active.cell(row=1, column=800, value="far")
wb.active["B2"] = "kept"
wb.save(path("wide.xlsx"))
