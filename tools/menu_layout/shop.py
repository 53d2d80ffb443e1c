"""The shop panel of the main menu: a main page with one button per kind of entry and four
item pages (ball skins, skills, effects, boosters). The catalogue below is the shop's
content: ids, groups, prices, levels and pictures. main_menu.py places the panel."""

# Ball skins: the ball wears the selected one. Skin "1" is owned from the start.
# id, min level, price, placeholder colour (shown until the preview picture exists).
MARBLES = [
    ("1", 1, 0, "#c9d3e6"),     # chrome
    ("2", 2, 250, "#eeeeee"),   # marble
    ("3", 3, 400, "#e02440"),   # ruby
    ("4", 5, 650, "#d08a30"),   # tiger
    ("5", 7, 900, "#35d07f"),   # spotted
    ("6", 10, 1400, "#d0a020"),  # gold nugget
]

# Effects shown in the round while selected: trails behind the ball, bursts at pickups.
EFFECTS = [
    ("trail_comet", 2, 300, "#ffb22e"),
    ("trail_ion", 4, 500, "#39d0ff"),
    ("burst_star", 3, 350, "#ffe14d"),
    ("burst_prism", 6, 700, "#ff7ad9"),
]

# Skills: id, icon, base price, value per level, maximum level, min level. What a level
# does: 1 one more life at most; 2 jump force +30 (of 300); 3 speed boost force +0.1 (of
# 1.1); 4 speed boost +1 s (of 4); 5 shield +1 s (of 5); 6 shield recharges 1 s sooner
# (of 10); 7 round-end coins x2, x3; 8 clocks give 2 s more (of 15).
SKILLS = [
    (1, "favorite", 100, 1.0, 3, 1),
    (2, "rocket_launch", 100, 30.0, 5, 1),
    (3, "speed", 120, 0.1, 5, 2),
    (4, "fast_forward", 80, 1.0, 5, 2),
    (5, "shield", 80, 1.0, 5, 3),
    (6, "refresh", 120, 1.0, 5, 3),
    (7, "savings", 300, 1.0, 2, 5),
    (8, "timer", 100, 2.0, 5, 1),
]

# Booster packs: one booster per purchase.
BOOSTERS = [
    ("jump", "rocket_launch", "#35d07f", 40, "shop_pack_jump"),
    ("speed", "bolt", "#ffb22e", 40, "shop_pack_speed"),
    ("shield", "shield", "#5aa8ff", 50, "shop_pack_shield"),
]

PAGES = [  # page object, main-page button, title key, icon, opener
    ("Balls", "BallsButton", "shop_main_balls", "public", "openBallsPanel"),
    ("Skills", "SkillsButton", "shop_main_skills", "trending_up", "openSkillsPanel"),
    ("Effects", "EffectsButton", "shop_main_fx", "flash_on", "openEffectsPanel"),
    ("Extras", "ExtrasButton", "shop_main_boosters", "rocket_launch", "openExtrasPanel"),
]

SHOP = "/Canvas/ShopPanel"
NORMAL, SELECTED = "#232e52", "#1d6a4a"


def grid(n, cols, w, h, gap=28, top=0):
    rows = (n + cols - 1) // cols
    out = []
    for i in range(n):
        r, c = divmod(i, cols)
        in_row = min(cols, n - r * cols)
        x = (c - (in_row - 1) / 2) * (w + gap)
        y = top - (r - (rows - 1) / 2) * (h + gap)
        out.append((x, y))
    return out


def entry(m, name, pos, size, eid, group, price, min_level, key, picture, extra=None, skill=None, title_top=None):
    """One ShopElement card: its picture, name, price panel (text, coin) and lock."""
    w, h = size
    comp = {"type": "ShopElement", "id": eid, "groupId": group, "price": price, "minLevel": min_level,
            "descriptionKey": key, "normalPanel": "rounded", "selectedPanel": "rounded",
            "normalColor": NORMAL, "selectedColor": SELECTED, "modalPanel": "/Canvas/ModalPanel"}
    comp.update(extra or {})
    title_kids = []
    if skill:
        title_kids.append(m.node("Hint", [m.rt((0.5, 0), pivot=(0.5, 1), size=(w - 30, 60), pos=(0, -2))]
                                 + m.text("", 24, "#b9c6e8", fit=True, key=skill + "_hint")))
    kids = [
        picture,
        m.node("Panel Title", [m.rt((0.5, 1), pivot=(0.5, 1), size=(w - 30, 52),
                                    pos=(0, -(title_top if title_top is not None else h * 0.52)))]
               + m.text("", 32, "#ffffff", bold=True, fit=True, key=key), title_kids),
        # Behind the price: shows once the item is owned and the price panel hides.
        m.node("Owned", [m.rt((0.5, 0), pivot=(0.5, 0), size=(w - 40, 62), pos=(0, 16))]
               + m.text("", 30, "#9fe0b8", bold=True, fit=True, key="shop_owned")),
        m.node("Panel", [m.rt((0.5, 0), pivot=(0.5, 0), size=(w - 40, 62), pos=(0, 16))]
               + m.sliced("#0b1020", ray=False), [
            m.node("Text", [m.rt((0, 0), (1, 1), pivot=(0, 0.5), size=(-80, 0), pos=(14, 0))]
                   + m.text(str(price), 36, "#ffc83a", "MiddleCenter", bold=True, fit=True, wrap=False)),
            m.node("Image", [m.rt((1, 0.5), pivot=(1, 0.5), size=(48, 48), pos=(-12, 0))]
                   + m.icon("monetization_on", "#ffc83a")),
        ]),
        # A locked skill keeps its name in view: its lock takes the picture's place.
        m.node("LockIMG", [m.rt((0.5, 1), pivot=(0.5, 0.5), size=(80, 80) if skill else (96, 96),
                                pos=(0, -56) if skill else (0, -h * 0.3))]
               + m.icon("lock", "#ffffff"), active=False),
    ]
    if skill:
        comp["skillLevelText"] = m.R("Level/Value")
        kids.append(m.node("Level", [m.rt((1, 1), pivot=(1, 1), size=(96, 80), pos=(-12, -12))]
                           + m.sliced("#0b1020", ray=False), [
            m.node("Caption", [m.rt((0.5, 1), pivot=(0.5, 1), size=(90, 28), pos=(0, -4))]
                   + m.text("", 22, "#b9c6e8", fit=True, key="shop_level")),
            m.node("Value", [m.rt((0.5, 0), pivot=(0.5, 0), size=(90, 44), pos=(0, 4))]
                   + m.text("0", 36, "#ffffff", bold=True)),
        ]))
    button = {"type": "Button", "onClick": [m.CLICK, m.call(m.R("."), "buyOrSelect", "ShopElement")],
              # A full skill's card keeps its colours rather than fading.
              "disabledColor": [1, 1, 1, 1]}
    return m.node(name, [m.rt(size=size, pos=pos), comp] + m.sliced(NORMAL) + [button], kids)


def picture_card(m, name, pos, size, eid, group, price, min_level, key, color, file):
    w, h = size
    pic = m.node("ElementIMG", [m.rt((0.5, 1), pivot=(0.5, 1), size=(h * 0.42, h * 0.42), pos=(0, -18))]
                 + m.img(color, "circle", False, preserveAspect=True))
    return entry(m, name, pos, size, eid, group, price, min_level, key, pic,
                 {"picture": file, "pictureColor": color})


def balls_page(m):
    size = (470, 300)
    cards = [picture_card(m, f"Marble{eid}", p, size, eid, "marble", price, lvl, f"shop_marble_{eid}", color,
                          f"ui/shop/marble_{eid}")
             for (eid, lvl, price, color), p in zip(MARBLES, grid(len(MARBLES), 3, *size, top=-40))]
    return cards


def effects_page(m):
    size = (470, 300)
    return [picture_card(m, "Effect_" + eid, p, size, eid, "effect", price, lvl, f"shop_effect_{eid}", color,
                         f"ui/shop/effect_{eid}")
            for (eid, lvl, price, color), p in zip(EFFECTS, grid(len(EFFECTS), 2, *size, top=-40))]


def skills_page(m):
    size = (360, 330)
    out = []
    for (sid, glyph, price, value, limit, lvl), p in zip(SKILLS, grid(len(SKILLS), 4, *size, gap=24, top=-40)):
        pic = m.node("ElementIMG", [m.rt((0.5, 1), pivot=(0.5, 1), size=(80, 80), pos=(0, -16))]
                     + m.icon(glyph, "#9fd8ff"))
        out.append(entry(m, f"Skill{sid}", p, size, str(sid), "skill", price, lvl, f"shop_skill_{sid}", pic,
                         {"value": value, "limitLevel": limit}, skill=f"shop_skill_{sid}", title_top=100))
    return out


def extras_page(m):
    size = (440, 360)
    out = []
    for (group, glyph, color, price, key), p in zip(BOOSTERS, grid(len(BOOSTERS), 3, *size, top=-40)):
        pic = m.node("ElementIMG", [m.rt((0.5, 1), pivot=(0.5, 1), size=(140, 140), pos=(0, -24))]
                     + m.icon(glyph, color))
        out.append(entry(m, "Pack_" + group, p, size, "1", group, price, 1, key, pic))
    return out


def back_button(m, method="closeShopPanel"):
    return m.button("Back", m.rt((0, 1), pivot=(0, 1), size=(90, 90), pos=(24, -20)), color="#3a4a7a",
                    on=[m.call(SHOP, method, "ShopPanelController")],
                    children=[m.node("Icon", [m.inset(20)] + m.icon("arrow_back", "#ffffff"))])


def main_page(m):
    tiles = []
    w, h = 340, 420
    for (page, btn, key, glyph, opener), (x, y) in zip(PAGES, grid(len(PAGES), 4, w, h, gap=30, top=-40)):
        tiles.append(m.button(btn, m.rt(size=(w, h), pos=(x, y)), None, "#2a3a6a",
                              on=[m.call(SHOP, opener, "ShopPanelController")], children=[
            m.node("Icon", [m.rt((0.5, 1), pivot=(0.5, 1), size=(180, 180), pos=(0, -60))] + m.icon(glyph, "#9fd8ff")),
            m.node("Caption", [m.rt((0.5, 0), pivot=(0.5, 0), size=(w - 30, 80), pos=(0, 50))]
                   + m.text("", 44, "#ffffff", bold=True, fit=True, key=key)),
        ], default=(page == "Balls")))
    close = m.button("Close", m.rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
                     on=[m.call(SHOP, "closeShopPanel", "ShopPanelController")])
    return m.node("Main", [m.fill()], tiles + [close])


def shop_panel(m):
    """The shop, closed; MainPanel.openShopAction opens it."""
    pages = [main_page(m)]
    for page, builder in [("Balls", balls_page), ("Skills", skills_page), ("Effects", effects_page),
                          ("Extras", extras_page)]:
        cards = builder(m)
        # The keyboard starts on the first entry, not on the back arrow.
        next(c for c in cards[0]["components"] if c["type"] == "Button")["defaultFocus"] = True
        pages.append(m.node(page, [m.fill()], [back_button(m)] + cards, active=False))
    box = m.panel_box(1700, 860, None, pages, accent="#ffc83a", title_color="#ffd86b")
    box["components"][0]["anchoredPosition"] = [0, -50]  # below the coins and boosters
    # The veil leaves the profile bar lit, so the coins and boosters show what was spent.
    veil = m.node("Veil", [m.rt((0, 0), (1, 1), pivot=(0.5, 0), size=(0, -150))] + m.img([0, 0, 0, 0.72]))
    ctrl = {"type": "ShopPanelController", "mainShopPanel": m.R("Box/Main"), "ballsShopPanel": m.R("Box/Balls"),
            "skillsShopPanel": m.R("Box/Skills"), "effectsShopPanel": m.R("Box/Effects"),
            "extrasShopPanel": m.R("Box/Extras"), "veilShopLayer": m.R("Veil"), "shopTitle": m.R("Box/Title")}
    # The back key goes one page back, as the back arrow does.
    panel = {"type": "MenuPanel", "onBack": [m.call(SHOP, "closeShopPanel", "ShopPanelController")]}
    return m.node("ShopPanel", [m.fill(), ctrl, panel], [veil, box], active=False)
