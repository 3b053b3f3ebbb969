#!/usr/bin/env python3
"""Builds the content pack from content/ into a stage folder, checks it and installs it
beside the program.

  build_pack.py --source content --stage STAGE --bin BIN --tools TOOLS_DIR [--loose]

The stage holds the loose form of every source: input/ (the engine's files), one folder per
library, and the two binary tables. Installed, input/ becomes data.dat and each library its
"<name>.dat" (ZIP archives written by zelv_pack), or the folders are copied as they are
with --loose. The tables lie beside the program as plain files.
"""
import argparse
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library  # noqa: E402

# The game's libraries in its mount order.
LIBRARIES = ["particles", "main_menu", "main", "other"]
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONTS = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf"]
MARK = ".zelv_loose_content"


def fail(message):
    sys.stderr.write("build_pack: %s\n" % message)
    sys.exit(1)


def run(args):
    result = subprocess.run(args)
    if result.returncode != 0:
        fail("%s failed" % os.path.basename(args[0]))


def engine_files(source, stage):
    """The engine's configuration files: each is parsed (a broken one stops the build) and
    written to input/ under its engine name."""
    inp = os.path.join(stage, "input")
    targets = {"engine.xml": "engine.xml", "DefaultSystemPreferences.xml": "DefaultSystemPreferences.xml",
               "StringTable.xml": "StringTable.xml", "fonts.xml": os.path.join("fonts", "fonts.xml")}
    for src, dst in targets.items():
        path = os.path.join(source, "engine", src)
        try:
            ET.parse(path)
        except (ET.ParseError, OSError) as err:
            fail("%s: %s" % (path, err))
        out = os.path.join(inp, dst)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        shutil.copyfile(path, out)
    for font in FONTS:
        shutil.copyfile(os.path.join(FONT_DIR, font), os.path.join(inp, "fonts", font))
    dialogs(source, inp)


def dialogs(source, inp):
    """texts\\Dialogs.xml from content/texts/dialogs.xml: a wrapper holding one "ADialog" of
    "Dialog" lines in display order, numbered; texts marked table="1" go to StringTable.xml,
    from id 2001 on, and the line refers to them as "|id"."""
    from xml.sax.saxutils import quoteattr
    path = os.path.join(source, "texts", "dialogs.xml")
    try:
        root = library.expand(ET.parse(path).getroot(), {"k": 0}, path)
    except (ET.ParseError, library.SourceError) as err:
        fail("%s: %s" % (path, err))
    table_path = os.path.join(inp, "StringTable.xml")
    table = ET.parse(table_path).getroot()
    next_id = 2001
    lines = []
    for block in root.findall("Block"):
        bid = block.get("id")
        if not bid or not bid.isdigit() or bid != str(int(bid)):
            fail("%s: block id %r must be a plain decimal number" % (path, bid))
        for n, line in enumerate(block.findall("Line"), 1):
            text = line.get("text", "")
            if line.get("table") == "1":
                entry = ET.SubElement(table, "Entry", {"id": str(next_id)})
                ET.SubElement(entry, "Text").text = text
                text = "|%d" % next_id
                next_id += 1
            attrs = [("BlockId", bid), ("Id", str(n))]
            if line.get("left"):
                attrs += [("Text1", text), ("Anim1", line.get("left"))]
            else:
                attrs += [("Text2", text), ("Anim2", line.get("right", ""))]
            if line.get("icon"):
                attrs.append(("IconName", line.get("icon")))
            if line.get("dark"):
                attrs.append(("Dark2", line.get("dark")))
            lines.append("    <Dialog %s/>" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs))
    os.makedirs(os.path.join(inp, "texts"), exist_ok=True)
    with open(os.path.join(inp, "texts", "Dialogs.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Dialogs>\n  <ADialog>\n%s\n  </ADialog>\n</Dialogs>\n'
                % "\n".join(lines))
    ET.ElementTree(table).write(table_path, encoding="utf-8", xml_declaration=True)


def engine_effects(source, stage):
    """The engine's particle effects, effects\\<name>.xml: checked to parse, copied (under each
    name its root's "copies" attribute lists, when it has one)."""
    folder = os.path.join(source, "effects", "engine")
    out = os.path.join(stage, "input", "effects")
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as err:
            fail("%s: %s" % (path, err))
        if root.find("ParticleEffect") is None:
            fail("%s: the root holds no ParticleEffect, so the engine would not take it as an effect" % path)
        # One file may serve several effect names: its root's "copies" lists them.
        copies = root.get("copies", "").split()
        for target in (["%s.xml" % c for c in copies] if copies else [name]):
            shutil.copyfile(path, os.path.join(out, target))


def global_images(source, stage):
    """Pictures read by file name (particle textures): content/images/textures.xml."""
    path = os.path.join(source, "images", "textures.xml")
    if not os.path.exists(path):
        return
    import families
    for e in ET.parse(path).getroot():
        w, h = [int(v) for v in e.get("size", "32 32").split()]
        out = os.path.join(stage, "input", *e.get("file").split("\\"))
        os.makedirs(os.path.dirname(out), exist_ok=True)
        families.render(e.get("family"), w, h, dict(e.attrib), out)


def wallpapers(source, stage, tools):
    """content/images/wallpapers.xml: drawn, then written as colour JPEG files."""
    import families
    path = os.path.join(source, "images", "wallpapers.xml")
    out = os.path.join(stage, "input", "Wallpaper")
    work = os.path.join(stage, "..", "wallpaper-png")
    os.makedirs(out, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    for e in ET.parse(path).getroot():
        w, h = [int(v) for v in e.get("size", "1024 768").split()]
        png = os.path.join(work, "w%s.png" % e.get("n"))
        families.render(e.get("family"), w, h, dict(e.attrib), png)
        run([os.path.join(tools, "zelv_jpeg"), png, os.path.join(out, "SolvennaWallpaper%s.jpg" % e.get("n"))])


def splash(source, stage, tools):
    """The start-up files that lie beside the program, not in the pack: SplashScreens.xml, its
    picture, the white cover it fades from, and the start-up music (never declared in
    Audio.xml). Staged in splash/ and copied beside the program by install() when asked."""
    import families
    out = os.path.join(stage, "splash")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(source, "engine", "SplashScreens.xml")
    try:
        ET.parse(path)
    except (ET.ParseError, OSError) as err:
        fail("%s: %s" % (path, err))
    shutil.copyfile(path, os.path.join(out, "SplashScreens.xml"))
    families.render("splash", 1024, 768, {}, os.path.join(out, "Splash1.png"))
    families.render("solid", 1024, 768, {"color": "white"}, os.path.join(out, "for_fading.png"))
    work = os.path.join(stage, "..", "splash-music")
    if os.path.isdir(work):
        shutil.rmtree(work)
    run([os.path.join(tools, "zelv_sounds"), os.path.join(source, "sounds", "splash.xml"), work])
    oggs = [f for f in os.listdir(os.path.join(work, "Audio")) if f.endswith(".ogg")]
    if len(oggs) != 1:
        fail("sounds/splash.xml: one piece of start-up music expected, found %d" % len(oggs))
    shutil.copyfile(os.path.join(work, "Audio", oggs[0]), os.path.join(out, "KestSplash3.ogg"))


def install(stage, bin_dir, tools, loose, splash):
    os.makedirs(bin_dir, exist_ok=True)
    for table in ("gamedata.bin", "leveldata.bin"):
        shutil.copyfile(os.path.join(stage, table), os.path.join(bin_dir, table))
    for name in os.listdir(os.path.join(stage, "splash")):
        target = os.path.join(bin_dir, name)
        if splash:
            shutil.copyfile(os.path.join(stage, "splash", name), target)
        elif os.path.exists(target):
            os.remove(target)
    for folder in ["input"] + LIBRARIES:
        archive = os.path.join(bin_dir, "data.dat" if folder == "input" else folder + ".dat")
        target = os.path.join(bin_dir, folder)
        if loose:
            if os.path.exists(archive):
                os.remove(archive)
            if os.path.isdir(target):
                shutil.rmtree(target)
            shutil.copytree(os.path.join(stage, folder), target)
            open(os.path.join(target, MARK), "w").close()
        else:
            # A loose copy of an earlier build would be read after the archive: drop it.
            if os.path.exists(os.path.join(target, MARK)):
                shutil.rmtree(target)
            run([os.path.join(tools, "zelv_pack"), os.path.join(stage, folder), archive])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--stage", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--tools", required=True)
    ap.add_argument("--loose", action="store_true")
    ap.add_argument("--splash", action="store_true", help="install the start-up pictures beside the program")
    args = ap.parse_args()

    stage = os.path.join(args.stage, "pack")
    if os.path.isdir(stage):
        shutil.rmtree(stage)
    os.makedirs(os.path.join(stage, "input"))

    engine_files(args.source, stage)
    run([os.path.join(args.tools, "zelv_sounds"), os.path.join(args.source, "sounds", "sounds.xml"),
         os.path.join(stage, "input")])
    run([os.path.join(args.tools, "zelv_tables"), os.path.join(args.source, "data", "gamedata.xml"),
         os.path.join(args.source, "data", "leveldata.xml"), os.path.join(args.source, "data", "names.xml"), stage])
    run([os.path.join(args.tools, "zelv_effects"), os.path.join(args.source, "effects", "effects.xml"),
         os.path.join(stage, "input")])
    engine_effects(args.source, stage)
    global_images(args.source, stage)
    wallpapers(args.source, stage, args.tools)
    splash(args.source, stage, args.tools)
    import island
    with open(os.path.join(stage, "input", "map.dat"), "wb") as f:
        f.write(island.map_bytes())
    sizes = {}
    for name in LIBRARIES:
        try:
            library.Library(name, stage, sizes).build(os.path.join(args.source, "libraries", name + ".xml"))
        except (library.SourceError, ValueError, KeyError) as err:
            fail(str(err))
    run([os.path.join(args.tools, "zelv_check"), stage, os.path.join(args.source, "required.xml")])
    install(stage, args.bin, args.tools, args.loose, args.splash)
    with open(os.path.join(args.stage, "pack.stamp"), "w") as f:
        f.write("built\n")


if __name__ == "__main__":
    main()
