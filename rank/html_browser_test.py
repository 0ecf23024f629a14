#!/usr/bin/python3
"""lgrank's HTML bulletin in a real browser: Debian's chromium, headless,
driven by chromedriver. The page loads without errors, its text is the
bulletin's text line for line, and a screenshot shows known characters in
their DOS colours.

    html_browser_test.py <lgrank binary>

Exit 77 (skipped) when chromium, chromedriver or selenium is missing."""
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

from league_records import browser_or_skip, gangster, site

webdriver, Service, Image, CHROMIUM, DRIVER = browser_or_skip()


def fail(msg):
    print("FAILED: " + msg)
    sys.exit(1)


def main():
    lgrank = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="lgrank-browser-")
    try:
        game = os.path.join(work, "game")
        os.makedirs(os.path.join(game, "data"))
        os.makedirs(os.path.join(game, "ansi"))
        with open(os.path.join(game, "site.dat"), "wb") as f:
            f.write(site(b"Rusty Tap", b"66:100/1", 0) + site(b"Night Owl", b"66:100/0", 1))
        with open(os.path.join(game, "data", "ghetto0.dat"), "wb") as f:
            # 0x82 is e acute in code page 437; the markup characters must show as text.
            f.write(gangster(b"Caf\x82 <MWM> & Co", b"FEMALE", 4242, 900))
            f.write(gangster(b"MMMM WWWW", b"MALE", 77, 1500))
        page = os.path.join(work, "top.html")
        r = subprocess.run([lgrank, "--html", page], cwd=game, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if r.returncode != 0:
            fail(f"lgrank exit {r.returncode}: {r.stderr!r}")
        with open(os.path.join(game, "ansi", "ibtops.ans"), "rb") as f:
            ansi = f.read()
        want_lines = re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", ansi).decode("cp437").split("\r\n")
        if want_lines and want_lines[-1] == "":
            want_lines.pop()

        opts = webdriver.ChromeOptions()
        opts.binary_location = CHROMIUM
        for a in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--force-device-scale-factor=1", "--disable-lcd-text", "--window-size=1000,900",
                  "--user-data-dir=" + os.path.join(work, "profile")):
            opts.add_argument(a)
        if os.geteuid() == 0:
            opts.add_argument("--no-sandbox")  # chromium does not start as root otherwise
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        driver = webdriver.Chrome(service=Service(DRIVER), options=opts)
        try:
            driver.get("file://" + page)
            errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
            if errors:
                fail(f"the page logged errors: {errors}")
            if not driver.title.startswith("VavAD ToP StatS: Night Owl, "):
                fail(f"title {driver.title!r}")
            text = driver.execute_script("return document.querySelector('pre').innerText;")
            got_lines = text.split("\n")
            if got_lines and got_lines[-1] == "":
                got_lines.pop()
            if got_lines != want_lines:
                fail("text differs from the bulletin:\n" + "\n".join(
                    f"{i}: want {w!r}\n{i}:  got {g!r}" for i, (w, g) in
                    enumerate(zip(want_lines + [""] * 40, got_lines + [""] * 40)) if w != g))

            shot = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
            # Each: the text to find, the character in it, its DOS colour.
            checks = [
                ("VavAD ToP StatS", "V", (0xff, 0xff, 0xff)),          # ESC[1;37m white
                ("THE TOP [FEMALE] KILLER", "M", (0x55, 0xff, 0x55)),  # ESC[1;32m light green
                ("Caf\u00e9 <MWM> & Co", "W", (0xff, 0x55, 0xff)),     # ESC[1;35m light magenta
                ("Rusty Tap", "R", (0x55, 0x55, 0xff)),                # ESC[1;34m light blue
                ("4,242", "4", (0xff, 0xff, 0x55)),                     # ESC[1;33m yellow
                ("total kills.", "l", (0x00, 0xaa, 0x00)),             # ESC[0;32m green
            ]
            for needle, ch, colour in checks:
                rect = driver.execute_script("""
                    const [needle, ch] = arguments;
                    const walker = document.createTreeWalker(document.querySelector('pre'), NodeFilter.SHOW_TEXT);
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
                    fail(f"{needle!r} is not on the page")
                box = shot.crop(tuple(int(round(v)) for v in rect))
                counts = {}
                for px in box.getdata():
                    if px != (0, 0, 0):
                        counts[px] = counts.get(px, 0) + 1
                if not counts:
                    fail(f"{ch!r} of {needle!r} shows nothing")
                # Smoothed edges blend the colour with the black ground, so
                # every pixel is the colour or a darker share of it, and the
                # glyph's strokes show the colour itself.
                seen = sorted(counts.items(), key=lambda kv: -kv[1])[:5]
                if counts.get(colour, 0) < 2:
                    fail(f"{ch!r} of {needle!r} does not show {colour}: {seen}")
                for px in counts:
                    if any(p > c for p, c in zip(px, colour)):
                        fail(f"{ch!r} of {needle!r} shows {px}, brighter than {colour}: {seen}")
        finally:
            driver.quit()
        print(f"ok: {len(want_lines)} lines, {len(checks)} colours")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
