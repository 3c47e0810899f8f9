#!/usr/bin/python3
"""Writes what libphonenumber itself says about a sample of mobile segments,
for the segment atlas's test: a second way to the same data, through the
library's own geocoder and carrier lookup rather than the atlas generator.
Both go by the library's word on which numbers exist: a segment whose
number is not valid to it has no place and no carrier here (the geocoder
and the carrier lookup for valid numbers are asked only for valid ones).
The corrections of engine/atlas/corrections.tsv are applied on top, read
here on their own, as the generator applies them.

Lines: "segment<TAB>segment\t<zh place>\t<zh carrier>" for every 97th
segment, a few chosen ones and the first and last of each correction, then
"province<TAB><English name><TAB>n" for the number of segments the data puts
in each province (its English names name the province of every place).

Usage: atlas-reference.py OUTPUT.tsv CORRECTIONS.tsv
"""

import sys

import phonenumbers
from phonenumbers import carrier, geocoder
from phonenumbers.geodata import GEOCODE_DATA

FIRST, LAST = 1300000, 1999999
CHOSEN = [1381500, 1920000, 1349000, 1400000, 1700000, 1703000, 1990000, 1540000, 1549999, 1740599, 1740600,
          1749999, 1750000]


def corrections(path):
    """(first, last, field, value) of each correction, as the file writes them."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#"):
                first, last, field, value = line.split("\t")[:4]
                rows.append((int(first), int(last), field, value))
    return rows


def corrected(segment, place, name, rows):
    for first, last, field, value in rows:
        if first <= segment <= last:
            if field == "place":
                place = value
            else:
                name = value
    return place, name


def main():
    rows = corrections(sys.argv[2])
    lines = []
    sample = set(range(FIRST, LAST + 1, 97)) | set(CHOSEN)
    for first, last, _, _ in rows:
        sample |= {first, last}
    # Segments the data names with its quirks: 天津 beside 天津市, and the
    # short names of the autonomous regions.
    quirks = {}
    for key, names in GEOCODE_DATA.items():
        if key.startswith("861") and len(key) >= 8:
            zh = names.get("zh", "")
            for lead in ("天津", "内蒙古", "广西", "西藏", "宁夏", "新疆"):
                if (zh == lead or zh.startswith(lead) and lead != "天津") and lead not in quirks:
                    quirks[lead] = int(key[2:].ljust(7, "0"))
    sample = sorted(sample | set(quirks.values()))
    for segment in sample:
        number = phonenumbers.parse("+86%d0000" % segment)
        place, name = "", ""
        if phonenumbers.is_valid_number(number):
            place = geocoder.description_for_valid_number(number, "zh")
            name = carrier.name_for_valid_number(number, "zh")
        place, name = corrected(segment, place, name, rows)
        lines.append("segment\t%d\t%s\t%s" % (segment, place, name))

    # Every valid segment's province by the longest key, or by its
    # correction, counted. A correction's place is written as the data's
    # Chinese names are: the English beside that name gives the province.
    keys = {k: v for k, v in GEOCODE_DATA.items() if k.startswith("861")}
    english = {v["zh"]: v["en"] for v in keys.values()}
    counts = {}
    for segment in range(FIRST, LAST + 1):
        if not phonenumbers.is_valid_number(phonenumbers.PhoneNumber(country_code=86, national_number=segment * 10000)):
            continue
        key = "86%d" % segment
        while key and key not in keys:
            key = key[:-1]
        description = keys[key] if key else None
        place, _ = corrected(segment, description["zh"] if description else "", "", rows)
        if place and place != "中国":
            province = english[place].split(", ")[-1]
            counts[province] = counts.get(province, 0) + 1
    for province in sorted(counts):
        lines.append("province\t%s\t%d" % (province, counts[province]))
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


main()
