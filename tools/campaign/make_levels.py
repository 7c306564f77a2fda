#!/usr/bin/env python3
"""Writes the campaign's levels from tools/campaign/levels.txt.

For every level from 2 on: assets/src/levels/level<N>/Level.vscn (level 1's
scene with the lots of the level's layout and, from the second district on,
the district's own ground, decorations and ripples), LevelConfiguration.xml,
LevelPaths.xml (the routes of the lots, level 1's streets) and the atlas list
assets/src/atlases/Level<N>.atlas of the district's drawings
(assets/src/art/level1 for the first, assets/src/art/districts/<d> for the
others).
Then levels/common/LevelScores.xml for all levels and the campaign's block
of assets/src/strings/Dictionary.xml. Run from anywhere:

    python3 tools/campaign/make_levels.py          # write the files
    python3 tools/campaign/make_levels.py --check  # exit 1 when one differs
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SRC = os.path.join(ROOT, "assets", "src")
LEVELS = os.path.join(SRC, "levels")
TABLE = os.path.join(ROOT, "tools", "campaign", "levels.txt")

# Level indices (from 0) where each district begins, and its name.
DISTRICTS = [(0, "the Sunset Strip"), (7, "the Harbour"), (15, "the Old Town"),
             (23, "the Hills"), (31, "the Grand Boulevard")]
# The building setting of each district (the templates know settings 0 to 3).
SETTINGS = [1, 2, 3, 0, 1]
# The look of each district after the first: what its ground shows, its
# decorations (drawing, pivot at the foot), where they stand (node name,
# drawing, x, y), the four ripples on its water (x, y) and what its ambient
# block holds. Each decoration takes the depth of level 1's decoration in
# its place and every district keeps level 1's four ripples: the level then
# draws its nodes in level 1's order, so that the walkers, the ripples and
# the cars, which start as they are first drawn, take the same random
# numbers as in level 1's scene and the levels play as they were measured.
# The lots, the streets and the footpaths stay where level 1 has them.
DISTRICT_ART = {
    2: {"ground": "The sea, the quay wall, the stone flags of the quay, the streets and the boardwalk over the water.",
        "decorations": "The lighthouse, boats at anchor, bollards, crates, the quay's lanterns, the Harbour's sign, "
                       "an anchor and life buoys on the boardwalk.",
        "ambient": "The harbour's ripples, the gulls circling over the quay and the birds crossing the sky.",
        "drawings": [("Lighthouse", "23;99"), ("Sailboat", "38;52"), ("Bollard", "11;21"), ("Crates", "32;46"),
                     ("HarbourLamp", "16;98"), ("LifeBuoy", "20;58"), ("Anchor", "26;50"), ("HarbourSign", "0;0")],
        "places": [("Crates1", "Crates", 300, 160), ("Bollard1", "Bollard", 110, 158), ("Bollard2", "Bollard", 590, 158),
                   ("Crates2", "Crates", 760, 162), ("Bollard3", "Bollard", 980, 158),
                   ("Lamp1", "HarbourLamp", 190, 318), ("Lamp2", "HarbourLamp", 190, 568), ("Lamp3", "HarbourLamp", 510, 318),
                   ("Lamp4", "HarbourLamp", 510, 568), ("Lamp5", "HarbourLamp", 830, 318), ("Lamp6", "HarbourLamp", 830, 568),
                   ("Sign", "HarbourSign", 12, 690), ("Anchor", "Anchor", 330, 676), ("Buoy1", "LifeBuoy", 560, 706),
                   ("Crates3", "Crates", 760, 690), ("Buoy2", "LifeBuoy", 940, 706),
                   ("Lighthouse", "Lighthouse", 972, 112), ("Boat1", "Sailboat", 240, 86), ("Boat2", "Sailboat", 720, 70)],
        "waves": [(60, 40), (330, 70), (600, 36), (880, 76)]},
    3: {"ground": "The old houses and the clock tower behind the town wall, the brick squares, the cobbled streets, "
                  "the old canal and the market square.",
        "decorations": "Cypresses, pots of geraniums, the old lanterns, the Old Town's gate, the well and the market stalls.",
        "ambient": "The canal's ripples, the gulls circling over the squares and the birds crossing the sky.",
        "drawings": [("Cypress", "18;110"), ("FlowerPot", "18;34"), ("OldLamp", "12;97"), ("Well", "32;70"),
                     ("MarketStall", "42;70"), ("OldTownSign", "0;0")],
        "places": [("Cypress1", "Cypress", 24, 152), ("Cypress2", "Cypress", 196, 150), ("Cypress3", "Cypress", 512, 148),
                   ("Cypress4", "Cypress", 860, 152), ("Cypress5", "Cypress", 1000, 150),
                   ("Lamp1", "OldLamp", 190, 318), ("Lamp2", "OldLamp", 190, 568), ("Lamp3", "OldLamp", 510, 318),
                   ("Lamp4", "OldLamp", 510, 568), ("Lamp5", "OldLamp", 830, 318), ("Lamp6", "OldLamp", 830, 568),
                   ("Sign", "OldTownSign", 12, 690), ("Stall1", "MarketStall", 270, 760), ("Well", "Well", 512, 764),
                   ("Stall2", "MarketStall", 760, 760), ("Pot4", "FlowerPot", 930, 756),
                   ("Pot1", "FlowerPot", 110, 154), ("Pot2", "FlowerPot", 350, 152), ("Pot3", "FlowerPot", 690, 154)],
        "waves": [(80, 654), (330, 666), (600, 652), (880, 668)]},
    4: {"ground": "The hills, the lake and its shore, the meadows with their fenced lawns, the country roads and "
                  "a meadow path.",
        "decorations": "Pines and oaks, reeds on the shore, the wooden lamp posts, the Hills' sign, boulders and a bench.",
        "ambient": "The lake's ripples, the gulls circling over the shore and the birds crossing the sky.",
        "drawings": [("Pine", "30;110"), ("Oak", "40;98"), ("Reeds", "22;38"), ("WoodLamp", "12;97"), ("Rocks", "30;32"),
                     ("Bench", "28;32"), ("HillsSign", "0;0")],
        "places": [("Pine1", "Pine", 24, 152), ("Oak1", "Oak", 196, 150), ("Pine2", "Pine", 512, 148),
                   ("Oak2", "Oak", 860, 152), ("Pine3", "Pine", 1000, 150),
                   ("Lamp1", "WoodLamp", 190, 318), ("Lamp2", "WoodLamp", 190, 568), ("Lamp3", "WoodLamp", 510, 318),
                   ("Lamp4", "WoodLamp", 510, 568), ("Lamp5", "WoodLamp", 830, 318), ("Lamp6", "WoodLamp", 830, 568),
                   ("Sign", "HillsSign", 12, 690), ("Rocks1", "Rocks", 270, 670), ("Bench", "Bench", 520, 694),
                   ("Oak3", "Oak", 720, 748), ("Rocks2", "Rocks", 900, 686),
                   ("Reeds1", "Reeds", 140, 124), ("Reeds2", "Reeds", 430, 128), ("Reeds3", "Reeds", 770, 122)],
        "waves": [(80, 64), (330, 84), (600, 58), (880, 90)]},
    5: {"ground": "The lit towers over the river, the paved plazas with their lit lots, the streets with golden lines "
                  "and the marble promenade with its red carpet.",
        "decorations": "Clipped trees, banners and a searchlight, the golden lamps, the Boulevard's marquee and "
                       "planters on the promenade.",
        "ambient": "Lights rippling on the river, the gulls circling over the towers and the birds crossing "
                   "the sky.",
        "drawings": [("Topiary", "22;94"), ("Banner", "8;110"), ("Searchlight", "40;118"), ("GrandLamp", "24;100"),
                     ("Planter", "42;32"), ("BoulevardSign", "0;0")],
        "places": [("Tree1", "Topiary", 24, 154), ("Tree2", "Topiary", 196, 152), ("Tree3", "Topiary", 512, 150),
                   ("Tree4", "Topiary", 860, 154), ("Tree5", "Topiary", 1000, 152),
                   ("Lamp1", "GrandLamp", 190, 318), ("Lamp2", "GrandLamp", 190, 568), ("Lamp3", "GrandLamp", 510, 318),
                   ("Lamp4", "GrandLamp", 510, 568), ("Lamp5", "GrandLamp", 830, 318), ("Lamp6", "GrandLamp", 830, 568),
                   ("Sign", "BoulevardSign", 12, 690), ("Planter1", "Planter", 260, 664), ("Planter2", "Planter", 470, 664),
                   ("Planter3", "Planter", 680, 664), ("Planter4", "Planter", 900, 664),
                   ("Searchlight", "Searchlight", 770, 146), ("Banner1", "Banner", 350, 152), ("Banner2", "Banner", 680, 152)],
        "waves": [(90, 118), (400, 122), (690, 116), (930, 124)]},
}
# The comic at the start of each district after the first, shown after the
# district's last level before it: the company arrives in the district. Its
# pictures are drawn for it (assets/src/art/comics/episode<N>); its scene
# and atlas are the first episode's with the episode's pictures and words:
# the caption, the player's arrival, the district's host, the player's
# thought over the empty lots and the dream of what will stand there.
EPISODES = {
    2: ("The road leads down to the sea…",
        "The Harbour! Fishing boats, gulls and the smell of the sea.",
        "Ahoy! The old quay has stood empty since the fish moved on. Sailors need beds, friend!",
        "Crates, nets… and a lot of empty quay.",
        "Guest houses along the water and a steak house on the pier! The Harbour will come alive!"),
    3: ("Up the hill, through the old town gate…",
        "The Old Town! Brick squares, crooked lanes and a clock that still keeps time.",
        "Welcome! Merchants fill our market, but there is no hotel. The old houses are yours!",
        "Cracked walls and boarded windows… they just need some love.",
        "Business hotels in the old houses and a casino on the square! The old walls will shine again!"),
    4: ("Far from town, up in the green hills…",
        "The Hills! Fresh air, a blue lake and room for something grand.",
        "Rich guests come up here for the quiet. They will want the very best, mind you!",
        "Only a pine and a few pegs. Five stars would fit nicely here…",
        "A five-star retreat above the lake and a roller coaster over the hills! Nobody will want to leave!"),
    5: ("At night, on the widest street in town…",
        "The Grand Boulevard! Every light in Tavorin Dunes seems to end up here.",
        "I knew you could do it, dear! This is the last district. Make it the grandest of all!",
        "The last empty lot… the finest spot in town.",
        "A grand hotel with six stars and searchlights over the desert! The finest resort in the world!"),
}
EPISODE_TAGS = ["Caption1", "Say1", "Say2", "Think1", "Say3"]
BLOCK_BEGIN = "\t<!-- The campaign: levels 2 to 39. -->\n"
BLOCK_END = "\t<!-- End of the campaign. -->\n"


def district_of(index):
    d = 0
    for i, (first, _) in enumerate(DISTRICTS):
        if index >= first:
            d = i
    return d


def fail(message):
    sys.stderr.write("make_levels: %s\n" % message)
    sys.exit(2)


def read_table():
    layouts, levels = {}, []
    with open(TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "layout":
                if len(words) != 14:
                    fail("line %d: a layout names 12 lots" % number)
                layouts[words[1]] = words[2:]
            elif words[0] == "level":
                level = {"n": int(words[1]), "layout": words[2], "goals": [], "events": [], "rules": {}}
                for w in words[3:]:
                    if "=" in w:
                        key, value = w.split("=", 1)
                        if key in ("station", "pyramid"):
                            level["rules"][key] = value
                        else:
                            level[key] = value
                    elif ":" in w:
                        level["goals"].append(w.split(":"))
                    elif w in ("decodirty", "nosell"):
                        level["rules"][w] = True
                    else:
                        level["events"].append(w)
                if level["layout"] not in layouts:
                    fail("line %d: no layout %s" % (number, level["layout"]))
                levels.append(level)
            else:
                fail("line %d: unknown line %s" % (number, words[0]))
    for i, level in enumerate(levels):
        if level["n"] != i + 1:
            fail("the levels are numbered 1, 2, ... in order")
    return layouts, levels


def read_openings():
    """(level index, kinds) of every opening of the upgrades catalogue."""
    root = ET.parse(os.path.join(LEVELS, "common", "UpgradesConfiguration.xml")).getroot()
    openings = []
    for u in root.findall("Upgrade"):
        kinds = [a.get("Value") for a in u.findall("AllowsBuilding")]
        if kinds:
            openings.append((int(u.find("Level").get("Value")), u.find("Type").get("Value"), kinds))
    return openings


def offered(index, openings):
    kinds = []
    for level, _, allowed in sorted(openings, key=lambda o: o[0]):
        if level <= index:
            kinds += [k for k in allowed if k not in kinds]
    return kinds


def read_catalogue():
    root = ET.parse(os.path.join(LEVELS, "common", "BuildingsConfiguration.xml")).getroot()
    kinds = {}
    for b in root.findall("Building"):
        props = {p.get("Name"): p.get("Value") for p in b.find("Properties")}
        kinds[props["Name"]] = props
    return kinds


# ---- the level's scene -----------------------------------------------------------------------

def lot_positions(scene):
    return re.findall(r'<string Name="Name" Value="Place(\d+)" />\s*<vector3d Name="Position" Value="([^"]+)" />\s*'
                      r'<vector3d Name="Bounds" Value="([^"]+)" />', scene)


def scene_text(level, lots, base, catalogue):
    n = level["n"]
    positions = lot_positions(base)
    if len(positions) != 12:
        fail("level 1's scene has no 12 lots")
    owned = sum(1 for lot in lots if lot.startswith("o"))
    lines = []
    for (place, position, bounds), lot in zip(positions, lots):
        lines.append("\t\t<SceneNode Type=\"GBuildingNode\">\n\t\t\t<Properties>\n")
        lines.append("\t\t\t\t<string Name=\"Name\" Value=\"Place%s\" />\n" % place)
        lines.append("\t\t\t\t<vector3d Name=\"Position\" Value=\"%s\" />\n" % position)
        lines.append("\t\t\t\t<vector3d Name=\"Bounds\" Value=\"%s\" />\n" % bounds)
        if lot.startswith("o"):
            lines.append("\t\t\t\t<string Name=\"TemplateName\" Value=\"BuildingPlace\" />\n")
            lines.append("\t\t\t\t<bool Name=\"IsOwnedByThePlayer\" Value=\"true\" />\n")
            if lot in ("o+", "o-"):
                lines.append("\t\t\t\t<int Name=\"LuckinessType\" Value=\"%s\" />\n" % ("1" if lot == "o+" else "-1"))
        else:
            if lot not in catalogue:
                fail("level %d: no building %s" % (n, lot))
            lines.append("\t\t\t\t<string Name=\"TemplateName\" Value=\"%s\" />\n" % lot)
        lines.append("\t\t\t</Properties>\n\t\t</SceneNode>\n")
    start = base.index("\t<!-- The building places")
    start = base.index("\t\t<SceneNode Type=\"GBuildingNode\">", start)
    end = base.index("\t</SceneNode>\n\t<!-- The helicopters")
    body = base[:start] + "".join(lines) + base[end:]
    body = body.replace('<string Name="Name" Value="Level1" />', '<string Name="Name" Value="Level%d" />' % n)
    d = district_of(n - 1)
    if d + 1 in DISTRICT_ART:
        body = district_scene(body, DISTRICT_ART[d + 1])
    head_end = body.index("-->") + 3
    header = ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Level %d, in %s (written by tools/campaign/make_levels.py "
              "from levels.txt:\n     edit that and run it again): twelve lots along two streets, %d of them the\n"
              "     player's, the others neighbours' who may sell. -->" % (n, DISTRICTS[d][1], owned))
    return header + body[head_end:]


def sprite_text(name, picture, x, y, z, pivot):
    return ("\t\t<SceneNode Type=\"SpriteNode\">\n\t\t\t<Properties>\n"
            "\t\t\t\t<string Name=\"Name\" Value=\"%s\" />\n"
            "\t\t\t\t<vector3d Name=\"Position\" Value=\"%d;%d;%d\" />\n"
            "\t\t\t\t<atlasTexture Name=\"AtlasTexture\" Value=\"Art/%s.png\" />\n"
            "\t\t\t\t<vector2d Name=\"ImagePivotPoint\" Value=\"%s\" />\n"
            "\t\t\t\t<bool Name=\"CanBeHit\" Value=\"false\" />\n"
            "\t\t\t</Properties>\n\t\t</SceneNode>\n" % (name, x, y, z, picture, pivot))


def district_scene(body, art):
    """Level 1's scene with the ground's comment, the decorations and the ripples of a later district."""
    ground = body.index("\t<!-- The sea, the beach")
    body = body[:ground] + "\t<!-- %s -->\n" % art["ground"] + body[body.index("\n", ground) + 1:]
    start = body.index("\t<!-- Palms, street lamps")
    first = body.index("\t\t<SceneNode Type=\"SpriteNode\">", start)
    end = body.index("\t</SceneNode>\n\t<!-- The building places")
    pivots = dict(art["drawings"])
    depths = re.findall(r'<vector3d Name="Position" Value="-?\d+;-?\d+;(-?\d+)" />', body[first:end])
    if len(depths) != len(art["places"]):
        fail("a district has %d decorations where level 1 has %d" % (len(art["places"]), len(depths)))
    sprites = "".join(sprite_text(name, picture, x, y, int(z), pivots[picture])
                      for (name, picture, x, y), z in zip(art["places"], depths))
    body = (body[:start] + "\t<!-- %s -->\n" % art["decorations"] + body[body.index("\n", start) + 1:first] + sprites
            + body[end:])
    start = body.index("\t<!-- The sea's waves")
    waves = re.findall(r'\t\t<SceneNode Type="GOnceSpawnerNode">\n\t\t\t<Properties>\n\t\t\t\t<string Name="Name" '
                       r'Value="Wave\d+" />\n.*?\t\t</SceneNode>\n', body[start:], flags=re.S)
    if len(waves) != 4 or len(art["waves"]) != 4:
        fail("level 1's scene and every district have four ripples")
    ripples = ""
    for i, (x, y) in enumerate(art["waves"]):
        ripples += re.sub(r'Value="-?\d+;-?\d+;1"', 'Value="%d;%d;1"' % (x, y), waves[i])
    rest = body[start:].replace("".join(waves), ripples, 1)
    return body[:start] + "\t<!-- %s -->\n" % art["ambient"] + rest[rest.index("\n") + 1:]


def paths_text(level, base):
    head_end = base.index("-->") + 3
    header = ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The routes of level %d (written by "
              "tools/campaign/make_levels.py): the bus routes\n     to each lot, the neutral traffic and the "
              "footpaths of the district's streets.\n     Points: p = x;y on the level, z = depth (y when missing), "
              "s = scale. -->" % level["n"])
    return header + base[head_end:]


def atlas_text(level, base):
    n = level["n"]
    d = district_of(n - 1) + 1
    out = ["# atlases/Level%d.xml: the ground and the decorations of level %d (written\n"
           "# by tools/campaign/make_levels.py).\n" % (n, n)]
    for line in base.splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] in ("page", "padding"):
            out.append(line + "\n")
            continue
        name = words[0].replace("levels/level1/", "levels/level%d/" % n)
        if d == 1:
            out.append(" ".join([name] + words[1:]) + "\n")
        elif "/Background" in name:
            out.append(" ".join([name, words[1].replace("level1/", "districts/%d/" % d)] + words[2:]) + "\n")
    if d in DISTRICT_ART:
        for drawing, _ in DISTRICT_ART[d]["drawings"]:
            out.append("levels/level%d/Art/%s.png districts/%d/%s.svg\n" % (n, drawing, d, drawing))
    return "".join(out)


# ---- the level's configuration ---------------------------------------------------------------

def tag(level, what):
    return "Obj_Level%d_%s" % (level["n"], what)


def kinds_text(kinds):
    return ";".join(kinds.split("+"))


def kind_words(kinds, catalogue, names, joint):
    """The English names of the kinds' lines, as the dictionary gives them."""
    shown = []
    for k in kinds:
        text = names.get(catalogue[k]["DisplayName"], catalogue[k]["DisplayName"])
        if len(text) < 2 or not text[1].isupper():
            text = text[0].lower() + text[1:]
        if text not in shown:
            shown.append(text)
    return joint.join(shown)


def goal_phrases(level, catalogue, names):
    """(dictionary tag, English text) of the goals that name their own text."""
    phrases = []
    for goal in level["goals"]:
        kind = goal[0]
        if kind == "Money":
            phrases.append((tag(level, "Money"), "Have $%s" % format(int(goal[1]), ",")))
        elif kind == "Features":
            words = kind_words(goal[1].split("+"), catalogue, names, " and ")
            phrases.append((tag(level, "Features"), "Start the special offer of: %s" % words))
        elif kind in ("Own", "Each", "Built"):
            kinds = goal[1].split("+")
            words = kind_words(kinds, catalogue, names, " or ")
            if kind == "Own":
                levels = sorted(set(int(catalogue[k]["Level"]) for k in kinds))
                grade = ("" if levels[0] == 1 and len(levels) > 1 or levels == [1] else
                         " of level %d" % levels[0] if len(levels) == 1 else " of level %d or more" % levels[0])
                phrases.append((tag(level, "Own"), "Own %s: %s%s" % (goal[2], words, grade)))
            elif kind == "Each":
                phrases.append((tag(level, "Each"), "Own %s of each: %s" % (
                    goal[2], kind_words(kinds, catalogue, names, " and "))))
            else:
                phrases.append((tag(level, "Built"), "Build %s: %s" % (goal[2], words)))
    return phrases


def objectives(level):
    out = []
    for goal in level["goals"]:
        kind = goal[0]
        if kind == "Money":
            out.append('<Objective Type="Money" Value="%s" InfoStr="%%%s%%" />' % (goal[1], tag(level, "Money")))
        elif kind == "Income":
            out.append('<Objective Type="Income" Value="%s" />' % goal[1])
        elif kind == "Workers":
            out.append('<Objective Type="Workers" Value="%s" />' % goal[1])
        elif kind == "Guests":
            out.append('<Objective Type="GuestsCount" Value="%s" />' % goal[1])
        elif kind == "Rating":
            out.append('<Objective Type="Rating" Value="%s" />' % goal[1])
        elif kind == "Own":
            out.append('<Objective Type="HaveTypedBuildingsCount" BuildingTypes="%s" Value="%s" MustOwn="true" '
                       'InfoStr="%%%s%%" />' % (kinds_text(goal[1]), goal[2], tag(level, "Own")))
        elif kind == "Each":
            out.append('<Objective Type="HaveEachTypeBuildingsCount" BuildingTypes="%s" Value="%s" MustOwn="true" '
                       'InfoStr="%%%s%%" />' % (kinds_text(goal[1]), goal[2], tag(level, "Each")))
        elif kind == "Built":
            out.append('<Objective Type="TypedHistoryActionsCount" BuildingTypes="%s" Value="%s" Action="0" '
                       'InfoStr="%%%s%%" />' % (kinds_text(goal[1]), goal[2], tag(level, "Built")))
        elif kind == "Features":
            out.append('<Objective Type="HaveConcurrentFeatures" BuildingTypes="%s" FeatureIndices="%s" '
                       'InfoStr="%%%s%%" />' % (kinds_text(goal[1]), goal[2].replace("+", ","), tag(level, "Features")))
        else:
            fail("level %d: unknown goal %s" % (level["n"], kind))
    return out


def events(level, lots, kinds, catalogue):
    n = level["n"]
    step = max(0.6, 1.0 - 0.01 * n)  # the requests come more often as the campaign goes on
    hotels = [k for k in kinds if catalogue[k]["Type"] == "0"][:6]
    decorations = [k for k in kinds if catalogue[k]["Type"] == "3"]
    neighbours = ["Place%d" % (i + 1) for i, lot in enumerate(lots) if not lot.startswith("o")]
    r = lambda a, b: "%d,%d" % (a * step, b * step)
    out = []
    for e in level["events"]:
        if e == "broken":
            out.append('<Event Type="RegularBrokenBuildingRequest" FirstTimeRange="%s" PeriodRange="%s" BuildingTypes="%s" />'
                       % (r(90000, 120000), r(150000, 210000), ";".join(hotels)))
        elif e == "dirty":
            out.append('<Event Type="RegularDirtyBuildingRequest" FirstTimeRange="%s" PeriodRange="%s" BuildingTypes="%s" />'
                       % (r(120000, 150000), r(160000, 220000), ";".join(hotels[:3] + decorations[:2])))
        elif e == "sell":
            out.append('<Event Type="OneTimeSellBuildingRequest" TimeRange="60000,90000" PlaceNames="%s" />'
                       % neighbours[n % len(neighbours)])
        elif e == "letter":
            out.append('<Event Type="RegularLetterRequest" FirstTimeRange="45000,60000" PeriodRange="120000,180000" '
                       'MoneyRange="%d,%d" WaitTimeRange="10000,15000" />' % (2000 + 400 * n, 5000 + 1000 * n))
        elif e == "weather":
            out.append('<Event Type="RegularWeatherEffectRequest" FirstTimeRange="%s" PeriodRange="%s" '
                       'DurationTimeRange="8000,15000" />' % (r(100000, 140000), r(180000, 260000)))
        elif e == "steak":
            out.append('<Event Type="RegularSteakHouseBuildingRequest" FirstTimeRange="%s" PeriodRange="%s" '
                       'BuildingTypes="SteakHouse1;SteakHouse2;SteakHouse3" />' % (r(60000, 90000), r(120000, 180000)))
        else:
            fail("level %d: unknown event %s" % (n, e))
    return out


def configuration_text(level, lots, kinds, catalogue):
    n = level["n"]
    d = district_of(n - 1)
    rules = level["rules"]
    p = [
        '<stringw Name="Name" Value="%d" />' % n,
        '<stringw Name="Description" Value="%%Level%d_Description%%" />' % n,
        '<int Name="SettingIndex" Value="%d" />' % SETTINGS[d],
        '<string Name="UnlockLevels" Value="%s" />' % (n + 1 if n < 39 else ""),
        '<string Name="AvailableBuildingsForBuild" Value="%s" />' % ";".join(kinds),
        '<int Name="DayLength" Value="%s" />' % level["day"],
        '<float Name="InitMoney" Value="%s.000000" />' % level["money"],
        '<float Name="InitRating" Value="%s.000000" />' % level["rating"],
        '<float Name="InitMaterialsCount" Value="%s.000000" />' % level["materials"],
        '<int Name="InitWorkersCount" Value="%s" />' % level["workers"],
        '<float Name="IncomeBonus1" Value="10.000000" />',
        '<float Name="IncomeBonus2" Value="-10.000000" />',
    ]
    if "station" in rules:
        bonus, types = rules["station"].split(":")
        p.append('<float Name="StationIncomeBonus1" Value="%s.000000" />' % bonus)
        p.append('<string Name="StationIncomeBonus1BuildingTypes" Value="%s" />' % kinds_text(types))
    if "pyramid" in rules:
        places, bonus = rules["pyramid"].split(":")
        p.append('<string Name="PyramidIncomeBonusPlaces" Value="%s" />' % kinds_text(places))
    p += [
        '<vector2d Name="BuildingsSellTime" Value="20000.000000;45000.000000" />',
        '<vector2d Name="BuildingsBuyRequestTime" Value="60000.000000;120000.000000" />',
        '<bool Name="IsBuildingPlaceLuckinessOn" Value="true" />',
    ]
    if rules.get("nosell"):
        p.append('<bool Name="IsSellOn" Value="false" />')
    if rules.get("decodirty"):
        p.append('<bool Name="IsNotOwnedDecorationsDirty" Value="true" />')
    goals = ", ".join(g[0].lower() for g in level["goals"])
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Level %d, in %s (written by tools/campaign/make_levels.py from\n     levels.txt): goals of %s. -->"
           % (n, DISTRICTS[d][1], goals),
           "<Level>", "\t<Properties>"]
    out += ["\t\t" + x for x in p]
    out += ["\t</Properties>", "\t<Objectives>"]
    out += ["\t\t" + x for x in objectives(level)]
    out += ["\t</Objectives>", "\t<RandomEvents>"]
    out += ["\t\t" + x for x in events(level, lots, kinds, catalogue)]
    out += ["\t</RandomEvents>", "</Level>", ""]
    return "\n".join(out)


# ---- the medals and the ranks ----------------------------------------------------------------

RANKS = ["Rank_Newcomer", "Rank_Apprentice", "Rank_Manager", "Rank_Entrepreneur", "Rank_Developer",
         "Rank_Magnate", "Rank_Tycoon", "Rank_Legend"]
# Share of the rating that silver medals in every level bring, from which each rank holds.
RANK_SHARES = [0.0, 0.03, 0.1, 0.2, 0.33, 0.48, 0.66, 0.85]


def scores_text(levels):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- What each level's medals are worth (written by tools/campaign/make_levels.py\n"
           "     from levels.txt): the longest play time (seconds) that still earns silver\n"
           "     and gold, and the score and rating credited for each medal; then the ranks\n"
           "     of the headquarters by total rating, spread over what silver in every\n"
           "     level brings with the levels' own ratings. -->",
           "<LevelScores>"]
    total = 0
    for level in levels:
        n = level["n"]
        bronze = 20000 + 6000 * (n - 1)
        rating = 12 + 2 * (n - 1)
        own = max([int(g[1]) for g in level["goals"] if g[0] == "Rating"] + [int(level["rating"]) + 10])
        total += rating * 3 // 2 + own
        out += ['\t<Score Name="level%d">' % n,
                '\t\t<Bronze Money="%d" Rating="%d" />' % (bronze, rating),
                '\t\t<Silver Time="%s" Money="%d" Rating="%d" />' % (level["silver"], bronze * 3 // 2, rating * 3 // 2),
                '\t\t<Gold Time="%s" Money="%d" Rating="%d" />' % (level["gold"], bronze * 2, rating * 2),
                "\t</Score>"]
    out.append("\t<GameRanks>")
    for name, share in zip(RANKS, RANK_SHARES):
        out.append('\t\t<Rank Name="%s" Rating="%d" />' % (name, int(total * share) // 10 * 10))
    out += ["\t</GameRanks>", "</LevelScores>", ""]
    return "\n".join(out)


def dictionary_text(levels, catalogue, current):
    names = dict(re.findall(r'<phrase tag="(Building_[A-Za-z0-9]+)" text="([^"]*)"', current))
    lines = []
    for episode, texts in sorted(EPISODES.items()):
        for t, text in zip(EPISODE_TAGS, texts):
            lines.append('\t<phrase tag="Comics%d_%s" text="%s" />\n' % (episode, t, text))
    for level in levels[1:]:
        n = level["n"]
        d = district_of(n - 1)
        first = DISTRICTS[d][0] + 1 == n
        where = DISTRICTS[d][1]
        text = ("A new district: %s. Take your first lots here and show the neighbours how it is done!" % where
                if first else "More lots in %s. Meet every goal before the neighbours do!" % where)
        lines.append('\t<phrase tag="Level%d_Description" text="%s" />\n' % (n, text))
        for t, phrase in goal_phrases(level, catalogue, names):
            lines.append('\t<phrase tag="%s" text="%s" />\n' % (t, phrase))
    block = BLOCK_BEGIN + "".join(lines) + BLOCK_END
    if BLOCK_BEGIN in current:
        start = current.index(BLOCK_BEGIN)
        end = current.index(BLOCK_END) + len(BLOCK_END)
        return current[:start] + block + current[end:]
    end = current.rindex("</")
    return current[:end] + block + current[end:]


# ---- writing ---------------------------------------------------------------------------------

def main():
    check = "--check" in sys.argv[1:]
    layouts, levels = read_table()
    openings = read_openings()
    catalogue = read_catalogue()
    base_scene = open(os.path.join(LEVELS, "level1", "Level.vscn"), encoding="utf-8").read()
    base_paths = open(os.path.join(LEVELS, "level1", "LevelPaths.xml"), encoding="utf-8").read()
    base_atlas = open(os.path.join(SRC, "atlases", "Level1.atlas"), encoding="utf-8").read()
    files = {}
    for level in levels[1:]:
        n = level["n"]
        lots = layouts[level["layout"]]
        kinds = offered(n - 1, openings)
        for goal in level["goals"]:
            if goal[0] in ("Own", "Each", "Built", "Features"):
                for k in goal[1].split("+"):
                    if k not in catalogue:
                        fail("level %d: no building %s" % (n, k))
        folder = os.path.join(LEVELS, "level%d" % n)
        files[os.path.join(folder, "Level.vscn")] = scene_text(level, lots, base_scene, catalogue)
        files[os.path.join(folder, "LevelPaths.xml")] = paths_text(level, base_paths)
        files[os.path.join(folder, "LevelConfiguration.xml")] = configuration_text(level, lots, kinds, catalogue)
        files[os.path.join(SRC, "atlases", "Level%d.atlas" % n)] = atlas_text(level, base_atlas)
    scenes = os.path.join(SRC, "scenes")
    first = open(os.path.join(scenes, "Comics", "episode1", "ComicsScene.vscn"), encoding="utf-8").read()
    first_atlas = open(os.path.join(SRC, "atlases", "Comics1.atlas"), encoding="utf-8").read()
    entries = ['\t<Comics>\n\t\t<Level Value="0" />\n\t\t<ScenePath Value="scenes/Comics/episode1/ComicsScene.vscn" />\n\t</Comics>\n']
    for episode in sorted(EPISODES):
        text = first.replace("Episode1/", "Episode%d/" % episode).replace("%Comics1_", "%%Comics%d_" % episode)
        text = re.sub(r"<!--.*?-->", "<!-- The comic of episode %d, at the start of %s: the first episode's "
                      "page and panels\n     with the episode's own pictures and words (written by "
                      "tools/campaign/make_levels.py). -->" % (episode, DISTRICTS[episode - 1][1]), text, count=1,
                      flags=re.S)
        files[os.path.join(scenes, "Comics", "episode%d" % episode, "ComicsScene.vscn")] = text
        atlas = first_atlas.replace("Episode1/", "Episode%d/" % episode).replace("episode1/", "episode%d/" % episode)
        atlas = atlas.replace("Comics1.xml", "Comics%d.xml" % episode).replace("episode 1", "episode %d" % episode)
        files[os.path.join(SRC, "atlases", "Comics%d.atlas" % episode)] = atlas
        entries.append('\t<Comics>\n\t\t<Level Value="%d" />\n\t\t<ScenePath Value="scenes/Comics/episode%d/'
                       'ComicsScene.vscn" />\n\t</Comics>\n' % (DISTRICTS[episode - 1][0], episode))
    files[os.path.join(scenes, "ComicsConfiguration.xml")] = (
        '<?xml version="1.0" encoding="utf-8"?>\n<!-- Which comic follows which level (by the level\'s number; '
        'written by\n     tools/campaign/make_levels.py). Episode 1 is the opening story, shown before\n'
        '     level 1 by the main menu\'s new game; it is filed under level 0, which no\n     level completes. '
        'Each later episode follows the last level before its\n     district. -->\n<ComicsConfiguration>\n'
        + "".join(entries) + "</ComicsConfiguration>\n")
    files[os.path.join(LEVELS, "common", "LevelScores.xml")] = scores_text(levels)
    dictionary = os.path.join(SRC, "strings", "Dictionary.xml")
    files[dictionary] = dictionary_text(levels, catalogue, open(dictionary, encoding="utf-8").read())
    stale = []
    for path, text in sorted(files.items()):
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        stale.append(os.path.relpath(path, ROOT))
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if check and stale:
        sys.stderr.write("make_levels: out of date (run tools/campaign/make_levels.py): %s\n" % " ".join(stale))
        return 1
    if not check:
        print("make_levels: %d files written" % len(stale))
    return 0


if __name__ == "__main__":
    sys.exit(main())
