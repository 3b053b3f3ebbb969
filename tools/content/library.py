"""Expands a library source (content/libraries/<name>.xml) into the engine's definition
library: libraries.xml, one definitions file, libraries_meta.xml and the pictures it names.

Source elements (attributes in content/README.md):
  Image   one picture of a drawing family and its image definition
  Strip   a picture of N frames side by side, one image definition per frame (atlas
          rectangles) and a movie of N frames showing them in turn, centred on its origin;
          "over" lays one more definition over every frame, centred, at "overscale"
  Button  a CButtonControl movie: the shared skin of its size and colour, a caption, frame 0
          normal and the labels over, down, leave and disabled, each ending with a stop
  Movie   a movie: Label, Event, Child (a library track) and Text (a text track) elements;
          "ramp" / "move" / "scale" give keys per frame, interpolated between the frames named
  Raw     engine definitions copied as they stand
  Meta    libraries_meta entries copied as they stand
A movie's class, material and an image's hit test become nuggets.
"""
import math
import os
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

import draw
import families
import island

# Functions over the island's shapes for "{...}" expressions: a location's box and centre.
SHAPES = {
    "bx": lambda v: island.bounds(v)[0], "by": lambda v: island.bounds(v)[1],
    "bw": lambda v: island.bounds(v)[2], "bh": lambda v: island.bounds(v)[3],
    "cx": lambda v: island.region_centre(v)[0], "cy": lambda v: island.region_centre(v)[1],
    "ex": lambda v, i: island.element_pos(v, i)[0], "ey": lambda v, i: island.element_pos(v, i)[1],
}

FONT = "DejaVu Sans"
TEXT_COLOUR = "0x2A333D"


class SourceError(Exception):
    pass


def _num(value, what, element, file):
    try:
        return float(value)
    except (TypeError, ValueError):
        raise SourceError("%s: <%s name=%r>: %s is not a number: %r"
                          % (file, element.tag, element.get("name"), what, value))


def _fmt(v):
    v = round(float(v), 4)
    return str(int(v)) if v == int(v) else repr(v)


def _keys(spec, default, length, parse):
    """'f:v f:v ...' -> one value per frame 0..length-1, linear between the frames named."""
    if not spec:
        return [default] * length
    points = []
    for part in spec.split():
        f, v = part.split(":", 1)
        points.append((int(f), parse(v)))
    points.sort(key=lambda p: p[0])
    out = []
    for f in range(length):
        if f <= points[0][0]:
            out.append(points[0][1])
        elif f >= points[-1][0]:
            out.append(points[-1][1])
        else:
            for (fa, va), (fb, vb) in zip(points, points[1:]):
                if fa <= f <= fb:
                    t = (f - fa) / float(fb - fa) if fb > fa else 0
                    out.append(tuple(a + (b - a) * t for a, b in zip(va, vb)))
                    break
    return out


def _pair(v):
    x, y = v.split(",")
    return (float(x), float(y))


def _one(v):
    return (float(v),)


def _substitute(text, env, file):
    """'{expr}' parts of an attribute, evaluated over the Repeat variables (whole numbers)."""
    out, i = "", 0
    while True:
        j = text.find("{", i)
        if j < 0:
            return out + text[i:]
        k = text.find("}", j)
        if k < 0:
            raise SourceError("%s: unclosed '{' in %r" % (file, text))
        expr = text[j + 1:k]
        if not all(c.isalnum() or c in " _+-*/%()," for c in expr):
            raise SourceError("%s: %r is not an expression over the Repeat variables" % (file, expr))
        try:
            value = eval(expr, {"__builtins__": {}}, env)
        except Exception as err:  # the source's own mistake, reported with its text
            raise SourceError("%s: {%s}: %s" % (file, expr, err))
        if isinstance(value, float) and value == int(value):
            value = int(value)
        out += text[i:j] + str(value)
        i = k + 1


def expand(element, env, file):
    """Copies the tree with every <Repeat var="v" from="a" to="b"> (or values="x y z")
    replaced by its children once per value, "{...}" in attributes and texts filled in."""
    copy = ET.Element(element.tag, {k: _substitute(v, env, file) for k, v in element.attrib.items()})
    copy.text = _substitute(element.text, env, file) if element.text and "{" in element.text else element.text
    for child in element:
        copy.extend(_expand_child(child, env, file))
    return copy


def _expand_child(child, env, file):
    if child.tag != "Repeat":
        return [expand(child, env, file)]
    var = child.get("var", "i")
    if child.get("values"):
        values = [int(v) if v.lstrip("-").isdigit() else v for v in child.get("values").split()]
    else:
        values = range(int(_substitute(child.get("from", "0"), env, file)),
                       int(_substitute(child.get("to", "0"), env, file)) + 1)
    out = []
    for v in values:
        inner = dict(env)
        inner[var] = v
        for grand in child:
            out.extend(_expand_child(grand, inner, file))
    return out


class Library:
    def __init__(self, name, stage, sizes):
        self.name = name
        self.stage = stage
        self.sizes = sizes          # definition name -> (w, h), shared by all libraries
        self.defs = []              # XML text of each Definition
        self.meta = []              # XML text of each meta Definition entry
        self.names = []
        self.skins = {}

    # ---- pictures

    def picture(self, file_name, family, w, h, params):
        path = os.path.join(self.stage, self.name, *file_name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        families.render(family, w, h, params, path)

    def image_def(self, name, src, w, h, bi=None):
        self.names.append(name)
        self.sizes[name] = (w, h)
        extra = ' bi="%s"' % bi if bi else ""
        self.defs.append('  <Definition type="image" name=%s src=%s%s/>' % (quoteattr(name), quoteattr(src), extra))

    def nuggets(self, name, body, track=None):
        if track:
            self.meta.append('  <Definition name=%s><Instance name=%s><Nuggets>%s</Nuggets></Instance></Definition>'
                             % (quoteattr(name), quoteattr(track), body))
        else:
            self.meta.append('  <Definition name=%s><Nuggets>%s</Nuggets></Definition>' % (quoteattr(name), body))

    def class_nuggets(self, name, e):
        body = ""
        if e.get("class"):
            body += "<MovieClass><MovieClassName>%s</MovieClassName></MovieClass>" % e.get("class")
        if e.get("material"):
            body += "<Material><Material>%s</Material></Material>" % e.get("material")
        if e.get("hit"):
            body += "<HitTestType><HitTest>%s</HitTest></HitTestType>" % e.get("hit")
        if body:
            self.nuggets(name, body)

    # ---- elements

    def on_image(self, e, file):
        name = e.get("name")
        w, h = [int(_num(v, "size", e, file)) for v in e.get("size", "64 64").split()]
        src = e.get("file") or "images\\%s\\%s.png" % (self.name, name.replace(".png", ""))
        self.picture(src, e.get("family", "solid"), w, h, dict(e.attrib))
        if e.get("def", "1") != "0":
            self.image_def(name, src, w, h)
            self.class_nuggets(name, e)

    def on_strip(self, e, file):
        name = e.get("name")
        w, h = [int(_num(v, "size", e, file)) for v in e.get("size", "50 50").split()]
        frames = int(e.get("frames", "2"))
        src = "images\\%s\\%s.png" % (self.name, name)
        path = os.path.join(self.stage, self.name, "images", self.name, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Each frame drawn by the family with frame=k, then placed side by side.
        import cairo
        strip = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * frames, h)
        ctx = cairo.Context(strip)
        for k in range(frames):
            params = dict(e.attrib)
            params["frame"] = str(k)
            one = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
            c1 = cairo.Context(one)
            c1.set_antialias(cairo.ANTIALIAS_BEST)
            families.FAMILIES[e.get("family", "chip")](c1, w, h, params)
            ctx.set_source_surface(one, k * w, 0)
            ctx.paint()
        strip.write_to_png(path)
        tracks = []
        for k in range(frames):
            fname = "%s_f%d" % (name, k)
            self.image_def(fname, src, w, h, "%d %d %d %d %d 0 0 0" % (w, h, w, h, k * w))
            tracks.append('    <Instance type="library" instancename="img%d" definition=%s depth="%d" create="%d" '
                          'death="%d" regx="%s" regy="%s"><Frame alpha="100" transform="1,0,0,1,0,0"/></Instance>'
                          % (k, quoteattr(fname), k + 1, k, k + 1, _fmt(w / 2.0), _fmt(h / 2.0)))
        over = e.get("over")
        if over:
            # One definition over every frame, centred (a chip's resource picture).
            if over not in self.sizes:
                raise SourceError("%s: strip %r: over=%r, whose size is not known" % (file, name, over))
            ow, oh = self.sizes[over]
            s = _fmt(float(e.get("overscale", "1")))
            tracks.append('    <Instance type="library" instancename="over" definition=%s depth="%d" create="0" '
                          'death="%d" regx="%s" regy="%s">%s</Instance>'
                          % (quoteattr(over), frames + 1, frames, _fmt(ow / 2.0), _fmt(oh / 2.0),
                             '<Frame alpha="100" transform="%s,0,0,%s,0,0"/>' % (s, s) * frames))
        self.movie_def(name, frames, 30, ['    <Event frame="0" type="stop"/>'], tracks, (w, h))
        self.class_nuggets(name, e)

    def movie_def(self, name, length, fps, head, tracks, size=None):
        self.names.append(name)
        if size:
            self.sizes[name] = size
        self.defs.append('  <Definition type="movie" name=%s length="%d" fps="%d">\n%s\n  </Definition>'
                         % (quoteattr(name), length, fps, "\n".join(head + tracks)))

    # Captions: light on dark skins, dark on light ones.
    CAPTIONS = {"0xFFFFFF": (1.0, 1.0, 1.0), "0x2A1D10": (0.165, 0.114, 0.063)}

    def skin(self, w, h, colour, disabled="grey"):
        """The skin strip of a button and the caption colour that reads on every look of it:
        the better of light and dark captions, the skin darkened or lightened step by step
        until its caption stands at 4.5:1 or more. disabled="current": the disabled look is
        that of the chosen one of a row of tabs (the code disables the open page's tab)."""
        key = (w, h, colour, disabled)
        if key not in self.skins:
            base = "sp_skin_btn_%dx%d_%s" % (w, h, colour.lstrip("#")) + ("_tab" if disabled == "current" else "")
            src = "images\\%s\\%s.png" % (self.name, base)
            import cairo
            states = ["normal", "over", "down", "disabled"]

            def looks(c, caption):
                grey = "0.3" if caption == "0xFFFFFF" else "0.82"
                out = []
                for state in states:
                    one = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
                    c1 = cairo.Context(one)
                    c1.set_antialias(cairo.ANTIALIAS_BEST)
                    look = "current" if state == "disabled" and disabled == "current" else state
                    draw.fam_button(c1, w, h, {"state": look, "color": c, "disabled": grey})
                    one.flush()
                    out.append(one)
                return out

            def reading(surfaces, caption):
                # where a caption's letters stand: the middle of the skin
                rgb = self.CAPTIONS[caption]
                gh = min(h - 4, int(1.2 * max(12, h // 2 - 2)))
                top = 1 + (h - 4 - gh) // 2
                return min(draw.worst_contrast(o, rgb, int(w * 0.1), top, int(w * 0.9), top + gh) for o in surfaces)

            rgb = draw.colour(colour)
            best = None
            for step in range(12):
                for caption, f in (("0xFFFFFF", -0.08 * step), ("0x2A1D10", 0.08 * step)):
                    c = draw.shade(rgb, f)
                    hexc = "#%02x%02x%02x" % tuple(int(round(v * 255)) for v in c[:3])
                    surfaces = looks(hexc, caption)
                    score = reading(surfaces, caption)
                    if best is None or score > best[0]:
                        best = (score, caption, surfaces)
                if best[0] >= 4.9:  # a margin over the checker's 4.5
                    break
            _, caption, surfaces = best
            strip = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * 4, h)
            ctx = cairo.Context(strip)
            for i, one in enumerate(surfaces):
                ctx.set_source_surface(one, i * w, 0)
                ctx.paint()
            path = os.path.join(self.stage, self.name, *src.split("\\"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            strip.write_to_png(path)
            for i, state in enumerate(states):
                self.image_def("%s_%s" % (base, state), src, w, h, "%d %d %d %d %d 0 0 0" % (w, h, w, h, i * w))
            self.skins[key] = (base, caption)
        return self.skins[key]

    def on_button(self, e, file):
        name = e.get("name")
        w, h = [int(_num(v, "size", e, file)) for v in e.get("size", "160 48").split()]
        base, caption = self.skin(w, h, e.get("color", "leaf"), e.get("disabled", "grey"))
        # frame 0 normal; over 1-3, down 4-6, leave 7-9, disabled 10-12, each ending with a stop
        looks = [("normal", 0, 1)] + [(s, 1 + 3 * i, 3) for i, s in enumerate(["over", "down", "normal", "disabled"])]
        head = ['    <Label name="over" frame="1"/>', '    <Label name="down" frame="4"/>',
                '    <Label name="leave" frame="7"/>', '    <Label name="disabled" frame="10"/>',
                '    <Event frame="0" type="stop"/>', '    <Event frame="3" type="stop"/>',
                '    <Event frame="6" type="stop"/>', '    <Event frame="9" type="stop"/>',
                '    <Event frame="12" type="stop"/>']
        tracks = []
        for i, (state, start, count) in enumerate(looks):
            tracks.append('    <Instance type="library" instancename="skin%d" definition="%s_%s" depth="%d" create="%d" '
                          'death="%d" regx="%s" regy="%s"><Frame alpha="100" transform="1,0,0,1,0,0"/></Instance>'
                          % (i, base, state, i + 1, start, start + count, _fmt(w / 2.0), _fmt(h / 2.0)))
        length = 13
        if e.get("blink") == "1":
            # "blink": normal and over looks in turn, ending on the normal look
            head += ['    <Label name="blink" frame="13"/>', '    <Event frame="24" type="stop"/>']
            looks += [("over" if k % 2 == 0 else "normal", 13 + 3 * k, 3) for k in range(4)]
            length = 25
        size = int(e.get("textsize", str(max(12, h // 2 - 2))))
        dy = [0] + [0, 0, 0] * 1 + [2, 2, 2] + [0] * (length - 7)
        keys = "".join('<Frame alpha="100" transform="1,0,0,1,%s,%s"/>'
                       % (_fmt(-w / 2.0 + 2), _fmt(-h / 2.0 + 2 + dy[f] - 1)) for f in range(length))
        for i, (state, start, count) in enumerate(looks[5:], 5):  # the blink looks
            tracks.append('    <Instance type="library" instancename="skin%d" definition="%s_%s" depth="%d" create="%d" '
                          'death="%d" regx="%s" regy="%s"><Frame alpha="100" transform="1,0,0,1,0,0"/></Instance>'
                          % (i, base, state, i + 1, start, start + count, _fmt(w / 2.0), _fmt(h / 2.0)))
        tracks.append('    <Instance type="text" instancename=%s text=%s face="%s" size="%d" color="%s" '
                      'align="center" valign="center" width="%d" height="%d" depth="20" create="0" death="%d" '
                      'regx="0" regy="0">%s</Instance>'
                      % (quoteattr(e.get("captionname", "caption")), quoteattr(e.get("caption", "")), FONT, size,
                         e.get("textcolor", caption), w, h - 4, length, keys))
        self.movie_def(name, length, 30, head, tracks, (w, h))
        if not e.get("class"):
            e.set("class", "CButtonControl")
        self.class_nuggets(name, e)

    def on_movie(self, e, file):
        name = e.get("name")
        length = int(_num(e.get("length", "1"), "length", e, file))
        fps = int(_num(e.get("fps", "30"), "fps", e, file))
        head = []
        for c in e:
            if c.tag == "Label":
                marker = ' marker="1"' if c.get("marker") == "1" else ""
                head.append('    <Label name=%s frame="%s"%s/>' % (quoteattr(c.get("name")), c.get("frame"), marker))
            elif c.tag == "Event":
                target = ' targetframe=%s' % quoteattr(c.get("target")) if c.get("target") else ""
                head.append('    <Event frame="%s" type="%s"%s/>' % (c.get("frame"), c.get("type"), target))
        tracks = []
        depth = 0
        for c in e:
            if c.tag not in ("Child", "Text"):
                continue
            depth += 1
            create = int(c.get("create", "0"))
            death = int(c.get("death", str(length)))
            n = max(1, death - create)
            alphas = _keys(c.get("ramp"), (float(c.get("alpha", "100")),), n, _one)
            pos = _keys(c.get("move"), (float(c.get("x", "0")), float(c.get("y", "0"))), n, _pair)
            sc = _keys(c.get("scale"), (float(c.get("sx", "1")), float(c.get("sy", c.get("sx", "1")))), n, _pair)
            colour = ' color="%s"' % c.get("tint") if c.get("tint") else ""
            shift = 2 if c.tag == "Text" else 0
            keys = "".join('<Frame alpha="%s"%s transform="%s,0,0,%s,%s,%s"/>'
                           % (_fmt(alphas[f][0]), colour, _fmt(sc[f][0]), _fmt(sc[f][1]),
                              _fmt(pos[f][0] + shift), _fmt(pos[f][1] + shift)) for f in range(n))
            regx, regy = c.get("regx", "0"), c.get("regy", "0")
            if c.tag == "Child":
                d = c.get("def")
                if c.get("anchor") == "center":
                    if d not in self.sizes:
                        raise SourceError("%s: movie %r, child %r: centred on %r, whose size is not known"
                                          % (file, name, c.get("name"), d))
                    regx, regy = _fmt(self.sizes[d][0] / 2.0), _fmt(self.sizes[d][1] / 2.0)
                tracks.append('    <Instance type="library" instancename=%s definition=%s depth="%d" create="%d" '
                              'death="%d" regx="%s" regy="%s">%s</Instance>'
                              % (quoteattr(c.get("name")), quoteattr(d), depth, create, death, regx, regy, keys))
                body = ""
                if c.get("class"):
                    body += "<MovieClass><MovieClassName>%s</MovieClassName></MovieClass>" % c.get("class")
                if c.get("material"):
                    body += "<Material><Material>%s</Material></Material>" % c.get("material")
                if body:
                    self.nuggets(name, body, c.get("name"))
            else:
                bold = ' bold="1"' if c.get("bold") == "1" else ""
                # An outline: copies in its colour round the text, under it, each moved by the
                # ring's offset at the text's scale of that frame (text tracks have no
                # registration point), so that the ring grows and shrinks with it.
                if c.get("outline"):
                    size = float(c.get("size", "20"))
                    r = float(c.get("outlinewidth", str(max(2.0, size / 16.0))))
                    ring = [(r * math.cos(k * math.pi / 4), r * math.sin(k * math.pi / 4)) for k in range(8)]
                    ring.append((r * 0.5, r * 1.5))  # a little shadow below
                    for k, (dx, dy) in enumerate(ring):
                        ring_keys = "".join(
                            '<Frame alpha="%s"%s transform="%s,0,0,%s,%s,%s"/>'
                            % (_fmt(alphas[f][0]), colour, _fmt(sc[f][0]), _fmt(sc[f][1]),
                               _fmt(pos[f][0] + shift + dx * sc[f][0]), _fmt(pos[f][1] + shift + dy * sc[f][1]))
                            for f in range(n))
                        tracks.append('    <Instance type="text" instancename=%s text=%s face="%s" size="%s" '
                                      'color="%s"%s align="%s" valign="%s" width="%s" height="%s" depth="%d" '
                                      'create="%d" death="%d" regx="%s" regy="%s">%s</Instance>'
                                      % (quoteattr("%s_ring%d" % (c.get("name"), k)), quoteattr(c.get("text", "")),
                                         c.get("face", FONT), c.get("size", "20"), c.get("outline"), bold,
                                         c.get("align", "center"), c.get("valign", "center"), c.get("width", "200"),
                                         c.get("height", "40"), depth, create, death, regx, regy, ring_keys))
                        depth += 1
                tracks.append('    <Instance type="text" instancename=%s text=%s face="%s" size="%s" color="%s"%s '
                              'align="%s" valign="%s" width="%s" height="%s" depth="%d" create="%d" death="%d" '
                              'regx="%s" regy="%s">%s</Instance>'
                              % (quoteattr(c.get("name")), quoteattr(c.get("text", "")), c.get("face", FONT),
                                 c.get("size", "20"), c.get("color", TEXT_COLOUR), bold, c.get("align", "center"),
                                 c.get("valign", "center"), c.get("width", "200"), c.get("height", "40"), depth,
                                 create, death, regx, regy, keys))
        size = None
        if e.get("size"):
            size = tuple(int(v) for v in e.get("size").split())
        self.movie_def(name, length, fps, head, tracks, size)
        self.class_nuggets(name, e)

    def on_raw(self, e, file):
        for d in e:
            self.names.append(d.get("name"))
            self.defs.append("  " + ET.tostring(d, encoding="unicode").strip())

    def on_meta(self, e, file):
        for d in e:
            self.meta.append("  " + ET.tostring(d, encoding="unicode").strip())

    def build(self, source_file):
        try:
            root = ET.parse(source_file).getroot()
        except ET.ParseError as err:
            raise SourceError("%s: %s" % (source_file, err))
        root = expand(root, dict(SHAPES), source_file)
        handlers = {"Image": self.on_image, "Strip": self.on_strip, "Button": self.on_button,
                    "Movie": self.on_movie, "Raw": self.on_raw, "Meta": self.on_meta}
        for e in root:
            if e.tag not in handlers:
                raise SourceError("%s: unknown element <%s>" % (source_file, e.tag))
            handlers[e.tag](e, source_file)
        out = os.path.join(self.stage, self.name)
        os.makedirs(out, exist_ok=True)
        defs_file = "%s_defs.xml" % self.name
        with open(os.path.join(out, "libraries.xml"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<libraries>\n  <library file="%s"/>\n</libraries>\n'
                    % defs_file)
        with open(os.path.join(out, defs_file), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<Definitions>\n%s\n</Definitions>\n' % "\n".join(self.defs))
        with open(os.path.join(out, "libraries_meta.xml"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<Meta>\n%s\n</Meta>\n' % "\n".join(self.meta))
        return self.names
