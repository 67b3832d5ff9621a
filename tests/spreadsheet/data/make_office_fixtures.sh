#!/bin/sh
# Writes the office suites' invoice workbooks of this folder again: the source workbook by
# office_invoice_source.py (openpyxl), then saved by LibreOffice Calc (package
# libreoffice-calc-nogui) and by Gnumeric's ssconvert (package gnumeric) in their own
# .xlsx, .ods and .xls writers. The tests read the files committed here; these tools are
# needed only to make them again.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/office_invoice_source.py" "$work/source.xlsx"
for filter in "xlsx:Calc MS Excel 2007 XML" "ods:calc8" "xls:MS Excel 97"; do
    HOME="$work" soffice --headless --norestore \
        "-env:UserInstallation=file://$work/profile" \
        --convert-to "$filter" --outdir "$work/lo" "$work/source.xlsx"
    ext=${filter%%:*}
    cp "$work/lo/source.$ext" "$here/libreoffice_invoice.$ext"
done
ssconvert -T Gnumeric_Excel:xlsx2 "$work/source.xlsx" "$here/gnumeric_invoice.xlsx"
ssconvert -T Gnumeric_OpenCalc:openoffice "$work/source.xlsx" "$here/gnumeric_invoice.ods"
ssconvert -T Gnumeric_Excel:excel_biff8 "$work/source.xlsx" "$here/gnumeric_invoice.xls"
