#!/usr/bin/env python3
"""Writes the EUR.1 print templates of the default database.

print_mask_eur1.xml is the movement certificate, statement_mask_eur1.xml the first page of
the exporter's application (the same boxes 1 to 10 under the application's title). Lengths
are millimetres from the sheet's top-left corner (the header's offsets are 0); the box
geometry is described in resources/data/README.md.

Usage: python3 tools/printing/make_templates.py resources/data
"""
import sys
from xml.sax.saxutils import escape

CAPTION_FONT = "Arial"        # Liberation Sans on Debian
DATA_FONT = "Times New Roman"  # Liberation Serif on Debian


def num(value):
    return ("%g" % value)


class Page:
    def __init__(self):
        self.items = []

    def add(self, kind, left, top, width, height, blank, children):
        attrs = 'type="%d" left="%s" top="%s" width="%s" height="%s" prn="1" blank="%d"' % (
            kind, num(left), num(top), num(width), num(height), 1 if blank else 0)
        body = "".join("<%s>%s</%s>" % (k, escape(str(v)), k) for k, v in children)
        self.items.append("    <e%d %s>%s</e%d>" % (len(self.items) + 1, attrs, body,
                                                    len(self.items) + 1))

    def frame(self, left, top, width, height, pen=1):
        self.add(5, left, top, width, height, True, [("penwidth", pen)])

    def hline(self, left, top, width, pen=1):
        self.add(4, left, top, width, 0, True, [("penwidth", pen)])

    def caption(self, text, left, top, width, height, size=7, style=0, align=1):
        self.add(3, left, top, width, height, True,
                 [("fname", CAPTION_FONT), ("fstyle", style), ("fsize", size),
                  ("alignment", align), ("caption", text)])

    def data(self, fields, left, top, width, height, size=10, style=0, refid=None,
             refkey=None, align=1):
        children = [("fname", DATA_FONT), ("fstyle", style), ("fsize", size),
                    ("alignment", align), ("dbfield", fields)]
        if refid:
            children += [("refid", refid), ("refkey", refkey)]
        self.add(1, left, top, width, height, False, children)

    def goods(self, top, height, columns):
        cols = "".join(
            '<col left="%s" width="%s"><fname>%s</fname><fsize>9</fsize><dbfield>%s</dbfield>'
            "</col>" % (num(l), num(w), DATA_FONT, escape(f)) for l, w, f in columns)
        self.items.append(
            '    <goods type="7" left="0" top="%s" width="0" height="%s" prn="1" blank="0">'
            "<refid>cert_goods</refid><tabindex>cor_id;cor_g_num</tabindex>%s</goods>"
            % (num(top), num(height), cols))


CLIENT = "cor_cli_name;[crlf];cor_cli_adr;[crlf];cor_cli_cnt_name"


def boxes_1_to_10(page, heading=None):
    # Top right: the form's title and number, under the application's heading if any.
    page.frame(105, 10, 95, 20)
    top = 11
    if heading:
        page.caption(heading, 107, 11, 91, 4, size=8, style=1)
        top = 16
    page.caption("EUR.1", 107, top, 30, 7, size=14, style=1)
    page.caption("No", 140, top + 1, 8, 5, size=9)
    page.data("cor_number", 149, top + 0.5, 49, 6, size=12, style=1)
    page.caption("See notes overleaf before completing this form.", 107, 24, 91, 4, size=6,
                 style=2)
    # Box 1.
    page.frame(10, 10, 95, 36)
    page.caption("1. Exporter (name, full address, country)", 11, 11, 93, 4)
    page.data(CLIENT, 12, 16, 91, 28, refid="cert_client", refkey="cor_cli1_id;cor_cli_id")
    # Box 2.
    page.frame(105, 30, 95, 32)
    page.caption("2. Certificate used in preferential trade between", 106, 31, 93, 4)
    page.data("cor_btw1_name", 107, 40, 91, 5, style=1, align=2)
    page.caption("and", 107, 46, 91, 4, align=2)
    page.data("cor_btw2_name", 107, 51, 91, 5, style=1, align=2)
    page.caption("(Insert appropriate countries, groups of countries or territories)", 106,
                 57, 93, 4, size=6, align=2)
    # Box 3.
    page.frame(10, 46, 95, 34)
    page.caption("3. Consignee (name, full address, country) (Optional)", 11, 47, 93, 4)
    page.data(CLIENT, 12, 52, 91, 26, refid="cert_client", refkey="cor_cli2_id;cor_cli_id")
    # Boxes 4 and 5.
    page.frame(105, 62, 47, 18)
    page.caption("4. Country, group of countries or territory in which the products are "
                 "considered as originating", 106, 63, 45, 10, size=6)
    page.data("cor_orig_name", 106, 74, 45, 5, style=1, align=2)
    page.frame(152, 62, 48, 18)
    page.caption("5. Country, group of countries or territory of destination", 153, 63, 46,
                 10, size=6)
    page.data("cor_dest_name", 153, 74, 46, 5, style=1, align=2)
    # Boxes 6 and 7.
    page.frame(10, 80, 95, 26)
    page.caption("6. Transport details (Optional)", 11, 81, 93, 4)
    page.data("cor_trn_detail", 12, 86, 91, 18)
    page.frame(105, 80, 95, 26)
    page.caption("7. Remarks", 106, 81, 93, 4)
    page.data("cor_remarks", 107, 86, 91, 18)
    # Boxes 8, 9 and 10 with the goods lines.
    page.frame(10, 106, 140, 80)
    page.caption("8. Item number; marks and numbers; number and kind of packages (1); "
                 "description of goods", 11, 107, 138, 8)
    page.frame(150, 106, 25, 80)
    page.caption("9. Gross mass (kg) or other measure (litres, m³, etc.)", 151, 107, 23, 14,
                 size=6)
    page.frame(175, 106, 25, 80)
    page.caption("10. Invoices (Optional)", 176, 107, 23, 10, size=6)
    page.goods(122, 62, [
        (12, 136, "cor_g_num;[sp];cor_g_name"),
        (151, 23, "cor_g_quant;[sp];cor_g_unit_name"),
        (176, 23, "cor_g_inv_num;[from];cor_g_inv_date"),
    ])


def boxes_11_and_12(page):
    page.frame(10, 186, 95, 86)
    page.caption("11. CUSTOMS OR COMPETENT GOVERNMENTAL AUTHORITY ENDORSEMENT", 11, 187, 93,
                 8, style=1)
    page.caption("Declaration certified", 12, 196, 60, 4)
    page.caption("Export document (2)", 12, 201, 60, 4)
    page.caption("Form", 12, 206, 10, 4)
    page.data("cor_md_type", 22, 205.5, 18, 5, size=9)
    page.caption("No", 40, 206, 6, 4)
    page.data("cor_md_num;[from];cor_md_date", 46, 205.5, 58, 5, size=9)
    page.caption("Customs office", 12, 213, 60, 4)
    page.data("cor_iss_cust_name", 12, 218, 62, 9, size=9)
    page.caption("Issuing country or territory", 12, 228, 60, 4)
    page.data("cor_iss_cnt_name", 12, 233, 62, 5, size=9)
    # The stamp's square stays clear of the export document's line above it.
    page.frame(76, 212, 27, 27)
    page.caption("Stamp", 76, 223.5, 27, 4, align=2)
    page.caption("Place and date", 12, 243, 60, 4)
    page.data("cor_iss_place", 12, 248, 62, 5, size=9)
    page.data("cor_iss_date", 76, 248, 27, 5, size=9)
    page.data("cor_iss_name", 12, 256, 91, 5, size=9)
    page.hline(12, 264, 60)
    page.caption("(Signature)", 12, 265, 60, 4, align=2)

    page.frame(105, 186, 95, 86)
    page.caption("12. DECLARATION BY THE EXPORTER", 106, 187, 93, 8, style=1)
    page.caption("I, the undersigned, declare that the goods described above meet the "
                 "conditions required for the issue of this certificate.", 107, 196, 91, 12,
                 size=8)
    page.caption("Place and date", 107, 243, 60, 4)
    page.data("cor_fill_place", 107, 248, 62, 5, size=9)
    page.data("cor_fill_date", 171, 248, 27, 5, size=9)
    page.data("cor_fill_name", 107, 256, 91, 5, size=9)
    page.hline(107, 264, 60)
    page.caption("(Signature)", 107, 265, 60, 4, align=2)
    page.caption("(1) If goods are not packed, indicate number of articles or state 'in bulk' "
                 "as appropriate. (2) Complete only where the regulations of the exporting "
                 "country or territory require.", 10, 274, 190, 8, size=6)


def declaration_box(page):
    page.frame(10, 186, 190, 40)
    page.caption("DECLARATION BY THE EXPORTER", 11, 187, 188, 5, style=1, align=2)
    page.caption("I, the undersigned, exporter of the goods described above, declare that the "
                 "goods meet the conditions required for the issue of the attached "
                 "certificate, and request the issue of the movement certificate EUR.1 "
                 "(the declaration continues overleaf).", 12, 194, 186, 12, size=8)
    page.caption("Place and date", 12, 210, 40, 4)
    page.data("order_place", 12, 215, 90, 5, size=9)
    page.data("order_date", 104, 215, 36, 5, size=9)
    page.data("order_issued", 12, 220, 120, 5, size=9)
    page.hline(140, 220, 55)
    page.caption("(Signature)", 140, 221, 55, 4, align=2)


def document(name, page):
    header = ("  <header><orient>0</orient><width>210</width><height>297</height>"
              "<loffset>0</loffset><toffset>0</toffset><pages>1</pages></header>")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<mask name="%s">\n%s\n  <page1>\n%s\n'
            "  </page1>\n</mask>\n" % (name, header, "\n".join(page.items)))


def main(folder):
    certificate = Page()
    boxes_1_to_10(certificate)
    boxes_11_and_12(certificate)
    with open(folder + "/print_mask_eur1.xml", "w", encoding="utf-8") as out:
        out.write(document("EUR.1", certificate))
    application = Page()
    boxes_1_to_10(application, "APPLICATION FOR A MOVEMENT CERTIFICATE")
    declaration_box(application)
    with open(folder + "/statement_mask_eur1.xml", "w", encoding="utf-8") as out:
        out.write(document("EUR.1 application", application))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/data")
