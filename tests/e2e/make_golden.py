#!/usr/bin/env python3
"""Writes the expected scene files of the end-to-end jobs into golden/.

An implementation of its own, apart from the program's code: the extended
format is exact rational arithmetic rounded to a 64-bit significand, and the
number rendering rounds the exact binary value to 16 significant digits
(decimal module), then half up to the decimals shown. The default job is
checked line by line against the file text printed in the program's
documentation before anything is written.

    python3 tests/e2e/make_golden.py      (from anywhere; rewrites golden/*.pov)
"""
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_HALF_UP
from fractions import Fraction
from pathlib import Path
import sys


def round_bits(x, bits):
    """x rounded to nearest, ties to even, at `bits` significant bits (normal range)."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    unit = Fraction(2) ** (e - bits + 1)
    m = x / unit
    whole = m.numerator // m.denominator
    rest = m - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * whole * unit


def stored(exact):
    """An extended result stored in a double: 64 bits, then 53."""
    return float(round_bits(round_bits(exact, 64), 53))


def ext(x):
    return Fraction(x)


def render(value, decimals):
    d = Decimal(value)  # exact binary value
    if d == 0:
        return "0." + "0" * decimals
    sixteen = d.copy_abs()
    exponent = sixteen.adjusted()
    sixteen = sixteen.quantize(Decimal(1).scaleb(exponent - 15), rounding=ROUND_HALF_EVEN)
    text = str(sixteen.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))
    return ("-" if value < 0 else "") + text


def scene(file_name, union, quadric, length, pieces, twists):
    y_step = stored(ext(length) / (pieces - 1))
    angle_step = stored(ext(twists) * 360 / stored_free(ext(length) / ext(y_step)))
    rows = [
        f"/* File : {file_name}  Union Name : {union} */\n",
        "/* This data file created by KORVELAN for the POVRAY ray tracer. */\n",
        f"/* NOTE: Change quadric '{quadric}' to change the look of '{union}' */\n",
        "/* See VRILLET docs for more details.*/\n\n",
        f"#declare {quadric} = quadric {{ Sphere ",
        f"scale < {render(stored(ext(length) / 4), 2)} 1.0 1.0 > }}\n",
        f"\n/* Vrillet {union} Length={render(length, 3)} Number pieces={pieces} "
        f"Number twists={render(twists, 3)} */\n",
        f"#declare {union} = object {{ \n union {{\n",
    ]
    ry, ty, count = 0.0, 0.0, 0
    while ty <= length:
        rows.append(f"   quadric {{ {quadric}\n   rotate <0.000 {render(ry, 3)} 0.000> "
                    f"translate <0.000 {render(ty, 3)} 0.000>\n   }}\n")
        count += 1
        ry = stored(ext(ry) + ext(angle_step))
        if ry >= 360.0:
            ry = stored(ext(ry) - 360)
        ty = stored(ext(ty) + ext(y_step))
    rows.append(" }\n texture { color red 0.9 green 0.1 blue 0.1}\n}\n")
    rows.append(f"/* End_File : {file_name}  End_Union Name : {union} */\n")
    return "".join(rows).replace("\n", "\r\n"), count, y_step, angle_step


def stored_free(exact):
    """An intermediate that stays in the extended format within one formula."""
    return round_bits(exact, 64)


# The default job's file as documented, with the 45 middle blocks left out.
DOCUMENTED_START = """/* File : twist.pov  Union Name : Macaroni */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */
/* See VRILLET docs for more details.*/

#declare Part = quadric { Sphere scale < 5.00 1.0 1.0 > }

/* Vrillet Macaroni Length=20.000 Number pieces=50 Number twists=1.000 */
#declare Macaroni = object { 
 union {
   quadric { Part
   rotate <0.000 0.000 0.000> translate <0.000 0.000 0.000>
   }
   quadric { Part
   rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>
   }
   quadric { Part
   rotate <0.000 14.694 0.000> translate <0.000 0.816 0.000>
   }
"""
DOCUMENTED_END = """   quadric { Part
   rotate <0.000 352.653 0.000> translate <0.000 19.592 0.000>
   }
   quadric { Part
   rotate <0.000 360.000 0.000> translate <0.000 20.000 0.000>
   }
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : twist.pov  End_Union Name : Macaroni */
"""

# name: (file name, union, quadric, length, pieces, twists, pieces written,
#        last rotate/translate line or None)
JOBS = {
    "default": ("twist.pov", "Macaroni", "Part", 20.0, 50, 1.0, 50,
                "rotate <0.000 360.000 0.000> translate <0.000 20.000 0.000>"),
    "nine_of_ten": ("twist.pov", "Macaroni", "Part", 1.0, 10, 1.0, 9,
                    "rotate <0.000 320.000 0.000> translate <0.000 0.889 0.000>"),
    "wraps_twice": ("twist.pov", "Macaroni", "Part", 20.0, 10, 2.0, 10,
                    "rotate <0.000 0.000 0.000> translate <0.000 20.000 0.000>"),
    "extended_step": ("twist.pov", "Macaroni", "Part", 1.0, 8, 2.0, 8,
                      "rotate <0.000 360.000 0.000> translate <0.000 1.000 0.000>"),
    "step_above_360": ("twist.pov", "Macaroni", "Part", 10.0, 2, 3.0, 2,
                       "rotate <0.000 720.000 0.000> translate <0.000 10.000 0.000>"),
    "negative_twists": ("twist.pov", "Macaroni", "Part", 10.0, 11, -1.0, 11,
                        "rotate <0.000 -360.000 0.000> translate <0.000 10.000 0.000>"),
    "negative_length": ("twist.pov", "Macaroni", "Part", -10.0, 50, 1.0, 0, None),
    "two_pieces": ("twist.pov", "Macaroni", "Part", 5.0, 2, 1.0, 2,
                   "rotate <0.000 0.000 0.000> translate <0.000 5.000 0.000>"),
    "one_d_one": ("twist.pov", "Macaroni", "Part", 10.0, 3, 1.0, 3,
                  "rotate <0.000 0.000 0.000> translate <0.000 10.000 0.000>"),
    "five_pieces": ("twist.pov", "Macaroni", "Part", 4.0, 5, 1.0, 5,
                    "rotate <0.000 0.000 0.000> translate <0.000 4.000 0.000>"),
    "negative_pieces": ("twist.pov", "Macaroni", "Part", -4.0, -5, 1.0, 0, None),
    "named": ("my scene.pov", "my union", "my part", 2.5, 17, 0.5, 17, None),
}


# The largest job is too big to keep whole: its size and 64-bit FNV-1a hash.
LARGEST = ("largest.pov", "Macaroni", "Part", 20.0, 32767, 1.0)


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return h


def main():
    out = Path(__file__).resolve().parent / "golden"
    text, written, _, _ = scene(*LARGEST)
    data = text.encode("latin-1")
    (out / "largest.fnv").write_text(f"{len(data)} {fnv1a64(data):016x} {written}\n")
    print(f"largest: {written} pieces, {len(data)} bytes")
    for name, (f, u, q, length, pieces, twists, count, last) in JOBS.items():
        text, written, y_step, angle_step = scene(f, u, q, length, pieces, twists)
        if written != count:
            sys.exit(f"{name}: {written} pieces, expected {count}")
        if last is not None and f"   {last}\r\n   }}\r\n }}\r\n" not in text:
            sys.exit(f"{name}: last piece is not '{last}'")
        if name == "default":
            if not text.startswith(DOCUMENTED_START.replace("\n", "\r\n")):
                sys.exit("default: the start differs from the documented file")
            if not text.endswith(DOCUMENTED_END.replace("\n", "\r\n")):
                sys.exit("default: the end differs from the documented file")
        if name == "extended_step" and angle_step != 102.85714285714285:
            sys.exit(f"extended_step: angle step {angle_step!r}")
        (out / f"{name}.pov").write_bytes(text.encode("latin-1"))
        print(f"{name}: {written} pieces, y_step {y_step!r}, angle_step {angle_step!r}")


if __name__ == "__main__":
    main()
