#!/usr/bin/env python3
"""Writes the campaign's levels from tools/campaign/levels.txt.

For every level from 2 on: assets/src/levels/level<N>/Level.vscn (the
ground, the decorations and the walkers of level 1's scene, the lots of the
level's layout), LevelConfiguration.xml, LevelPaths.xml (the routes of the
lots, level 1's streets) and the atlas list assets/src/atlases/Level<N>.atlas.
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
    head_end = body.index("-->") + 3
    d = district_of(n - 1)
    header = ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Level %d, in %s (written by tools/campaign/make_levels.py "
              "from levels.txt:\n     edit that and run it again): twelve lots along two streets, %d of them the\n"
              "     player's, the others neighbours' who may sell. -->" % (n, DISTRICTS[d][1], owned))
    return header + body[head_end:]


def paths_text(level, base):
    head_end = base.index("-->") + 3
    header = ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The routes of level %d (written by "
              "tools/campaign/make_levels.py): the bus routes\n     to each lot, the neutral traffic and the "
              "footpaths of the district's streets.\n     Points: p = x;y on the level, z = depth (y when missing), "
              "s = scale. -->" % level["n"])
    return header + base[head_end:]


def atlas_text(level, base):
    n = level["n"]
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
        out.append(" ".join([name] + words[1:]) + "\n")
    return "".join(out)


# ---- the level's configuration ---------------------------------------------------------------

def tag(level, what):
    return "Obj_Level%d_%s" % (level["n"], what)


def kinds_text(kinds):
    return ";".join(kinds.split("+"))


def goal_phrases(level, catalogue):
    """(dictionary tag, English text) of the goals that name their own text."""
    phrases = []
    for goal in level["goals"]:
        kind = goal[0]
        if kind == "Money":
            phrases.append((tag(level, "Money"), "Have $%s" % format(int(goal[1]), ",")))
        elif kind in ("Own", "Each", "Built"):
            names = goal[1].split("+")
            shown = [catalogue[k]["DisplayName"].replace("Building_", "") for k in names]
            shown = sorted(set(shown), key=shown.index)
            words = " or ".join(re.sub(r"(?<!^)([A-Z])", r" \1", s).lower() for s in shown)
            if kind == "Own":
                levels = sorted(set(int(catalogue[k]["Level"]) for k in names))
                grade = "" if levels == [1] or len(levels) > 1 and levels[0] == 1 else " of level %d or more" % levels[0]
                phrases.append((tag(level, "Own"), "Own %s: %s%s" % (goal[2], words, grade)))
            elif kind == "Each":
                phrases.append((tag(level, "Each"), "Own %s of each: %s" % (goal[2], " and ".join(
                    re.sub(r"(?<!^)([A-Z])", r" \1", s).lower() for s in shown))))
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
    lines = []
    for level in levels[1:]:
        n = level["n"]
        d = district_of(n - 1)
        first = DISTRICTS[d][0] + 1 == n
        where = DISTRICTS[d][1]
        text = ("A new district: %s. Take your first lots here and show the neighbours how it is done!" % where
                if first else "More lots in %s. Meet every goal before the neighbours do!" % where)
        lines.append('\t<phrase tag="Level%d_Description" text="%s" />\n' % (n, text))
        for t, phrase in goal_phrases(level, catalogue):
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
            if goal[0] in ("Own", "Each", "Built"):
                for k in goal[1].split("+"):
                    if k not in catalogue:
                        fail("level %d: no building %s" % (n, k))
        folder = os.path.join(LEVELS, "level%d" % n)
        files[os.path.join(folder, "Level.vscn")] = scene_text(level, lots, base_scene, catalogue)
        files[os.path.join(folder, "LevelPaths.xml")] = paths_text(level, base_paths)
        files[os.path.join(folder, "LevelConfiguration.xml")] = configuration_text(level, lots, kinds, catalogue)
        files[os.path.join(SRC, "atlases", "Level%d.atlas" % n)] = atlas_text(level, base_atlas)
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
