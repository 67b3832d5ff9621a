import datetime, sys
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Invoice"
ws["A1"] = "Invoice No"
ws["B1"] = "0042-UA"
ws["A2"] = "Date"
ws["B2"] = datetime.date(2025, 6, 2)
ws["B2"].number_format = "dd/mm/yyyy"
ws["A3"] = "Shipped"
ws["B3"] = "2 June 2025"
for col, title in zip("ABCDE", ("No", "Code", "Description", "Gross, kg", "Unit")):
    ws[col + "4"] = title
rows = [(1, 123, "Пшениця озима", 1234.5, "кг"), (2, "00456", "Barley", 800, "кг"), (3, 7, "Кукурудза", 42.25, "т")]
for i, (no, code, name, gross, unit) in enumerate(rows):
    r = 5 + i
    ws.cell(row=r, column=1, value=no)
    c = ws.cell(row=r, column=2, value=code)
    if isinstance(code, int):
        c.number_format = "00000"
    ws.cell(row=r, column=3, value=name)
    g = ws.cell(row=r, column=4, value=gross)
    g.number_format = "#,##0.00"
    ws.cell(row=r, column=5, value=unit)
ws2 = wb.create_sheet("Packing")
ws2["A1"] = "Packages"
ws2["B1"] = 20
wb.save(sys.argv[1])
