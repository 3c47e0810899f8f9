#!/usr/bin/python3
"""Writes the segment atlas table (AtlasTable.h's definitions) from
libphonenumber's data as Debian's python3-phonenumbers ships it, with the
repository's corrections.

For every segment 1300000 .. 1999999 the place and the carrier are resolved
by the longest prefix of "86" + segment among the data's keys, as the
library resolves a number. The Chinese place names are split into province
and city and normalised (one name per place: 天津 is 天津市, 内蒙古 is
内蒙古自治区); the province is checked against the English name, which names
the province of every city. CBN is written 中国广电.

A segment whose numbers libphonenumber's own metadata does not take as
valid (is_valid_number on the segment followed by 0000 and by 9999, which
must agree) has neither place nor carrier: the data's carrier ranges are
wider than the numbers that exist (154, 1740600 .. 1749999).

Then the corrections (corrections.tsv: facts of later libphonenumber
releases) replace what the data says for their segments.

Usage: make-atlas-table.py OUTPUT.cpp CORRECTIONS.tsv
"""

import re
import sys

import phonenumbers
from phonenumbers import PhoneNumber
from phonenumbers.carrierdata import CARRIER_DATA
from phonenumbers.geodata import GEOCODE_DATA

FIRST, LAST = 1300000, 1999999

# English name in the data -> administrative division code, full name, the
# form the Chinese data writes it in front of a city, short name.
PROVINCES = [
    ("Beijing", 11, "北京市", "北京市", "北京"),
    ("Tianjin", 12, "天津市", "天津市", "天津"),
    ("Hebei", 13, "河北省", "河北省", "河北"),
    ("Shanxi", 14, "山西省", "山西省", "山西"),
    ("Inner Mongolia", 15, "内蒙古自治区", "内蒙古", "内蒙古"),
    ("Liaoning", 21, "辽宁省", "辽宁省", "辽宁"),
    ("Jilin", 22, "吉林省", "吉林省", "吉林"),
    ("Heilongjiang", 23, "黑龙江省", "黑龙江省", "黑龙江"),
    ("Shanghai", 31, "上海市", "上海市", "上海"),
    ("Jiangsu", 32, "江苏省", "江苏省", "江苏"),
    ("Zhejiang", 33, "浙江省", "浙江省", "浙江"),
    ("Anhui", 34, "安徽省", "安徽省", "安徽"),
    ("Fujian", 35, "福建省", "福建省", "福建"),
    ("Jiangxi", 36, "江西省", "江西省", "江西"),
    ("Shandong", 37, "山东省", "山东省", "山东"),
    ("Henan", 41, "河南省", "河南省", "河南"),
    ("Hubei", 42, "湖北省", "湖北省", "湖北"),
    ("Hunan", 43, "湖南省", "湖南省", "湖南"),
    ("Guangdong", 44, "广东省", "广东省", "广东"),
    ("Guangxi", 45, "广西壮族自治区", "广西", "广西"),
    ("Hainan", 46, "海南省", "海南省", "海南"),
    ("Chongqing", 50, "重庆市", "重庆市", "重庆"),
    ("Sichuan", 51, "四川省", "四川省", "四川"),
    ("Guizhou", 52, "贵州省", "贵州省", "贵州"),
    ("Yunnan", 53, "云南省", "云南省", "云南"),
    ("Tibet", 54, "西藏自治区", "西藏", "西藏"),
    ("Shaanxi", 61, "陕西省", "陕西省", "陕西"),
    ("Gansu", 62, "甘肃省", "甘肃省", "甘肃"),
    ("Qinghai", 63, "青海省", "青海省", "青海"),
    ("Ningxia", 64, "宁夏回族自治区", "宁夏", "宁夏"),
    ("Xinjiang", 65, "新疆维吾尔自治区", "新疆", "新疆"),
]
MUNICIPALITIES = {"Beijing", "Tianjin", "Shanghai", "Chongqing"}

# Nationalities named before 自治州 in city names; the short name drops them
# with the suffix (延边朝鲜族自治州 -> 延边).
NATIONALITIES = [
    "朝鲜族", "土家族", "布依族", "哈尼族", "景颇族", "傈僳族", "蒙古族", "柯尔克孜",
    "哈萨克", "蒙古", "藏族", "羌族", "苗族", "侗族", "彝族", "傣族", "白族", "壮族", "回族",
]
CITY_SUFFIXES = ["自治州", "地区", "林区", "盟", "市"]

CARRIERS = {"中国移动": 1, "中国联通": 2, "中国电信": 3, "中国广电": 4, "CBN": 4}
NO_PLACE = {"中国", ""}


def fail(message):
    sys.exit("make-atlas-table: " + message)


def city_short_name(name):
    for suffix in CITY_SUFFIXES:
        if name.endswith(suffix) and len(name) > len(suffix):
            short = name[: -len(suffix)]
            if suffix == "自治州":
                stripped = True
                while stripped:
                    stripped = False
                    for nationality in NATIONALITIES:
                        if short.endswith(nationality) and len(short) > len(nationality):
                            short = short[: -len(nationality)]
                            stripped = True
                if short == name[: -len(suffix)]:
                    fail("no nationality known before 自治州 in " + name)
            return short
    fail("no known suffix on the city name " + name)


def valid_segment(segment):
    """Whether libphonenumber takes the segment's numbers as valid; the first
    and the last number of the segment must agree."""
    first = phonenumbers.is_valid_number(PhoneNumber(country_code=86, national_number=segment * 10000))
    last = phonenumbers.is_valid_number(PhoneNumber(country_code=86, national_number=segment * 10000 + 9999))
    if first != last:
        fail("the numbers of segment %d are not all valid or all invalid" % segment)
    return first


RELEASE = re.compile(r">?\d+\.\d+\.\d+$")


def read_corrections(path, zh_place):
    """The corrections as (first, last, field, value): value a carrier code
    or a (province, city) place."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            where = "%s line %d" % (path, number)
            if len(fields) != 6:
                fail("%s: %d fields, not 6" % (where, len(fields)))
            first, last, field, value, release, source = fields
            if not (first.isdigit() and last.isdigit() and FIRST <= int(first) <= int(last) <= LAST):
                fail("%s: no segments %s .. %s" % (where, first, last))
            if not RELEASE.match(release) or not source:
                fail("%s: a correction names its release and its source" % where)
            if field == "carrier":
                if value not in CARRIERS:
                    fail("%s: unknown carrier %s" % (where, value))
                rows.append((int(first), int(last), field, CARRIERS[value]))
            elif field == "place":
                rows.append((int(first), int(last), field, zh_place(value, where)))
            else:
                fail("%s: unknown field %s" % (where, field))
    return rows


def longest_prefix(data, key, longest):
    for length in range(min(len(key), longest), 0, -1):
        value = data.get(key[:length])
        if value is not None:
            return value
    return None


def main():
    if len(sys.argv) != 3:
        fail("usage: make-atlas-table.py OUTPUT.cpp CORRECTIONS.tsv")
    output, corrections_path = sys.argv[1], sys.argv[2]
    by_english = {row[0]: i for i, row in enumerate(PROVINCES)}
    geo = {k: v for k, v in GEOCODE_DATA.items() if k.startswith("861")}
    carriers = {k: v for k, v in CARRIER_DATA.items() if k.startswith("861")}
    longest = max(len(k) for k in list(geo) + list(carriers))

    place_of_name = {}  # Chinese description -> (province, city name) or None

    def place(description):
        zh = description.get("zh", "")
        if zh in place_of_name:
            return place_of_name[zh]
        if zh in NO_PLACE:
            place_of_name[zh] = None
            return None
        english = description.get("en", "").split(", ")[-1]
        if english not in by_english:
            fail("no province for %s (%s)" % (zh, description.get("en")))
        p = by_english[english]
        _, _, full, written, short = PROVINCES[p]
        if english in MUNICIPALITIES:
            if zh not in (full, short):
                fail("municipality %s written as %s" % (full, zh))
            city = full
        else:
            if not zh.startswith(written) or len(zh) == len(written):
                fail("%s does not start with its province %s" % (zh, written))
            city = zh[len(written):]
        place_of_name[zh] = (p, city)
        return place_of_name[zh]

    def zh_place(zh, where):
        """A place written as the Chinese data writes it, without the English
        beside it: the province in front (or a municipality alone)."""
        found = []
        for p, (english, _, full, written, short) in enumerate(PROVINCES):
            if english in MUNICIPALITIES:
                if zh in (full, short):
                    found.append((p, full))
            elif zh.startswith(written) and len(zh) > len(written):
                found.append((p, zh[len(written):]))
        if len(found) != 1:
            fail("%s: no one province and city in %s" % (where, zh))
        return found[0]

    corrections = read_corrections(corrections_path, zh_place)

    places = []
    carrier_codes = []
    for segment in range(FIRST, LAST + 1):
        if not valid_segment(segment):
            places.append(None)
            carrier_codes.append(0)
            continue
        key = "86%d" % segment
        description = longest_prefix(geo, key, longest)
        places.append(place(description) if description else None)
        name = longest_prefix(carriers, key, longest)
        code = 0
        if name is not None:
            zh = name.get("zh", name.get("en"))
            if zh not in CARRIERS:
                fail("unknown carrier " + zh)
            code = CARRIERS[zh]
        carrier_codes.append(code)

    for first, last, field, value in corrections:
        for segment in range(first, last + 1):
            if not valid_segment(segment):
                fail("a correction names segment %d, which libphonenumber does not take as valid" % segment)
            if field == "carrier":
                carrier_codes[segment - FIRST] = value
            else:
                places[segment - FIRST] = value

    # Cities: per province (in code order), largest first; ties by the
    # first segment, so the order never depends on a hash.
    sizes, first = {}, {}
    for i, p in enumerate(places):
        if p is not None:
            sizes[p] = sizes.get(p, 0) + 1
            first.setdefault(p, i)
    cities = sorted(sizes, key=lambda p: (PROVINCES[p[0]][1], -sizes[p], first[p]))
    city_index = {p: i for i, p in enumerate(cities)}

    # Place runs: (length, city index + 1, 0 for no place), as varints.
    runs = bytearray()

    def varint(value):
        while value >= 0x80:
            runs.append(0x80 | (value & 0x7F))
            value >>= 7
        runs.append(value)

    def place_code(p):
        return 0 if p is None else city_index[p] + 1

    run_count = 0
    start = 0
    for i in range(1, len(places) + 1):
        if i == len(places) or place_code(places[i]) != place_code(places[start]):
            varint(i - start)
            varint(place_code(places[start]))
            run_count += 1
            start = i
    carrier_runs = []
    start = 0
    for i in range(1, len(carrier_codes) + 1):
        if i == len(carrier_codes) or carrier_codes[i] != carrier_codes[start]:
            carrier_runs.append((i - start, carrier_codes[start]))
            start = i

    def c_string(text):
        return '"' + "".join("\\%03o" % b for b in text.encode("utf-8")) + '"'

    out = []
    out.append("// Generated by engine/atlas/make-atlas-table.py from python3-phonenumbers")
    out.append("// %s and engine/atlas/corrections.tsv; do not edit." % phonenumbers.__version__)
    out.append('#include "engine/atlas/AtlasTable.h"')
    out.append("namespace tarvex::atlas_table {")
    out.append('const char kDataName[] = "libphonenumber";')
    out.append('const char kDataVersion[] = "%s";' % phonenumbers.__version__)
    out.append("const int kCorrectionCount = %d;" % len(corrections))
    out.append("const ProvinceRow kProvinces[] = {")
    for _, code, full, _, short in PROVINCES:
        out.append("  {%d, %s, %s}," % (code, c_string(full), c_string(short)))
    out.append("};")
    out.append("const int kProvinceCount = %d;" % len(PROVINCES))
    out.append("const CityRow kCities[] = {")
    for p, name in cities:
        short = name if PROVINCES[p][0] in MUNICIPALITIES else city_short_name(name)
        if PROVINCES[p][0] in MUNICIPALITIES:
            short = PROVINCES[p][4]
        out.append("  {%d, %s, %s}," % (p, c_string(name), c_string(short)))
    out.append("};")
    out.append("const int kCityCount = %d;" % len(cities))
    out.append("// %d runs of (length, city index + 1 or 0), each a varint." % run_count)
    out.append("const unsigned char kPlaceRuns[] =")
    for i in range(0, len(runs), 64):
        out.append("  \"" + "".join("\\%03o" % b for b in runs[i:i + 64]) + "\"")
    out.append(";")
    out.append("const std::size_t kPlaceRunsSize = %d;" % len(runs))
    out.append("const CarrierRun kCarrierRuns[] = {")
    for length, code in carrier_runs:
        out.append("  {%d, %d}," % (length, code))
    out.append("};")
    out.append("const int kCarrierRunCount = %d;" % len(carrier_runs))
    out.append("}  // namespace tarvex::atlas_table")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


main()
