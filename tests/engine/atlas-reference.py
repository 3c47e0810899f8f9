#!/usr/bin/python3
"""Writes what libphonenumber itself says about a sample of mobile segments,
for the segment atlas's test: a second way to the same data, through the
library's own geocoder and carrier lookup rather than the atlas generator.

Lines: "segment<TAB>segment\t<zh place>\t<zh carrier>" for every 97th
segment and a few chosen ones, then "province<TAB><English name><TAB>n" for
the number of segments the data puts in each province (its English names
name the province of every place).

Usage: atlas-reference.py OUTPUT.tsv
"""

import sys

import phonenumbers
from phonenumbers import carrier, geocoder
from phonenumbers.geodata import GEOCODE_DATA

FIRST, LAST = 1300000, 1999999
CHOSEN = [1381500, 1920000, 1349000, 1400000, 1700000, 1703000, 1990000]


def main():
    lines = []
    sample = sorted(set(range(FIRST, LAST + 1, 97)) | set(CHOSEN))
    # Segments the data names with its quirks: 天津 beside 天津市, and the
    # short names of the autonomous regions.
    quirks = {}
    for key, names in GEOCODE_DATA.items():
        if key.startswith("861") and len(key) >= 8:
            zh = names.get("zh", "")
            for lead in ("天津", "内蒙古", "广西", "西藏", "宁夏", "新疆"):
                if (zh == lead or zh.startswith(lead) and lead != "天津") and lead not in quirks:
                    quirks[lead] = int(key[2:].ljust(7, "0"))
    sample = sorted(set(sample) | set(quirks.values()))
    for segment in sample:
        number = phonenumbers.parse("+86%d0000" % segment)
        place = geocoder.description_for_valid_number(number, "zh")
        name = carrier.name_for_valid_number(number, "zh")
        lines.append("segment\t%d\t%s\t%s" % (segment, place, name))

    # Every segment's province by the longest key, counted.
    keys = {k: v for k, v in GEOCODE_DATA.items() if k.startswith("861")}
    counts = {}
    for segment in range(FIRST, LAST + 1):
        key = "86%d" % segment
        while key and key not in keys:
            key = key[:-1]
        if key:
            province = keys[key]["en"].split(", ")[-1]
            counts[province] = counts.get(province, 0) + 1
    for province in sorted(counts):
        lines.append("province\t%s\t%d" % (province, counts[province]))
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


main()
