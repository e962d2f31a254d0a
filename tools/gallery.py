#!/usr/bin/python3
"""The screen gallery: every ANSI screen of art/ rendered to PNG with ansilove (Debian's ansilove package),
as a caller's terminal shows it, into docs/gallery/, with an index page docs/gallery/README.md.

    /usr/bin/python3 tools/gallery.py           renders the gallery
    /usr/bin/python3 tools/gallery.py --check   fails when a picture or the index differs from the screens
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
ART = ROOT / "art"
GALLERY = ROOT / "docs" / "gallery"

# What each screen is, for the index; a screen not named here is listed by its name alone.
CAPTIONS = {
    "QARNMAIN": "The main menu", "QARNGAME": "The courtyard of events", "QARNSCOR": "The score boards",
    "SCORLIST": "A score table", "QARNINST": "About the tournament", "EMPTY": "The pack",
    "QARNJOUS": "The joust: introduction", "JOUSINST": "The joust: instructions", "JOUSBACK": "The lists",
    "JOUSSTRT": "The joust: a match begins", "QARNHORS": "The horse race: introduction",
    "HORSINST": "The horse race: instructions", "HORSBACK": "The race course",
    "QARNRIVR": "River rapids: introduction", "RIVRINST": "River rapids: instructions",
    "SIBL0001": "River rapids: the river before the first line", "SIBL0030": "River rapids: the crash",
    "QARNWALL": "Wall scaling: introduction", "WALLINST": "Wall scaling: instructions",
    "WALLBACK": "The tower", "QARNSBOW": "The short bow: introduction", "SBOWINST": "The short bow: instructions",
    "SBOWBACK": "The pigeon shoot", "QARNBOW": "The long bow: introduction", "BOWINST": "The long bow: instructions",
    "BOWBACK": "The long range", "CROSSBOW": "The crossbow: introduction", "CROSINST": "The crossbow: instructions",
    "CROSBACK": "The butts", "QARNAXE": "Axe throwing: introduction", "AXEINST": "Axe throwing: instructions",
    "SIBL0002": "Axe throwing: 25 feet", "SIBL0003": "Axe throwing: 50 feet", "SIBL0004": "Axe throwing: 75 feet",
    "ZEP_0005": "The royal courier", "ZEP_0006": "The life watch: fallen", "ZEP_0007": "Spells",
}
CAPTIONS.update({f"OBJS{n:04d}": f"Item picture {n}" for n in range(100)})


def render(screen, out_dir):
    png = out_dir / f"{screen.stem}.png"
    subprocess.run(["ansilove", "-q", "-o", str(png), str(screen)], check=True, stdout=subprocess.DEVNULL)
    return png


def index(screens):
    lines = ["# The screens", "",
             "Every ANSI screen of `art/` as a caller's terminal shows it, rendered by `tools/gallery.py` with",
             "ansilove. Menus, games and windows write over these pictures where they leave room.", ""]
    for screen in screens:
        caption = CAPTIONS.get(screen.stem, screen.stem)
        lines += [f"## {screen.stem}: {caption}", "", f"![{caption}]({screen.stem}.png)", ""]
    return "\n".join(lines)


def build(out_dir):
    if not shutil.which("ansilove"):
        raise SystemExit("ansilove is missing: apt-get install ansilove")
    screens = sorted(ART.glob("*.ANS"))
    for screen in screens:
        render(screen, out_dir)
    (out_dir / "README.md").write_text(index(screens))
    return screens


def main():
    if "--check" in sys.argv[1:]:
        with tempfile.TemporaryDirectory() as scratch:
            fresh = pathlib.Path(scratch)
            build(fresh)
            wanted = {p.name: p.read_bytes() for p in fresh.iterdir()}
            have = {p.name: p.read_bytes() for p in GALLERY.iterdir()} if GALLERY.is_dir() else {}
            stale = sorted(name for name in wanted.keys() | have.keys() if wanted.get(name) != have.get(name))
            if stale:
                raise SystemExit("the gallery is out of date, run tools/gallery.py: " + ", ".join(stale))
        return
    GALLERY.mkdir(parents=True, exist_ok=True)
    for old in GALLERY.iterdir():
        old.unlink()
    screens = build(GALLERY)
    print(f"{len(screens)} screens rendered into {GALLERY}")


if __name__ == "__main__":
    main()
