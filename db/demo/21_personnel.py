#!/usr/bin/env python3
"""Demo of the personnel window: people who hold no post (former staff, shown grey, hidden by the
filter "Только работающие"), photos of staff (portraits drawn here and written as JPEG), and the
rights of the offices' roles on the window's column groups (module 1). Writes SQL (UTF-8) to
standard output.

    21_personnel.py [--scale N]

Runs after 20_staff.py: the people take their identifiers from GEN_PERSON_ID, and the photos go
to the staff of 20_staff.py, whose identifiers start at 2. Deterministic: a fixed seed, and the
pictures depend on nothing else. The scale does not change anything here.
"""
import argparse
import datetime as dt
import math
import random
import sys

ap = argparse.ArgumentParser()
ap.add_argument("--scale", type=int, default=1)
ap.parse_args()
rnd = random.Random(20261212)
out = []


def q(v):
    """An SQL literal; bytes become a binary string literal."""
    if v is None:
        return "null"
    if isinstance(v, bytes):
        return "x'" + v.hex() + "'"
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int, float)):
        return repr(v)
    if isinstance(v, dt.date):
        return "date '%s'" % v.isoformat()
    return "'" + str(v).replace("'", "''") + "'"


def ins(table, row, raw=()):
    """An insert; the columns named in raw carry SQL expressions as they stand."""
    cols = ", ".join(row.keys())
    vals = ", ".join(v if k in raw else q(v) for k, v in row.items())
    out.append(f"insert into {table} ({cols}) values ({vals});")


# ---- A baseline JPEG encoder (ITU T.81: 8-bit, YCbCr 4:4:4, the standard Huffman tables) --------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46,
          53, 60, 61, 54, 47, 55, 62, 63]
Q_LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
          29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103,
          121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
Q_CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99,
            99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5"
    "a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a353637"
    "38393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3"
    "a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) / 2 for x in range(8)]
       for u in range(8)]


def fdct(block):
    """The 8x8 forward DCT, separable: rows, then columns."""
    tmp = [[sum(COS[u][x] * block[y * 8 + x] for x in range(8)) for u in range(8)] for y in range(8)]
    return [sum(COS[v][y] * tmp[y][u] for y in range(8)) for v in range(8) for u in range(8)]


class Bits:
    def __init__(self):
        self.data = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.data.append(byte)
            if byte == 0xFF:
                self.data.append(0)

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def magnitude(v):
    """(size, bits) of a coefficient in the JPEG's variable-length form."""
    a = abs(v)
    size = a.bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


def jpeg(width, height, pixel, quality=80):
    """A JPEG of the picture whose pixel(x, y) gives (r, g, b)."""
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    qt = [[max(1, min(255, (v * scale + 50) // 100)) for v in t] for t in (Q_LUMA, Q_CHROMA)]
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    planes = [[0.0] * (width * height) for _ in range(3)]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            i = y * width + x
            planes[0][i] = 0.299 * r + 0.587 * g + 0.114 * b - 128
            planes[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b
            planes[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b
    bits = Bits()
    prev = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                t = 0 if c == 0 else 1
                block = [planes[c][min(by + y, height - 1) * width + min(bx + x, width - 1)]
                         for y in range(8) for x in range(8)]
                coef = fdct(block)
                zz = [int(round(coef[ZIGZAG[k]] / qt[t][ZIGZAG[k]])) for k in range(64)]
                size, v = magnitude(zz[0] - prev[c])
                prev[c] = zz[0]
                bits.put(*dc[t][size])
                if size:
                    bits.put(v, size)
                run = 0
                for k in range(1, 64):
                    if zz[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac[t][0xF0])
                        run -= 16
                    size, v = magnitude(zz[k])
                    bits.put(*ac[t][(run << 4) | size])
                    bits.put(v, size)
                    run = 0
                if run:
                    bits.put(*ac[t][0x00])
    bits.flush()

    def segment(marker, payload):
        return bytes([0xFF, marker]) + (len(payload) + 2).to_bytes(2, "big") + payload

    head = b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    head += segment(0xDB, b"".join(bytes([t]) + bytes(qt[t][ZIGZAG[k]] for k in range(64)) for t in range(2)))
    head += segment(0xC0, bytes([8]) + height.to_bytes(2, "big") + width.to_bytes(2, "big") +
                    bytes([3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls, ident, table in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        head += segment(0xC4, bytes([(cls << 4) | ident]) + bytes(table[0]) + bytes(table[1]))
    head += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return head + bytes(bits.data) + b"\xff\xd9"


def portrait(variant, width=96, height=128):
    """A passport-style portrait: a plain background, shoulders in a jacket, a face and hair."""
    backgrounds = [(196, 214, 232), (222, 222, 210), (205, 225, 205), (230, 210, 200)]
    jackets = [(44, 62, 92), (70, 70, 74), (96, 60, 48), (40, 80, 70)]
    hairs = [(58, 40, 28), (120, 90, 50), (30, 30, 32), (150, 150, 150)]
    skins = [(236, 200, 176), (222, 184, 150), (242, 212, 190)]
    bg, jacket = backgrounds[variant % 4], jackets[(variant // 2) % 4]
    hair, skin = hairs[(variant // 3) % 4], skins[variant % 3]
    long_hair = variant % 2 == 1
    cx, cy, rx, ry = width / 2, height * 0.40, width * 0.21, height * 0.20

    def pixel(x, y):
        dx, dy = (x - cx) / rx, (y - cy) / ry
        face = dx * dx + dy * dy <= 1
        hair_top = dx * dx + ((y - cy + ry * 0.25) / (ry * 1.05)) ** 2 <= 1 and y < cy - ry * 0.35
        hair_side = long_hair and abs(x - cx) <= rx * 1.25 and cy - ry <= y <= cy + ry * 1.2 and not face
        shoulders = y > height * 0.70 and abs(x - cx) < width * 0.46 - (height - y) * 0.15
        neck = abs(x - cx) < rx * 0.45 and cy + ry * 0.8 < y <= height * 0.74
        if hair_top or hair_side:
            return hair
        if face:
            if abs(dx + 0.38) < 0.12 and abs(dy + 0.1) < 0.07 or abs(dx - 0.38) < 0.12 and abs(dy + 0.1) < 0.07:
                return (40, 40, 50)  # eyes
            if abs(dx) < 0.28 and abs(dy - 0.52) < 0.05:
                return (170, 90, 90)  # mouth
            return skin
        if neck:
            return tuple(int(c * 0.93) for c in skin)
        if shoulders:
            if abs(x - cx) < width * 0.06 and y < height * 0.9:
                return (235, 235, 240)  # shirt
            return jacket
        shade = 1 - 0.12 * y / height
        return tuple(int(c * shade) for c in bg)

    return jpeg(width, height, pixel)


PHOTOS = [portrait(v) for v in range(6)]

# ---- People without a post ----------------------------------------------------------------------
# (surname, name, patronymic, female, born, military (facet 16, 17), periods of work, photo variant)
FORMER = [
    ("Архипов", "Геннадий", "Петрович", False, dt.date(1951, 3, 14), (0, 0),
     [(dt.date(1974, 9, 1), dt.date(1990, 8, 31)), (dt.date(1990, 9, 1), dt.date(2016, 6, 30))], 0),
    ("Белоусова", "Тамара", "Ивановна", True, dt.date(1958, 11, 2), (0, 0),
     [(dt.date(1981, 9, 1), dt.date(2019, 8, 31))], 1),
    ("Гусев", "Олег", "Викторович", False, dt.date(1984, 6, 21), (2, 10),
     [(dt.date(2007, 9, 1), dt.date(2012, 12, 31)), (dt.date(2013, 2, 1), dt.date(2023, 8, 31))], 2),
    ("Дорофеева", "Наталья", "Сергеевна", True, dt.date(1990, 1, 9), (0, 0),
     [(dt.date(2013, 9, 1), dt.date(2024, 1, 31))], 3),
    ("Ефимов", "Кирилл", "Андреевич", False, dt.date(1996, 4, 30), (3, 4),
     [(dt.date(2019, 9, 1), dt.date(2025, 6, 30))], None),
    ("Жданова", "Алла", "Борисовна", True, dt.date(1967, 8, 17), (0, 0), [], None),
]
CURRENT = "gen_id(GEN_PERSON_ID, 0)"
for f, i, o, female, born, (mil16, mil17), periods, photo in FORMER:
    ins("PERSON", {"ID": "gen_id(GEN_PERSON_ID, 1)", "F": f, "I": i, "O": o, "OK$IN_01": 2 if female else 1,
                   "OK$IN_02": 1, "BIRTHDAY": born, "BIRTH_PLACE": "г. Калмора", "OK$IN_10": 2,
                   "OK$IN_16": mil16, "OK$IN_17": mil17,
                   "MIL_STAFF": "солдаты" if mil16 else None, "READY_CAT": "Б" if mil16 else None,
                   "COMMISSARIAT": "Военный комиссариат г. Калмора" if mil16 else None,
                   "OK$IN_30": 7, "PASSPORT_UNIT": "640-%03d" % rnd.randint(0, 50),
                   "PHONE_CELL": "8-9%02d-%03d-%02d-%02d" % (rnd.randint(0, 99), rnd.randint(0, 999), rnd.randint(0, 99),
                                                          rnd.randint(0, 99)),
                   "FLUORO": dt.date(2024, 3, 1) + dt.timedelta(days=rnd.randint(0, 300)),
                   "FLU_PLACE": "Поликлиника № %d" % rnd.randint(1, 5), "FLU_N": str(rnd.randint(1000, 99999)),
                   "PHOTO": PHOTOS[photo] if photo is not None else None},
        raw=("ID",))
    for a, b in periods:
        ins("EXPERIENCE", {"PERSON_ID": CURRENT, "START_DATE": a, "STOP_DATE": b, "BYSPEC": 1}, raw=("PERSON_ID",))
    if periods:
        ins("EDUCATION", {"PERSON_ID": CURRENT, "VUZ_NAME": "Калморский государственный университет",
                          "DOC_NAME": "Диплом", "DOC_SER": "ЭВ", "DOC_NUMBER": rnd.randint(100000, 999999),
                          "EXIT_YEAR": periods[0][0].year, "QUALIFICATION": "Инженер",
                          "PROFESSION": "Вычислительные машины", "L": 7, "AFTERVUZ": 0,
                          "DOC_DATE": dt.date(periods[0][0].year, 6, 30), "DOC_ORIGINAL": 0}, raw=("PERSON_ID",))
        ins("FAMILY", {"HUMAN_ID": CURRENT, "OK$IN_11": 1 if not female else 2, "F": f, "I": "Ольга" if not female else "Николай",
                       "BIRTH_YEAR": born.year + 2, "PAYER": 0}, raw=("HUMAN_ID",))

# ---- Photos of the staff ----------------------------------------------------------------------------
# Every third of the first sixty people of 20_staff.py (identifiers 2..61) has a photo.
for pid in range(2, 62, 3):
    out.append(f"update PERSON set PHOTO = {q(PHOTOS[pid % len(PHOTOS)])} where ID = {pid};")

# ---- Rights on the column groups of the personnel window (module 1) ---------------------------------
# RECTOR sees every group; a department (KAFEDRA) opens the window and sees the basic data, the
# education and the phones; the medical officer (MEDIC) has the module only.
GRANTS = [("RECTOR", list(range(1, 11))), ("KAFEDRA", [None, 1, 4, 6])]
for role, items in GRANTS:
    for item in items:
        out.append(f"insert into ROLE_INTERFACE (ROLE_NAME, ACTION_TAG, ITEM_TAG) values ({q(role)}, 1, {q(item)});")

sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
