"""The birds: the most from one body plan (bird) with their own colours and marks, the owls from
another, and the ones whose shape is their own."""
import cairo

from animal_drawing import eye, INK, oval, paint, poly, rgb, shade_rgb, stroke


def bird(ctx, body, belly, head, bill, legs=rgb("#6b5a4a"), bill_len=10, bill_down=0.0,
         neck=0.0, leg_len=10, tail=10, crest=False, upright=0.0, cap=None, wing=None, eye_ring=None,
         on_water=False, stripe=None, size=1.0):
    """A bird standing (or swimming) facing right."""
    ctx.save()
    ctx.translate(50, 40)
    ctx.scale(size, size)
    ctx.translate(-50, -40)
    by = 42 - leg_len * 0.5
    if on_water:
        by = 48
    hx, hy = 68 + neck * 0.35, by - 14 - neck
    if not on_water:
        for dx in (-4, 3):
            stroke(ctx, [(46 + dx, by + 8), (46 + dx, by + 10 + leg_len), (50 + dx, by + 11 + leg_len)], legs, 1.8)
    # tail
    poly(ctx, [(30, by - 2 - upright * 6), (30 - tail, by - 6 - upright * 10 + tail * 0.2),
               (30 - tail, by + 2 - upright * 6 + tail * 0.4), (32, by + 5)])
    paint(ctx, wing or body)
    # neck
    if neck > 0:
        ctx.move_to(58, by - 6)
        ctx.curve_to(hx - 8, by - 12, hx - 6, hy + 6, hx - 4, hy)
        ctx.line_to(hx + 5, hy + 2)
        ctx.curve_to(hx + 4, hy + 10, hx, by - 8, 66, by + 2)
        ctx.close_path()
        paint(ctx, head if cap is None else body)
    oval(ctx, 48, by, 22, 12, -upright * 0.7)
    paint(ctx, body)
    oval(ctx, 52, by + 5, 14, 6.5, -upright * 0.7)
    paint(ctx, belly, None)
    if wing:
        oval(ctx, 44, by - 2, 14, 7, -0.15 - upright * 0.6)
        paint(ctx, wing)
    # bill
    bx = hx + 7
    poly(ctx, [(bx - 1, hy - 2.2), (bx + bill_len, hy + bill_down), (bx - 1, hy + 2.6)])
    paint(ctx, bill, INK, 1.0)
    oval(ctx, hx, hy, 9, 8)
    paint(ctx, head)
    if cap:
        ctx.save()
        oval(ctx, hx, hy, 9, 8)
        ctx.clip()
        ctx.rectangle(hx - 10, hy - 10, 20, 7)
        ctx.set_source_rgba(*cap)
        ctx.fill()
        ctx.restore()
        oval(ctx, hx, hy, 9, 8)
        ctx.set_source_rgba(*INK)
        ctx.set_line_width(1.4)
        ctx.stroke()
    if crest:
        poly(ctx, [(hx - 5, hy - 6), (hx - 9, hy - 15), (hx + 1, hy - 7)])
        paint(ctx, head)
    if eye_ring:
        oval(ctx, hx + 3, hy - 1, 3.2, 3.2)
        paint(ctx, eye_ring, None)
    if stripe:
        stripe(ctx, by, hx, hy)
    eye(ctx, hx + 3, hy - 1, 1.6)
    if on_water:
        ctx.rectangle(12, by + 8, 80, 10)
        ctx.set_source_rgba(*rgb("#3b8bb5", 0.85))
        ctx.fill()
        for x in (18, 40, 64, 84):
            stroke(ctx, [(x - 5, by + 9), (x + 5, by + 9)], rgb("#d6eef8"), 1.2)
    ctx.restore()


def owl(ctx, body, face, rim):
    """An owl seen from the front, as owls are known."""
    poly(ctx, [(40, 66), (50, 72), (60, 66)])
    paint(ctx, body)
    oval(ctx, 50, 46, 20, 24)
    paint(ctx, body)
    oval(ctx, 50, 52, 12, 14)
    paint(ctx, rgb("#f5ead6"), None)
    for k in range(5):
        stroke(ctx, [(44 + k * 3, 46 + (k % 2) * 6), (45 + k * 3, 48 + (k % 2) * 6)], rgb("#8a6a4a"), 1.2)
    ctx.move_to(50, 18)
    ctx.curve_to(62, 10, 74, 18, 70, 30)
    ctx.curve_to(66, 40, 54, 42, 50, 44)
    ctx.curve_to(46, 42, 34, 40, 30, 30)
    ctx.curve_to(26, 18, 38, 10, 50, 18)
    ctx.close_path()
    paint(ctx, face, rim, 2.0)
    for x in (41, 59):
        oval(ctx, x, 28, 5, 5)
        paint(ctx, rgb("#1b1b1b"), None)
        oval(ctx, x + 1, 27, 1.2, 1.2)
        paint(ctx, (1, 1, 1, 1), None)
    poly(ctx, [(48, 33), (52, 33), (50, 39)])
    paint(ctx, rgb("#d9a441"), None)
    for x in (44, 56):
        stroke(ctx, [(x, 68), (x, 71)], rgb("#6b5a4a"), 2.0)


def heron_stripe(ctx, by, hx, hy):
    stroke(ctx, [(hx - 1, hy - 2), (hx - 12, hy - 1)], INK, 2.2)


def eye_stripe(ctx, by, hx, hy):
    stroke(ctx, [(hx + 8, hy - 1), (hx - 8, hy)], INK, 2.4)


def woodpecker_marks(ctx, by, hx, hy):
    oval(ctx, 38, by - 2, 8, 4, -0.2)
    paint(ctx, (1, 1, 1, 1), None)
    oval(ctx, 30, by + 7, 5, 3)
    paint(ctx, rgb("#d62b2b"), None)


def mallard_marks(ctx, by, hx, hy):
    stroke(ctx, [(hx - 7, hy + 6), (hx + 1, hy + 8)], (1, 1, 1, 1), 2.2)


def jay_marks(ctx, by, hx, hy):
    for k in range(4):
        ctx.rectangle(40 + k * 3, by - 6, 3, 5)
        ctx.set_source_rgba(*(rgb("#2f6bd8") if k % 2 == 0 else INK))
        ctx.fill()


def kestrel_marks(ctx, by, hx, hy):
    for x, y in ((40, by - 4), (48, by - 6), (44, by + 1), (52, by - 1)):
        oval(ctx, x, y, 1.6, 1.2)
        paint(ctx, INK, None)


def gannet_marks(ctx, by, hx, hy):
    poly(ctx, [(28, by - 4), (40, by - 2), (32, by + 2)])
    paint(ctx, INK, None)


def _streaks(ctx, points, colour, length=2.6, width=1.1):
    for x, y in points:
        stroke(ctx, [(x, y), (x - length * 0.4, y + length)], colour, width)


def grass_tuft(ctx, x, y, spread=14, colour=rgb("#6f9a3a")):
    for k in range(7):
        t = (k - 3) / 3.0
        ctx.move_to(x + t * spread * 0.4, y)
        ctx.curve_to(x + t * spread * 0.6, y - 8, x + t * spread, y - 12, x + t * spread * 1.2, y - 16 + abs(t) * 5)
        ctx.set_source_rgba(*colour)
        ctx.set_line_width(1.6)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()


def meadow_pipit(ctx):
    """A slim, streaky pipit on a grass tuft, its long tail edged white and its hind claw long."""
    brown, buff, dark = rgb("#9a8257"), rgb("#f2e2bd"), rgb("#4a3a24")
    legs = rgb("#e3a98a")
    for dx in (-3, 3):
        stroke(ctx, [(50 + dx, 46), (51 + dx, 58), (56 + dx, 59)], legs, 1.5)
        stroke(ctx, [(51 + dx, 58), (44 + dx, 60)], legs, 1.2)  # the long hind claw
    grass_tuft(ctx, 52, 64, 16)
    poly(ctx, [(36, 41), (10, 50), (11, 54), (38, 46)])
    paint(ctx, rgb("#7d6a45"))
    stroke(ctx, [(11, 53), (36, 45)], (1, 1, 1, 1), 1.2)
    oval(ctx, 52, 40, 19, 8.5, -0.22)
    paint(ctx, brown)
    ctx.save()
    oval(ctx, 52, 40, 19, 8.5, -0.22)
    ctx.clip()
    oval(ctx, 58, 47, 16, 7, -0.22)
    ctx.set_source_rgba(*buff)
    ctx.fill()
    ctx.restore()
    _streaks(ctx, [(40, 36), (46, 33), (52, 31), (44, 38), (50, 35), (57, 32)], dark, 3.0, 1.2)
    _streaks(ctx, [(58, 40), (63, 38), (55, 43), (61, 43), (66, 41), (52, 45)], dark, 2.2, 1.3)
    oval(ctx, 71, 30, 7, 6.2)
    paint(ctx, brown)
    poly(ctx, [(77, 28.5), (87, 30.5), (77, 32)])
    paint(ctx, rgb("#5a4630"), INK, 0.8)
    stroke(ctx, [(66, 27), (75, 26.5)], buff, 1.4)  # pale brow
    eye(ctx, 73, 29.5, 1.4)


def skylark(ctx):
    """A skylark in song flight: hovering with broad wings raised, crest up, bill open, its
    tail spread and edged white."""
    body, buff, dark = rgb("#9c7a52"), rgb("#efe0c0"), rgb("#4e3b25")
    # the far wing, raised behind: broad, its tip fingered
    ctx.move_to(50, 36)
    ctx.curve_to(44, 26, 36, 14, 32, 6)
    ctx.curve_to(38, 6, 42, 8, 44, 10)
    ctx.curve_to(48, 12, 52, 18, 58, 34)
    ctx.close_path()
    paint(ctx, shade_rgb(body, -0.25))
    # the tail, spread in a fan below the body
    ctx.move_to(42, 46)
    ctx.line_to(28, 58)
    ctx.curve_to(32, 63, 38, 64, 42, 62)
    ctx.line_to(46, 50)
    ctx.close_path()
    paint(ctx, rgb("#7a5d3c"))
    stroke(ctx, [(28.5, 58.5), (31, 61.5)], (1, 1, 1, 1), 1.4)
    # legs hanging
    for dx in (0, 4):
        stroke(ctx, [(54 + dx, 48), (52 + dx, 56)], rgb("#c99a70"), 1.3)
    oval(ctx, 54, 42, 15, 8, -0.5)
    paint(ctx, body)
    ctx.save()
    oval(ctx, 54, 42, 15, 8, -0.5)
    ctx.clip()
    oval(ctx, 60, 48, 12, 6, -0.5)
    ctx.set_source_rgba(*buff)
    ctx.fill()
    ctx.restore()
    _streaks(ctx, [(60, 42), (64, 39), (57, 46)], dark, 2.2, 1.2)
    # the near wing, raised high, its trailing edge pale
    ctx.move_to(52, 38)
    ctx.curve_to(54, 24, 58, 10, 70, 4)
    ctx.curve_to(72, 12, 70, 26, 62, 38)
    ctx.close_path()
    paint(ctx, body)
    stroke(ctx, [(70, 5), (71, 14), (68, 26), (62, 37)], buff, 1.6)
    for k in range(3):
        stroke(ctx, [(56 + k * 3, 34 - k * 2), (60 + k * 3, 18 - k * 4)], dark, 0.9)
    # head with its crest raised, singing
    oval(ctx, 68, 32, 6.5, 6)
    paint(ctx, body)
    poly(ctx, [(64, 27), (62, 19), (69, 26)])
    paint(ctx, body)
    poly(ctx, [(73, 30), (81, 27), (74, 31.5)])
    paint(ctx, rgb("#6b5a45"), INK, 0.8)
    poly(ctx, [(73, 32.5), (80, 35), (74, 33.5)])
    paint(ctx, rgb("#6b5a45"), INK, 0.8)
    eye(ctx, 70, 30.5, 1.3)
    # its song
    for k, (x, y) in enumerate(((86, 24), (92, 30))):
        ctx.arc(x, y, 3 + k, -0.9, 0.9)
        ctx.set_source_rgba(*rgb("#6b5a45", 0.8))
        ctx.set_line_width(1.1)
        ctx.stroke()


def wren(ctx):
    """A tiny round wren on a mossy stone, its short tail cocked straight up."""
    body, dark, pale = rgb("#8a5a34"), rgb("#3e2716"), rgb("#c9a27a")
    oval(ctx, 52, 64, 20, 7)
    paint(ctx, rgb("#8d8f86"))
    oval(ctx, 48, 59, 12, 3.2)
    paint(ctx, rgb("#7aa04a"), None)
    for dx in (-3, 3):
        stroke(ctx, [(52 + dx, 50), (53 + dx, 58)], rgb("#a07a5a"), 1.5)
    # the tail, up and a little back, barred
    poly(ctx, [(40, 38), (33, 14), (39, 12), (46, 36)])
    paint(ctx, body)
    for y in (18, 23, 28, 33):
        stroke(ctx, [(35 + (y - 14) * 0.28, y), (40.5 + (y - 14) * 0.28, y - 1)], dark, 1.0)
    oval(ctx, 52, 42, 15, 11.5)
    paint(ctx, body)
    ctx.save()
    oval(ctx, 52, 42, 15, 11.5)
    ctx.clip()
    oval(ctx, 58, 49, 11, 6)
    ctx.set_source_rgba(*pale)
    ctx.fill()
    for k in range(6):  # barred wing and flank
        stroke(ctx, [(40 + k * 3.5, 38 + (k % 2)), (42 + k * 3.5, 42 + (k % 2))], dark, 1.0)
    ctx.restore()
    oval(ctx, 64, 34, 7, 6.5)
    paint(ctx, body)
    ctx.move_to(70, 33)
    ctx.curve_to(74, 33, 77, 34, 79, 36)
    ctx.curve_to(76, 35.5, 73, 35.5, 70, 35.5)
    ctx.close_path()
    paint(ctx, rgb("#4a3524"), INK, 0.8)
    stroke(ctx, [(59, 31), (69, 30.5)], rgb("#eadbc0"), 1.4)  # pale brow
    eye(ctx, 66, 33.5, 1.3)


def sand_martin(ctx):
    """A sand martin flying past its colony's bank: long swept wings, a short forked tail, a
    brown band across its white breast."""
    # the sandy bank and its burrows
    ctx.move_to(4, 72)
    ctx.line_to(6, 56)
    ctx.curve_to(30, 50, 70, 52, 96, 56)
    ctx.line_to(96, 72)
    ctx.close_path()
    paint(ctx, rgb("#d9b77a"))
    for x, y in ((22, 62), (42, 60), (62, 63), (80, 61)):
        oval(ctx, x, y, 4, 3)
        paint(ctx, rgb("#3b2a18"), None)
    back, white, band = rgb("#7a5f45"), rgb("#fbf8f2"), rgb("#8a6a4a")
    # far wing, swept back behind the body
    ctx.move_to(52, 30)
    ctx.curve_to(42, 20, 30, 14, 14, 12)
    ctx.curve_to(28, 20, 40, 28, 48, 34)
    ctx.close_path()
    paint(ctx, shade_rgb(back, -0.25))
    # forked tail
    poly(ctx, [(36, 36), (20, 32), (28, 37), (18, 42), (36, 40)])
    paint(ctx, back)
    oval(ctx, 52, 36, 17, 6, -0.05)
    paint(ctx, white)
    ctx.save()
    oval(ctx, 52, 36, 17, 6, -0.05)
    ctx.clip()
    ctx.rectangle(30, 26, 50, 8)
    ctx.set_source_rgba(*back)
    ctx.fill()
    ctx.rectangle(60, 33, 5, 10)
    ctx.set_source_rgba(*band)
    ctx.fill()
    ctx.restore()
    oval(ctx, 52, 36, 17, 6, -0.05)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    # near wing, long and pointed, swept back below
    ctx.move_to(54, 36)
    ctx.curve_to(46, 44, 34, 50, 18, 52)
    ctx.curve_to(32, 44, 42, 38, 48, 34)
    ctx.close_path()
    paint(ctx, back)
    oval(ctx, 70, 33, 5.5, 5)
    paint(ctx, back)
    poly(ctx, [(75, 32), (80, 33), (75, 34.5)])
    paint(ctx, rgb("#2a2a2a"), INK, 0.8)
    eye(ctx, 72, 32.5, 1.2)


def ringed_plover(ctx):
    """A ringed plover running on the shingle: round and short-billed, a black band across its
    white breast below a white collar, and a black mask."""
    for x, y, r in ((18, 66, 3), (30, 68, 2.2), (66, 67, 3.2), (80, 65, 2.4), (46, 69, 2)):
        oval(ctx, x, y, r * 1.3, r)
        paint(ctx, rgb("#b8ada0"), rgb("#7d7468"), 1.0)
    legs = rgb("#f0a030")
    stroke(ctx, [(46, 50), (42, 57), (33, 62)], legs, 1.8)  # the leg behind, pushing off
    stroke(ctx, [(53, 50), (58, 57), (60, 64), (65, 64)], legs, 1.8)
    poly(ctx, [(34, 40), (19, 41), (34, 46)])
    paint(ctx, rgb("#9c8566"))
    sandy = rgb("#b59a72")

    def shape():
        # back, crown and breast in one outline: the head sits on the body
        ctx.move_to(32, 44)
        ctx.curve_to(34, 34, 50, 31, 60, 30)
        ctx.curve_to(62, 22, 72, 19, 77, 24)
        ctx.curve_to(80, 28, 77, 34, 72, 36)
        ctx.curve_to(72, 46, 64, 52, 52, 52)
        ctx.curve_to(42, 52, 33, 49, 32, 44)
        ctx.close_path()

    shape()
    paint(ctx, sandy)
    ctx.save()
    shape()
    ctx.clip()
    ctx.set_source_rgba(1, 1, 1, 1)
    oval(ctx, 56, 51, 20, 8)  # white belly
    ctx.fill()
    oval(ctx, 68, 37, 7, 4)  # white collar
    ctx.fill()
    ctx.rectangle(66, 28.5, 14, 5)  # white cheek and throat
    ctx.fill()
    ctx.move_to(63, 36)
    ctx.curve_to(69, 39, 72, 42, 70, 48)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(4.2)
    ctx.stroke()
    ctx.restore()
    shape()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(1.4)
    ctx.stroke()
    stroke(ctx, [(64, 27.5), (78, 27.5)], INK, 2.6)  # the mask
    stroke(ctx, [(71, 21.5), (76.5, 23.5)], INK, 1.8)  # the band over the white forehead
    stroke(ctx, [(74.5, 24.8), (77.8, 26)], (1, 1, 1, 1), 1.2)
    poly(ctx, [(77.5, 26.5), (84, 28), (77.5, 30)])
    paint(ctx, rgb("#f08a1a"), INK, 0.8)
    poly(ctx, [(81.5, 27.2), (84, 28), (81.5, 28.9)])
    paint(ctx, INK, None)
    eye(ctx, 72, 27, 1.4, white=True)


def puffin(ctx):
    bird(ctx, rgb("#1b1b1f"), rgb("#fbfbfb"), rgb("#f3f1ee"), rgb("#f06a1a"), legs=rgb("#f06a1a"),
         bill_len=9, upright=0.9, tail=5, leg_len=5, cap=rgb("#1b1b1f"))
    # the bill's bands of colour
    stroke(ctx, [(76, 19), (77, 24)], rgb("#3a5fa8"), 2.0)
    stroke(ctx, [(79, 20), (80, 24)], rgb("#f2d43b"), 1.4)


def barn_owl(ctx):
    owl(ctx, rgb("#d9a75e"), rgb("#fbf6ec"), rgb("#b98547"))


def woodpecker(ctx):
    bird(ctx, rgb("#1f1f1f"), rgb("#f3efe6"), rgb("#1f1f1f"), rgb("#3a3a3a"),
         legs=rgb("#555555"), bill_len=10, tail=12, upright=0.6, stripe=woodpecker_marks,
         cap=rgb("#1f1f1f"))


def jay(ctx):
    bird(ctx, rgb("#c79a8a"), rgb("#e8cfc4"), rgb("#d6b0a2"), rgb("#2a2a2a"),
         legs=rgb("#a88c7c"), bill_len=8, tail=13, wing=rgb("#2b2421"), stripe=jay_marks)


def tawny_owl(ctx):
    owl(ctx, rgb("#8d5a2f"), rgb("#c59463"), rgb("#5a3519"))


def nuthatch(ctx):
    bird(ctx, rgb("#6f8aa6"), rgb("#e6a56a"), rgb("#6f8aa6"), rgb("#333333"),
         legs=rgb("#8a7a6a"), bill_len=9, tail=7, stripe=eye_stripe)


def grey_heron(ctx):
    bird(ctx, rgb("#9aa3ab"), rgb("#e9ecef"), rgb("#f1f3f5"), rgb("#e0b33a"),
         legs=rgb("#b8a36a"), bill_len=16, neck=14, leg_len=18, tail=8, stripe=heron_stripe,
         size=0.9)


def mute_swan(ctx):
    bird(ctx, rgb("#fbfbf8"), rgb("#fbfbf8"), rgb("#fbfbf8"), rgb("#ef7d1a"),
         bill_len=9, neck=12, tail=8, on_water=True)


def mallard(ctx):
    bird(ctx, rgb("#a38a73"), rgb("#c9c1b4"), rgb("#1f7a3e"), rgb("#e6c73a"),
         bill_len=10, bill_down=1.5, tail=8, on_water=True, stripe=mallard_marks,
         wing=rgb("#7a6a5a"))


def moorhen(ctx):
    bird(ctx, rgb("#2e2f36"), rgb("#3a3b44"), rgb("#2e2f36"), rgb("#e0342c"),
         legs=rgb("#b7c93a"), bill_len=7, tail=8, leg_len=12)


def kingfisher(ctx):
    bird(ctx, rgb("#1c8fc8"), rgb("#e8792e"), rgb("#1c8fc8"), rgb("#222222"),
         legs=rgb("#e0453a"), bill_len=14, tail=7, wing=rgb("#2bb3d9"), upright=0.3)


def oystercatcher(ctx):
    bird(ctx, rgb("#1e1e1e"), rgb("#fbfbfb"), rgb("#1e1e1e"), rgb("#f06a1a"),
         legs=rgb("#f2a3a0"), bill_len=14, leg_len=12, tail=8, eye_ring=rgb("#e0342c"))


def little_tern(ctx):
    bird(ctx, rgb("#dfe4e8"), rgb("#ffffff"), rgb("#ffffff"), rgb("#f2d43b"),
         legs=rgb("#f0a030"), bill_len=11, tail=16, cap=rgb("#1e1e1e"), leg_len=5)


def kestrel(ctx):
    bird(ctx, rgb("#b5612e"), rgb("#f0d9b5"), rgb("#8d97a3"), rgb("#3a3a3a"),
         legs=rgb("#f2c13a"), bill_len=5, bill_down=3, tail=14, upright=0.5,
         stripe=kestrel_marks)


def gannet(ctx):
    bird(ctx, rgb("#fbfbfb"), rgb("#fbfbfb"), rgb("#f0dd9a"), rgb("#b9c4cc"),
         legs=rgb("#3a3a3a"), bill_len=13, tail=12, leg_len=5, stripe=gannet_marks)


def cormorant(ctx):
    bird(ctx, rgb("#1f2328"), rgb("#2c3138"), rgb("#1f2328"), rgb("#d8b04a"),
         legs=rgb("#222222"), bill_len=11, bill_down=1, neck=8, tail=10, upright=0.6)


def razorbill(ctx):
    bird(ctx, rgb("#1b1b1f"), rgb("#fbfbfb"), rgb("#1b1b1f"), rgb("#1b1b1f"),
         legs=rgb("#222222"), bill_len=6, upright=0.9, tail=6, leg_len=4)
