#!/usr/bin/env python3
"""date! calendar fields and arithmetic against Python's datetime over the whole year range
(-16384 to 16383): yearday, weekday, Sunday-based week, ISO week, d + k and d1 - d2. Years
outside what datetime holds are moved by whole 400-year cycles (146,097 days), which repeat the
calendar exactly. Dates with a time and a zone are subtracted too, within the years datetime
holds: whole days between the two moments, floored, as (a - b).days counts them; every fourth
pair is one moment written in two zones. Usage: date-calendar.py path/to/qel"""
import calendar
import datetime
import os
import random
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "harness"))
from qel_script import check_printed, rounds  # noqa: E402

SEED = 20261211
ROUNDS = rounds(120, 40)
CYCLE = 146097
YEAR_MIN, YEAR_MAX = -16384, 16383
ALWAYS = [0, 1, -1, 400, -400, YEAR_MAX, YEAR_MIN + 1, YEAR_MIN]
BASE = datetime.date(2000, 1, 1).toordinal()

rng = random.Random(SEED)
zoned_rng = random.Random(SEED + 1)  # its own stream: the calendar rows stay as they were
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def shifted(year):
    """The year moved into 2000-2399 and the number of cycles moved."""
    cycles = (year - 2000) // 400
    return year - 400 * cycles, cycles


def ordinal(year, month, day):
    y, cycles = shifted(year)
    return datetime.date(y, month, day).toordinal() + CYCLE * cycles


def from_ordinal(n):
    cycles = (n - BASE) // CYCLE
    d = datetime.date.fromordinal(n - CYCLE * cycles)
    return d.year + 400 * cycles, d.month, d.day


def fields(year, month, day):
    y, _ = shifted(year)
    d = datetime.date(y, month, day)
    jan1 = datetime.date(y, 1, 1)
    week = int(d.strftime("%U")) + (0 if jan1.isoweekday() == 7 else 1)
    return f"{d.timetuple().tm_yday} {d.isoweekday()} {week} {d.isocalendar()[1]}"


def random_date():
    year = rng.choice(ALWAYS) if rng.random() < 0.2 else rng.randint(YEAR_MIN, YEAR_MAX)
    month = rng.randint(1, 12)
    return year, month, rng.randint(1, calendar.monthrange(shifted(year)[0], month)[1])


def make(date):
    year, month, day = date
    return f"make date! [{day} {month} {year}]"


def random_zone():
    """A zone offset in quarter hours, -15:45 to +15:45."""
    return datetime.timezone(datetime.timedelta(minutes=15 * zoned_rng.randint(-63, 63)))


def random_moment():
    """A zoned moment in years 2 to 9998, so that no zone moves it out of what datetime holds."""
    year, month = zoned_rng.randint(2, 9998), zoned_rng.randint(1, 12)
    day = zoned_rng.randint(1, calendar.monthrange(year, month)[1])
    return datetime.datetime(year, month, day, zoned_rng.randint(0, 23), zoned_rng.randint(0, 59),
                             zoned_rng.randint(0, 59), tzinfo=random_zone())


def literal(moment):
    """The date literal of a zoned moment: its local date and time and its zone."""
    minutes = int(moment.utcoffset().total_seconds()) // 60
    sign, minutes = ("-", -minutes) if minutes < 0 else ("+", minutes)
    return (f"{moment.day}-{MONTHS[moment.month - 1]}-{moment.year:04d}/{moment.hour}:{moment.minute:02d}:"
            f"{moment.second:02d}{sign}{minutes // 60:02d}:{minutes % 60:02d}")


def zoned_pair():
    a = random_moment()
    b = a.astimezone(random_zone()) if zoned_rng.random() < 0.25 else random_moment()
    return a, b


def main():
    qel = sys.argv[1]
    lines, expected = [], []
    first, last = ordinal(YEAR_MIN, 1, 1), ordinal(YEAR_MAX, 12, 31)
    for _ in range(ROUNDS):
        a, b = random_date(), random_date()
        k = rng.choice([rng.randint(-400, 400), rng.randint(-3_000_000, 3_000_000)])
        lines.append(f"d: {make(a)} print [d/yearday d/weekday d/week d/isoweek]")
        expected.append(fields(*a))
        n = ordinal(*a) + k
        lines.append(f"t: try [x: add {make(a)} {k}] print either error! = type? t [t/id] [reduce [x/year x/month x/day]]")
        expected.append("overflow" if not first <= n <= last else " ".join(map(str, from_ordinal(n))))
        lines.append(f"print subtract {make(a)} {make(b)}")
        expected.append(str(ordinal(*a) - ordinal(*b)))
        za, zb = zoned_pair()
        lines.append(f"print [{literal(za)} - {literal(zb)}  {literal(zb)} - {literal(za)}]")
        expected.append(f"{(za - zb).days} {(zb - za).days}")
    return check_printed(qel, lines, expected)


if __name__ == "__main__":
    sys.exit(main())
