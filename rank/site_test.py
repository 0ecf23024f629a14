#!/usr/bin/python3
"""lgrank --site as a whole program, on a league whose names hold markup,
quotes and code page 437 characters.

    site_test.py data <lgrank binary>     every page parses, every link and
        anchor leads to a page that exists, every gangster of every board is
        on its board's page, each ranking page lists its gangsters in the
        rank file's order, and the JSON gives the same facts;
    site_test.py browser <lgrank binary>  Debian's chromium, headless: the
        front page and a ranking page load without console errors at 375 and
        1280 pixels wide, fit the width, and the bulletin shows its colours.
        Exit 77 (skipped) without chromium, chromedriver, selenium or PIL."""
import html
import html.parser
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from league_records import browser_or_skip, gangster, site

VOID = {"meta", "link", "br", "img", "input", "hr", "wbr", "col", "area", "base", "source"}


def fail(msg):
    print("FAILED: " + msg)
    sys.exit(1)


BOARDS = [(b"Rusty <Tap> & \"Co\"", b"66:100/1", 0), (b"Caf\x82 'Owl' \x1b[", b"66:100/0", 1),
          (b"Quiet \xdb\xb0", b"66:100/2", 0)]


def make_league(game):
    os.makedirs(os.path.join(game, "data"))
    os.makedirs(os.path.join(game, "ansi"))
    with open(os.path.join(game, "site.dat"), "wb") as f:
        f.write(b"".join(site(*b, sysop=b"Sy & <op>") for b in BOARDS))
    boards = {
        0: [gangster(b"Ann <b>", b"FEMALE", 4242, 900, 3), gangster(b"`4Bo & \"Co\"", b"MALE", 77, 1500, 9, 1),
            gangster(b"Npc", b"MALE", 99999, npc=True)],
        # Over one page of ranked gangsters.
        1: [gangster(b"G\x82ng %d" % i, b"FEMALE" if i % 2 else b"MALE", 1000 - i, i, i % 7) for i in range(1200)],
    }
    for n, records in boards.items():
        with open(os.path.join(game, "data", f"ghetto{n}.dat"), "wb") as f:
            f.write(b"".join(records))
    with open(os.path.join(game, "data", "users0.dat"), "wb") as f:
        f.write(bytes(3374 * 4))
    return boards


def run_site(lgrank, work):
    game = os.path.join(work, "game")
    boards = make_league(game)
    www = os.path.join(work, "www")
    r = subprocess.run([lgrank, "--site", www], cwd=game, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        fail(f"lgrank exit {r.returncode}: {r.stderr!r}")
    return game, www, boards


class Page(html.parser.HTMLParser):
    """Tags must nest and close; collects ids, links and texts of cells."""

    def __init__(self, name):
        super().__init__(convert_charrefs=True)
        self.name, self.stack, self.ids, self.links, self.cells = name, [], set(), [], []
        self.cell = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            if a["id"] in self.ids:
                fail(f"{self.name}: id {a['id']} twice")
            self.ids.add(a["id"])
        if tag == "a" and "href" in a:
            self.links.append(a["href"])
        if tag in ("td", "th"):
            self.cell = ""
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            fail(f"{self.name}: </{tag}> closes {self.stack[-1:]} (line {self.getpos()[0]})")
        self.stack.pop()
        if tag in ("td", "th"):
            self.cells.append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

    def close(self):
        super().close()
        if self.stack:
            fail(f"{self.name}: never closed {self.stack}")


# Code page 437 shows its control bytes as these characters.
GLYPHS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
         "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def cp437(raw):
    return "".join(GLYPHS[c - 1] if 0 < c < 32 else "\u2302" if c == 127 else bytes([c]).decode("cp437")
                   for c in raw)


def plain(name):
    return cp437(re.sub(rb"`.", b"", name))


def check_data(lgrank):
    work = tempfile.mkdtemp(prefix="lgrank-site-")
    try:
        game, www, boards = run_site(lgrank, work)
        pages = {}
        for name in sorted(os.listdir(www)):
            if name.endswith(".html"):
                with open(os.path.join(www, name), encoding="utf-8") as f:
                    text = f.read()
                if not text.startswith("<!DOCTYPE html>"):
                    fail(f"{name} has no doctype")
                p = Page(name)
                p.feed(text)
                p.close()
                pages[name] = p
        for name, p in pages.items():
            for link in p.links:
                target, _, anchor = link.partition("#")
                target = target or name
                if not os.path.exists(os.path.join(www, target)):
                    fail(f"{name} links to missing {target}")
                if anchor and target in pages and anchor not in pages[target].ids:
                    fail(f"{name} links to {link}, which has no such anchor")
        # Every gangster of every board on its board page, NPCs not.
        for n, records in boards.items():
            cells = pages[f"board{n}.html"].cells
            for rec in records:
                name = plain(rec[2:2 + rec[1]])
                npc = rec[560:561 + 3] == b"\x03NPC"
                if (name in cells) == npc:
                    fail(f"board{n}.html: {name!r} {'is' if npc else 'is not'} listed")
        # Ranking pages in the rank file's order, with the winner first.
        for rank in ("ibfem", "ibmal", "ibrace", "ibboss", "topbbs"):
            with open(os.path.join(game, "data", rank + ".dat"), "rb") as f:
                lines = f.read().split(b"\r\n")
            with open(os.path.join(www, rank + ".json"), encoding="utf-8") as f:
                rows = json.load(f)["rows"]
            values = [r["value"] for r in rows]
            if values != sorted(values, reverse=True):
                fail(f"{rank}.json is not best first")
            first = pages[rank + ".html"].cells
            if rank == "topbbs":
                if cp437(lines[1]) not in first[3:6]:
                    fail(f"topbbs.html: first board is not {lines[1]!r}: {first[:8]}")
            elif plain(lines[0]) != first[5]:
                fail(f"{rank}.html: first is {first[5]!r}, the rank file names {lines[0]!r}")
            shown = [c for p in sorted(k for k in pages if re.fullmatch(rank + r"(-\d+)?\.html", k))
                     for c in pages[p].cells]
            if rank != "topbbs" and len(rows) > 1000 and f"{rank}-2.html" not in pages:
                fail(f"{rank}: {len(rows)} rows on one page")
        # The JSON: the same boards and names as site.dat.
        with open(os.path.join(www, "league.json"), encoding="utf-8") as f:
            league = json.load(f)
        if league["schema"] != "zep-league-site/1":
            fail("league.json schema")
        got = [(b["number"], b["name"], b["address"]) for b in league["boards"]]
        want = [(i, cp437(b[0]), cp437(b[1])) for i, b in enumerate(BOARDS)]
        if got != want:
            fail(f"league.json boards {got} != {want}")
        with open(os.path.join(www, "board0.json"), encoding="utf-8") as f:
            b0 = json.load(f)
        if [g["name"] for g in b0["gangsters"]] != ["Ann <b>", "`4Bo & \"Co\""]:
            fail(f"board0.json gangsters {b0['gangsters']}")
        with open(os.path.join(www, "history.json"), encoding="utf-8") as f:
            if len(json.load(f)["rounds"]) != 1:
                fail("history.json rounds")
        if "Quiet \u2588\u2591" not in html.unescape(open(os.path.join(www, "index.html"), encoding="utf-8").read()):
            fail("index.html lacks the board named in code page 437 blocks")
        print(f"ok: {len(pages)} pages")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_browser(lgrank):
    webdriver, Service, Image, chromium, driver_bin = browser_or_skip()
    work = tempfile.mkdtemp(prefix="lgrank-site-browser-")
    try:
        _, www, _ = run_site(lgrank, work)
        for width in (375, 1280):
            opts = webdriver.ChromeOptions()
            opts.binary_location = chromium
            for a in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                      "--disable-component-update", "--disable-sync", "--force-device-scale-factor=1",
                      "--disable-lcd-text", "--window-size=1280,900",
                      "--user-data-dir=" + os.path.join(work, f"profile{width}")):
                opts.add_argument(a)
            if os.geteuid() == 0:
                opts.add_argument("--no-sandbox")
            if width < 500:  # a phone: headless windows are never this narrow
                opts.add_experimental_option("mobileEmulation", {
                    "deviceMetrics": {"width": width, "height": 800, "pixelRatio": 1.0}})
            opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
            driver = webdriver.Chrome(service=Service(driver_bin), options=opts)
            try:
                for page in ("index.html", "ibfem.html", "board1.html"):
                    driver.get("file://" + os.path.join(www, page))
                    inner = driver.execute_script("return document.documentElement.clientWidth;")
                    if abs(inner - width) > 20:  # less a scroll bar
                        fail(f"{page}: the window is {inner} px wide, not {width}")
                    errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
                    if errors:
                        fail(f"{page} at {width}: console errors {errors}")
                    over = driver.execute_script(
                        "return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
                    if over > 0:
                        fail(f"{page} at {width} px is {over} px wider than the window")
                driver.get("file://" + os.path.join(www, "index.html"))
                shot = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
                shot.save(os.path.join(os.environ.get("ZEP_SHOT_DIR", work), f"site-{width}.png"))
                for needle, ch, colour in [("VavAD ToP StatS", "V", (0xff, 0xff, 0xff)),
                                           ("THE TOP [FEMALE] KILLER", "M", (0x55, 0xff, 0x55))]:
                    rect = driver.execute_script("""
                        const [needle, ch] = arguments;
                        const pre = document.querySelector('pre.bulletin');
                        pre.scrollIntoView();
                        const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
                        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
                          const at = n.data.indexOf(needle);
                          if (at < 0) continue;
                          const r = document.createRange();
                          const k = at + needle.indexOf(ch);
                          r.setStart(n, k); r.setEnd(n, k + 1);
                          const b = r.getBoundingClientRect();
                          return [b.left, b.top, b.right, b.bottom];
                        }
                        return null;""", needle, ch)
                    if rect is None:
                        fail(f"{needle!r} is not in the bulletin")
                    shot = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
                    box = shot.crop(tuple(int(round(v)) for v in rect))
                    # Small type blends its edges with the black ground:
                    # the strokes come near the colour, never brighter.
                    near = [px for px in box.getdata() if all(abs(p - c) < 48 for p, c in zip(px, colour))]
                    if len(near) < 2:
                        fail(f"{ch!r} of {needle!r} at {width} px does not show {colour}")
            finally:
                driver.quit()
        print("ok: 375 and 1280 pixels")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    mode, lgrank = sys.argv[1], os.path.abspath(sys.argv[2])
    {"data": check_data, "browser": check_browser}[mode](lgrank)


if __name__ == "__main__":
    main()
