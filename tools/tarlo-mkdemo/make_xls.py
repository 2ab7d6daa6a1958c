"""Writes the demo workbook as an Excel 97-2003 file with xlwt: the same three sheets as the
.xlsx (results with a date, numbers and a Boolean; an empty sheet; notes).

Usage: make_xls.py OUT.xls ROWS.tsv   (ROWS: UPN, surname, forename, day, month, year of birth,
reading, writing, verified as 1/0; tab-separated, UTF-8)"""
import datetime
import sys

import xlwt

out, rows = sys.argv[1], sys.argv[2]
book = xlwt.Workbook(encoding='utf-8')
results = book.add_sheet('Results')
book.add_sheet('Empty')
notes = book.add_sheet('Notes')
date_style = xlwt.easyxf(num_format_str='dd/mm/yyyy')
for c, title in enumerate(['UPN', 'Surname', 'Forename', 'DOB', 'Reading', 'Writing', 'Verified']):
    results.write(0, c, title)
with open(rows, encoding='utf-8') as f:
    for r, line in enumerate(f, 1):
        upn, surname, forename, d, m, y, reading, writing, verified = line.rstrip('\n').split('\t')
        results.write(r, 0, upn)
        results.write(r, 1, surname)
        results.write(r, 2, forename)
        results.write(r, 3, datetime.date(int(y), int(m), int(d)), date_style)
        results.write(r, 4, float(reading))
        results.write(r, 5, float(writing))
        results.write(r, 6, verified == '1')
notes.write(0, 0, 'Exported from the demo school')
notes.write(1, 1, '  padded  ')
book.save(out)
