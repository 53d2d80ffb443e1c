"""The main menu's statistics panel (the Profile button) and the developer buttons,
for tools/menu_layout/main_menu.py."""
import os
import re

from main_menu import R, bar_fill, button, call, icon, img, node, panel_box, rt, sliced, text, veil

# Every statistic the game records, in the two columns of the panel.
STAT_COLUMNS = [
    ["wonRounds", "lostRounds", "threeStarGames", "twoStarGames", "oneStarGames", "lostLives", "voidFalls",
     "electricDeath", "tutorial"],
    ["I_gem", "I_coin", "I_time", "crystalBlue", "crystalGreen", "crystalPurple", "crystalYellow", "jumpUsed",
     "speedUsed", "shieldUsed"],
]

# The skills the game reads (id, glyph, colour). Their maximum levels and glyphs come from
# the shop's entries; the limit here is shown only where the shop has no entry for the skill.
SKILLS = [(1, "favorite", "#ff4d6d"), (2, "rocket_launch", "#35d07f"), (3, "bolt", "#ffb22e"),
          (4, "timer", "#ffb22e"), (5, "shield", "#5aa8ff"), (6, "refresh", "#5aa8ff"),
          (7, "monetization_on", "#ffc83a"), (8, "hourglass_empty", "#39d0ff")]
FALLBACK_LIMIT = 5

# Ball-skin pictures; the panel shows the first whose name contains the selected skin's id.
MARBLES = [f"ui/shop/marble_{i}" for i in range(1, 7)]

PANEL = "/Canvas/StatsPanel"
BEST = "/Canvas/BestRoundsPanel"
SHOP_SKILLS = "/Canvas/ShopPanel/Box/Skills"  # the shop's skills page
MENU_FIELDS = {"stadisticsPanel": PANEL}


def stat_line(key, x, y):
    return node(f"Stat_{key}", [rt(size=(380, 54), pos=(x, y)), {"type": "Stat", "key": key, "value": R("Value")}]
                + sliced("#232e52", ray=False), [
        node("Label", [rt((0, 0), (1, 1), pivot=(0, 0.5), size=(-120, 0), pos=(18, 0))]
             + text("", 28, "#b9c6e8", "MiddleLeft", fit=True, key=f"stat_{key}", wrap=False)),
        node("Value", [rt((1, 0.5), pivot=(1, 0.5), size=(100, 54), pos=(-16, 0))]
             + text("0", 32, "#ffffff", "MiddleRight", bold=True, fit=True)),
    ])


def skill_row(i, sid, glyph, color):
    comp = {"type": "SkillStat", "id": sid, "description": R("Name"), "progressBar": R("Bar/Fill"),
            "progressDetail": R("Detail"), "iconGlyph": R("Icon"), "shopElementsContent": SHOP_SKILLS,
            "entry": {"minLevel": 0, "limitLevel": FALLBACK_LIMIT}}
    return node(f"Skill{sid}", [rt((0.5, 1), pivot=(0.5, 1), size=(470, 76), pos=(0, -60 - i * 84)), comp]
                + sliced("#232e52", ray=False), [
        node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(52, 52), pos=(12, 0))] + icon(glyph, color)),
        node("Name", [rt((0, 1), pivot=(0, 1), size=(300, 36), pos=(76, -4))]
             + text("", 26, "#ffffff", "MiddleLeft", bold=True, fit=True, key=f"shop_skill_{sid}", wrap=False)),
        node("Bar", [rt((0, 0), pivot=(0, 0), size=(290, 24), pos=(76, 10))] + sliced("#0b1020", ray=False), [
            node("Fill", [inset_fill()] + bar_fill(color)),
        ]),
        node("Detail", [rt((1, 0.5), pivot=(1, 0.5), size=(90, 60), pos=(-10, 0))]
             + text("0 / 5", 28, "#ffffff", "MiddleRight", bold=True, fit=True)),
    ])


def inset_fill():
    return rt((0, 0), (1, 1), size=(-6, -6))


def stats_panel():
    w, h = 1800, 900
    left = node("Player", [rt((0, 1), pivot=(0, 1), size=(380, 820), pos=(40, -130))], [
        node("Name", [rt((0.5, 1), pivot=(0.5, 1), size=(380, 70))]
             + text("", 46, "#ffffff", bold=True, fit=True, wrap=False)),
        node("Frame", [rt((0.5, 1), pivot=(0.5, 1), size=(290, 290), pos=(0, -90))] + img("#0b1020", "circle", False), [
            node("Placeholder", [rt(size=(230, 230))] + img("#3a6df0", "circle", False), [
                node("Shine", [rt(size=(70, 70), pos=(-45, 50))] + img([1, 1, 1, 0.45], "circle", False)),
            ], active=False),
            node("Marble", [rt(size=(250, 250))] + img("#ffffff", "circle", False, preserveAspect=True)),
        ]),
        node("Level", [rt((0.5, 1), pivot=(0.5, 1), size=(380, 70), pos=(0, -410))]
             + text("", 48, "#39d0ff", bold=True, fit=True)),
        node("ExpBack", [rt((0.5, 1), pivot=(0.5, 1), size=(380, 48), pos=(0, -500))] + sliced("#0b1020", ray=False), [
            node("ExpFill", [inset_fill()] + bar_fill("#39d0ff")),
            node("ExpText", [rt((0, 0), (1, 1), size=(-16, 0))] + text("0 / 0", 28, "#ffffff", bold=True, fit=True,
                                                                         shadowColor=[0, 0, 0, 0.8])),
        ]),
        node("ExpCaption", [rt((0.5, 1), pivot=(0.5, 1), size=(380, 44), pos=(0, -556))]
             + text("", 28, "#b9c6e8", key="stat_experience")),
        button("BestRounds", rt((0.5, 1), pivot=(0.5, 1), size=(380, 96), pos=(0, -640)), "replay_best_rounds",
               "#6b3fb8", on=[call(BEST, "openPanel", "MenuPanel")], size=34),
    ])
    stats = []
    for c, keys in enumerate(STAT_COLUMNS):
        for r, key in enumerate(keys):
            stats.append(stat_line(key, -200 + c * 400, 0 - r * 62))
    middle = node("Stats", [rt((0.5, 1), pivot=(0.5, 1), size=(800, 720), pos=(-40, -130))], [
        node("Caption", [rt((0.5, 1), pivot=(0.5, 1), size=(780, 50))]
             + text("", 34, "#39d0ff", bold=True, key="stat_section_stats")),
        node("Lines", [rt((0.5, 1), pivot=(0.5, 1), size=(800, 0), pos=(0, -90))], stats),
    ])
    # A column that closes up over the rows of skills the player cannot have yet.
    skills = node("Skills", [rt((1, 1), pivot=(1, 1), size=(480, 760), pos=(-40, -130)),
                             {"type": "VerticalLayoutGroup", "spacing": 9, "childAlignment": "UpperCenter",
                              "childControlWidth": False, "childControlHeight": False,
                              "childForceExpandWidth": False, "childForceExpandHeight": False}], [
        node("Caption", [rt((0.5, 1), pivot=(0.5, 1), size=(470, 50))]
             + text("", 34, "#39d0ff", bold=True, key="shop_main_skills")),
    ] + [skill_row(i, sid, g, c) for i, (sid, g, c) in enumerate(SKILLS)])
    profile = {"type": "ProfileStats", "marbles": MARBLES, "marbleImg": R("Box/Player/Frame/Marble"),
               "marblePlaceholder": R("Box/Player/Frame/Placeholder"), "playerName": R("Box/Player/Name"),
               "playerLevel": R("Box/Player/Level"), "playerExp": R("Box/Player/ExpBack/ExpText"),
               "expBar": R("Box/Player/ExpBack/ExpFill")}
    box = node("Box", [rt(size=(w, h))] + sliced("#39d0ff"), [
        node("Face", [rt((0, 0), (1, 1), size=(-16, -16))] + sliced("#18213a", ray=False)),
        node("Title", [rt((0.5, 1), pivot=(0.5, 1), size=(w - 300, 90), pos=(0, -20))]
             + text("", 54, "#39d0ff", bold=True, fit=True, key="stats_title")),
        left, middle, skills,
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call(PANEL, "closePanel", "MenuPanel")], default=True),
    ])
    return node("StatsPanel", [rt((0, 0), (1, 1), size=(0, 0)), profile, {"type": "MenuPanel"}], [veil(), box],
                active=False)


# Where the columns of a best round lie, as in content/ui/BestRoundRow.json: (key, x, width).
BEST_COLUMNS = [("stat_level", 28, 280, "MiddleLeft"), ("replay_col_score", 320, 220, "MiddleCenter"),
                ("replay_col_time", 560, 180, "MiddleCenter"), ("replay_col_date", 760, 240, "MiddleCenter")]


def best_rounds_panel():
    """The best kept round of each level, each with "Watch" (opened from the statistics)."""
    w, h = 1400, 940
    header = node("Header", [rt((0.5, 1), pivot=(0.5, 1), size=(1240, 50), pos=(0, -120))], [
        node(f"Col{i}", [rt((0, 0.5), pivot=(0, 0.5), size=(cw, 50), pos=(x, 0))]
             + text("", 30, "#b9c6e8", align, bold=True, fit=True, key=key, wrap=False))
        for i, (key, x, cw, align) in enumerate(BEST_COLUMNS)])
    rows = node("List", [rt((0.5, 1), pivot=(0.5, 1), size=(1280, 690), pos=(0, -180)),
                         {"type": "ScrollRect", "content": R("Viewport/Content"), "viewport": R("Viewport")},
                         {"type": "BestRoundsList", "rowTemplate": "ui/BestRoundRow", "content": R("Viewport/Content"),
                          "emptyNotice": R("../Empty")}], [
        node("Viewport", [rt((0, 0), (1, 1), size=(0, 0)), {"type": "RectMask"}] + img([0, 0, 0, 0]), [
            node("Content", [rt((0, 1), (1, 1), pivot=(0.5, 1), size=(0, 0)),
                             {"type": "VerticalLayoutGroup", "spacing": 10, "childAlignment": "UpperCenter",
                              "childControlWidth": False, "childControlHeight": False,
                              "childForceExpandWidth": False, "childForceExpandHeight": False},
                             {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]),
        ]),
    ])
    box = panel_box(w, h, "replay_best_rounds", [
        header, rows,
        node("Empty", [rt(size=(1100, 200), pos=(0, -40))]
             + text("", 38, "#e6ecff", fit=True, key="replay_best_empty", wrap=True), active=False),
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call(BEST, "closePanel", "MenuPanel")], default=True),
    ])
    return node("BestRoundsPanel", [rt((0, 0), (1, 1), size=(0, 0)), {"type": "MenuPanel"}], [veil(), box],
                active=False)


def dev_tools():
    """Hidden unless a developer asks (setDevToolsVisible): level, lives, coins up and down."""
    rows = [("Level", "dev_level", "btnExp2", "restarExperiencia", "btnExp1", "sumarExperiencia", "1"),
            ("Lives", "dev_lives", "btnLifes2", "restarLifes", "btnLifes1", "sumarLifes", "1"),
            ("Coins", "dev_coins", "btnCoins2", "restarCoins", "btnCoins1", "sumarCoins", "100")]
    kids = [node("Face", [rt((0, 0), (1, 1), size=(-8, -8))] + sliced("#2a1a12", ray=False)),
            node("Title", [rt((0.5, 1), pivot=(0.5, 1), size=(460, 50), pos=(0, -10))]
                 + text("", 30, "#ffb22e", bold=True, fit=True, key="dev_title"))]
    for i, (name, key, down, down_m, up, up_m, step) in enumerate(rows):
        y = 70 - i * 100
        kids += [
            node(f"{name}Caption", [rt(size=(200, 44), pos=(0, y + 22))] + text("", 26, "#e6ecff", fit=True, key=key)),
            node(f"{name}Text", [rt(size=(200, 50), pos=(0, y - 20))] + text("0", 36, "#ffffff", bold=True, fit=True)),
            button(down, rt(size=(110, 80), pos=(-175, y)), label=f"-{step}", color="#6a2a3a", size=30,
                   on=[call("/Canvas/DevTools", down_m, "BorrarCambiaExp")]),
            button(up, rt(size=(110, 80), pos=(175, y)), label=f"+{step}", color="#2a6a3a", size=30,
                   on=[call("/Canvas/DevTools", up_m, "BorrarCambiaExp")]),
        ]
    comp = {"type": "BorrarCambiaExp", "expText": R("LevelText"), "lifesText": R("LivesText"),
            "coinsText": R("CoinsText")}
    return node("DevTools", [rt((1, 0.5), pivot=(1, 0.5), size=(500, 380), pos=(-40, 10)), comp]
                + sliced("#ffb22e", ray=False), kids, active=False)


def game_version():
    """The version the build gives the game (the project's version in CMakeLists.txt)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        return re.search(r"project\(kelvora VERSION ([0-9.]+)", f.read()).group(1)


def about_panel():
    box = panel_box(1100, 640, "about_title", [
        node("Name", [rt(size=(900, 110), pos=(0, 150))] + text("KELVORA", 84, "#ffffff", bold=True,
                                                               shadowColor=[0.1, 0.6, 1, 0.55], shadowOffset=[3, -3])),
        node("Text", [rt(size=(960, 120), pos=(0, 40))] + text("", 36, "#e6ecff", fit=True, key="about_text",
                                                              wrap=True)),
        node("VersionCaption", [rt(size=(300, 50), pos=(-158, -50))]
             + text("", 32, "#b9c6e8", "MiddleRight", key="about_version")),
        node("Version", [rt(size=(200, 50), pos=(108, -50))] + text(game_version(), 32, "#39d0ff", "MiddleLeft",
                                                                     bold=True)),
        node("Credits", [rt(size=(960, 60), pos=(0, -115))] + text("", 30, "#b9c6e8", fit=True, key="about_credits")),
        button("Ok", rt((0.5, 0), pivot=(0.5, 0), size=(360, 100), pos=(0, 36)), "accept", "#ffb22e", "#1a1208",
               on=[call("/Canvas/AboutPanel", "closePanel", "MenuPanel")], default=True),
    ])
    # The developer's pages are deployment addresses; none is set, so no link buttons.
    return node("AboutPanel", [rt((0, 0), (1, 1), size=(0, 0)), {"type": "AboutPanel"}, {"type": "MenuPanel"}],
                [veil(), box], active=False)


def panels():
    """The menu's new canvas children: the developer buttons, the statistics, best-rounds and about panels."""
    return [dev_tools(), stats_panel(), best_rounds_panel(), about_panel()]
