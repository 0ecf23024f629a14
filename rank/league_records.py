"""What the browser tests of lgrank share: the league's records as bytes,
and the browser they drive (Debian's chromium and chromedriver through
selenium), or the exit of a skipped test (77) where one of them is missing.

The record layouts: a site of 376 bytes (BbsName string[40] at 0,
NodeNumber string[255] at 72, Hub int16 at 328, SysopName string[40] at
330, InUse at 375); a gangster of 2656 bytes (InUse 0, Name string[60] at
1, Sex string[6] at 72, Kills1 int32 at 81, IsBoss at 502, RaceWins int32
at 556, NpcTag string[5] at 560, Power int32 at 574)."""
import os
import shutil
import struct
import sys


def pstring(buf, off, text):
    buf[off] = len(text)
    buf[off + 1:off + 1 + len(text)] = text


def site(name, address, hub, sysop=b""):
    b = bytearray(376)
    pstring(b, 0, name)
    pstring(b, 72, address)
    struct.pack_into("<h", b, 328, hub)
    pstring(b, 330, sysop)
    b[375] = 1
    return bytes(b)


def gangster(name, sex, kills1, power=0, race=0, boss=0, npc=False):
    b = bytearray(2656)
    b[0] = 1
    pstring(b, 1, name)
    pstring(b, 72, sex)
    struct.pack_into("<i", b, 81, kills1)
    struct.pack_into("<i", b, 556, race)
    struct.pack_into("<i", b, 574, power)
    b[502] = boss
    if npc:
        pstring(b, 560, b"NPC")
    return bytes(b)


def browser_or_skip():
    """(webdriver, Service, Image, chromium, chromedriver), or exit 77."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from PIL import Image
    except ImportError as e:
        print(f"skipped: {e}")
        sys.exit(77)
    chromium = shutil.which("chromium") or os.environ.get("ZEP_CHROMIUM", "")
    driver = shutil.which("chromedriver") or os.environ.get("ZEP_CHROMEDRIVER", "")
    if not chromium or not driver:
        print("skipped: no chromium or chromedriver on PATH")
        sys.exit(77)
    return webdriver, Service, Image, chromium, driver
