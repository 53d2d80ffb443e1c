#!/usr/bin/env python3
"""Writes content/scenes/MainMenu.json: the main menu's layout, laid out on the 1920x1080
reference canvas. The scene is regular content; this script only saves typing the many
panels by hand. Run it from the repository root after changing the layout."""
import json
import os
import sys

import online
import shop

# ---- building blocks --------------------------------------------------------------

def R(path):
    """A reference relative to the object that holds it; made absolute on writing."""
    return {"$rel": path}

def absolutize(n, parent_path):
    path = parent_path + "/" + n["name"] if "name" in n else parent_path
    def fix(v):
        if isinstance(v, dict):
            if set(v) == {"$rel"}:
                parts = [p for p in path.split("/") if p]
                for seg in v["$rel"].split("/"):
                    if seg in ("", "."):
                        continue
                    if seg == "..":
                        parts.pop()
                    else:
                        parts.append(seg)
                return "/" + "/".join(parts)
            return {k: fix(x) for k, x in v.items()}
        if isinstance(v, list):
            return [fix(x) for x in v]
        return v
    if "components" in n:
        n["components"] = fix(n["components"])
    for c in n.get("children", []):
        absolutize(c, path)

def rt(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), size=(100, 100), pos=(0, 0)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
            "pivot": list(pivot), "sizeDelta": list(size), "anchoredPosition": list(pos)}

def fill():
    return rt((0, 0), (1, 1), size=(0, 0))

def inset(d):
    return rt((0, 0), (1, 1), size=(-d, -d))

def img(color, sprite=None, ray=True, kind=None, **extra):
    c = {"type": "UiImage", "color": color}
    if sprite:
        c["sprite"] = sprite
    if not ray:
        c["raycastTarget"] = False
    c.update(extra)
    out = [c]
    if kind is not None:
        out.append({"type": "ImageKind", "kind": kind})
    return out

def icon(name, color):
    return [{"type": "UiIcon", "icon": name, "color": color}]

def sliced(color, ray=True):
    return img(color, "rounded", ray, kind=1)

def bar_fill(color):
    return [{"type": "UiImage", "color": color, "sprite": "rounded", "raycastTarget": False, "fillAmount": 1},
            {"type": "ImageKind", "kind": 2, "fillMethod": 0, "fillOrigin": 0}]

def text(t="", size=40, color="#ffffff", align="MiddleCenter", bold=False, fit=False, key=None, **extra):
    c = {"type": "UiText", "text": t, "fontSize": size, "color": color, "alignment": align}
    if bold:
        c["bold"] = True
    if fit:
        c["bestFit"] = True
        c["minSize"] = 18
    c.update(extra)
    out = [c]
    if key:
        out.append({"type": "LocalizedText", "key": key})
    return out

def node(name, comps, children=None, active=True, tag=None):
    n = {"name": name, "components": comps}
    if tag:
        n["tag"] = tag
    if not active:
        n["active"] = False
    if children:
        n["children"] = children
    return n

def call(target, method, component=None, arg=None):
    b = {"target": target, "method": method}
    if component:
        b["component"] = component
    if arg is not None:
        b["arg"] = arg
    return b

CLICK = call("/Audio", "Play", "AudioController", "btn")

def button(name, rect, label_key=None, color="#2a3a6a", label_color="#ffffff", on=(), size=40,
           label=None, children=(), active=True, default=False, tab_group=None):
    kids = []
    if label_key or label is not None:
        kids.append(node("Label", [inset(24)] + text(label or "", size, label_color, bold=True, fit=True,
                                                      key=label_key)))
    kids.extend(children)
    b = {"type": "Button", "onClick": [CLICK] + list(on)}
    if default:
        b["defaultFocus"] = True  # the first Enter presses it
    if tab_group is not None:
        b["tabGroup"] = tab_group  # Tab walks the menu by column: left, centre, bottom row
    comps = [rect] + sliced(color) + [b]
    return node(name, comps, kids, active)

def panel_box(w, h, title_key, children, accent="#39d0ff", face="#18213a", title_color="#39d0ff"):
    """A framed dialog box: an accent rim, its face, a title and the given children."""
    return node("Box", [rt(size=(w, h))] + sliced(accent), [
        node("Face", [inset(8)] + sliced(face, ray=False)),
        node("Title", [rt((0.5, 1), pivot=(0.5, 1), size=(w - 80, 90), pos=(0, -20))]
             + text("", 54, title_color, bold=True, fit=True, key=title_key)),
    ] + children)

def veil(alpha=0.62):
    return node("Veil", [fill()] + img([0, 0, 0, alpha]))

def dialog(name, box, active=False, extra_comps=()):
    return node(name, [fill()] + list(extra_comps), [veil(), box], active)

# ---- the profile bar --------------------------------------------------------------

def stat_chip(name, x, w, pic, icon_color, label_name, value="0", extra=(), glyph=False):
    look = icon(pic, icon_color) if glyph else img(icon_color, pic, False)
    return node(name, [rt((0, 1), pivot=(0, 1), size=(w, 110), pos=(x, -24))] + sliced("#141c33", ray=False), [
        node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(70, 70), pos=(20, 0))] + look),
        node(label_name, [rt((0, 0), (1, 1), pivot=(0, 0.5), size=(-110, -20), pos=(100, 0))]
             + text(value, 52, "#ffffff", "MiddleLeft", bold=True)),
    ] + list(extra))

def profile_bar():
    level = node("LevelBox", [rt((0, 1), pivot=(0, 1), size=(520, 110), pos=(40, -24))] + sliced("#141c33", ray=False), [
        node("Badge", [rt((0, 0.5), pivot=(0, 0.5), size=(90, 90), pos=(10, 0))] + img("#39d0ff", "circle", False), [
            node("LevelText", [fill()] + text("1", 46, "#0b1020", bold=True, fit=True)),
        ]),
        node("Caption", [rt((0, 1), pivot=(0, 1), size=(380, 44), pos=(120, -8))]
             + text("", 32, "#b9c6e8", "MiddleLeft", key="stat_level")),
        node("ExpBack", [rt((0, 0), pivot=(0, 0), size=(380, 30), pos=(120, 16))] + sliced("#0b1020", ray=False), [
            node("ExpFill", [inset(4)] + bar_fill("#39d0ff")),
            node("ExpText", [fill()] + text("0", 22, "#ffffff", bold=True)),
        ]),
    ])
    coins = stat_chip("CoinsBox", 590, 300, "monetization_on", "#ffc83a", "CoinsText", glyph=True)
    lives_sm = stat_chip("LivesSM", 920, 260, "heart", "#ff4d6d", "LivesText", "5")
    lives_lg = node("LivesLG", [rt((0, 1), pivot=(0, 1), size=(470, 110), pos=(920, -24))]
                    + sliced("#3a1626", ray=False), [
        node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(70, 70), pos=(20, 0))] + icon("favorite_border", "#ff4d6d")),
        node("Caption", [rt((0, 1), pivot=(0, 1), size=(340, 44), pos=(110, -8))]
             + text("", 28, "#ffc1cc", "MiddleLeft", fit=True, key="lives_refill_in")),
        node("TimeRemaining", [rt((1, 1), pivot=(1, 1), size=(130, 44), pos=(-20, -8))]
             + text("0:00", 36, "#ffffff", "MiddleRight", bold=True)),
        node("BarBack", [rt((0, 0), pivot=(0, 0), size=(340, 30), pos=(110, 14))] + sliced("#0b1020", ray=False), [
            node("Fill", [inset(4)] + bar_fill("#ff4d6d")),
        ]),
    ], active=False)
    boosters = []
    for i, (n, c, key, glyph) in enumerate([("Jump", "#35d07f", "jump", "rocket_launch"),
                                            ("Speed", "#ffb22e", "speed", "bolt"),
                                            ("Shield", "#5aa8ff", "shield", "shield")]):
        boosters.append(node(n, [rt((1, 1), pivot=(1, 1), size=(150, 110), pos=(-40 - (2 - i) * 165, -24))]
                             + sliced("#141c33", ray=False), [
            node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(52, 52), pos=(10, 12))] + icon(glyph, c)),
            node("Caption", [rt((0.5, 0), pivot=(0.5, 0), size=(140, 30), pos=(0, 6))]
                 + text("", 22, c, bold=True, fit=True, key=key)),
            node("Count", [rt((1, 0.5), pivot=(1, 0.5), size=(80, 60), pos=(-10, 12))]
                 + text("10", 44, "#ffffff", "MiddleRight", bold=True)),
        ]))
    return [level, coins, lives_sm, lives_lg] + boosters

# ---- the week -----------------------------------------------------------------------

TYPES = [("1-gem", "diamond", "#39d0ff"), ("1-coin", "monetization_on", "#ffc83a"), ("1-time", "timer", "#35d07f"),
         ("2-crystalBlue", "workspace_premium", "#5a8dff"), ("2-crystalGreen", "workspace_premium", "#35d07f"),
         ("3-crystalPurple", "workspace_premium", "#b77cff"), ("4-crystalYellow", "workspace_premium", "#ffe14d"),
         ("5-gemHunter", "military_tech", "#39d0ff")]
DAYS = ["day_mon", "day_tue", "day_wed", "day_thu", "day_fri", "day_sat", "day_sun"]

def week_panel():
    cols = []
    w, gap = 200, 16
    x0 = -3 * (w + gap)
    for i, key in enumerate(DAYS):
        lines = []
        for j in range(3):
            lines.append(node(f"Line{j}", [rt((0.5, 1), pivot=(0.5, 1), size=(w - 24, 80), pos=(0, -80 - j * 92)),
                                            {"type": "Challenge", "text": R("Count"), "icon": R("Icon")}]
                              + sliced("#0f1528", ray=False), [
                node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(56, 56), pos=(10, 0))] + icon("diamond", "#ffffff")),
                node("Count", [rt((1, 0.5), pivot=(1, 0.5), size=(110, 60), pos=(-10, 0))]
                     + text("0/1", 34, "#ffffff", "MiddleRight", bold=True)),
            ]))
        cols.append(node(f"Day{i}", [rt(size=(w, 400), pos=(x0 + i * (w + gap), 10)),
                                    {"type": "DayChallenge", "challenges": [R("Line0"), R("Line1"), R("Line2")],
                                     "bgPanel": R("."), "completed": R("Mark")}]
                         + sliced("#232e52", ray=False), [
            node("Name", [rt((0.5, 1), pivot=(0.5, 1), size=(w - 20, 60), pos=(0, -10))]
                 + text("", 32, "#ffffff", bold=True, fit=True, key=key)),
        ] + lines + [
            node("Mark", [rt((0.5, 0), pivot=(0.5, 0), size=(40, 40), pos=(0, 4))] + img("#35d07f", "circle", False),
                 active=False),
        ]))
    stars = []
    for i in range(3):
        stars.append(node(f"Star{i}", [rt((0.5, 0), pivot=(0.5, 0), size=(70, 70), pos=(-560 + i * 86, 40))]
                          + img([0.35, 0.35, 0.4, 1], "star", False)))
    rewards = []
    for i in range(3):
        x = -60 + i * 260
        rewards.append(node(f"Reward{i + 1}", [rt((0.5, 0), pivot=(0.5, 0), size=(240, 96), pos=(x, 30))]
                            + sliced("#0f1528", ray=False), [
            node("Stars", [rt((0.5, 1), pivot=(0.5, 1), size=(30 * (i + 1), 30), pos=(0, -4))],
                 [node(f"S{k}", [rt((0, 0.5), pivot=(0, 0.5), size=(28, 28), pos=(30 * k, 0))]
                       + img("#ffc83a", "star", False)) for k in range(i + 1)]),
            node("Exp", [rt((0, 0), pivot=(0, 0), size=(110, 50), pos=(6, 8))]
                 + text("0", 30, "#39d0ff", "MiddleRight", bold=True, fit=True)),
            node("XpLabel", [rt((0, 0), pivot=(0, 0), size=(40, 50), pos=(118, 8))]
                 + text("XP", 22, "#39d0ff", "MiddleLeft")),
            node("Coins", [rt((1, 0), pivot=(1, 0), size=(56, 50), pos=(-40, 8))]
                 + text("0", 30, "#ffc83a", "MiddleRight", bold=True, fit=True)),
            node("CoinIcon", [rt((1, 0), pivot=(1, 0), size=(34, 34), pos=(-6, 16))] + icon("monetization_on", "#ffc83a")),
        ]))
    week = {"type": "WeekChallenge",
            "challengeTypes": [{"type": t, "icon": s, "color": c} for t, s, c in TYPES],
            "normalPanel": "rounded", "currentDayPanel": "rounded",
            "completedPanel": "circle", "nonCompletedPanel": "ring",
            "stars": [R(f"Box/Star{i}") for i in range(3)],
            "exp1": R("Box/Reward1/Exp"), "exp2": R("Box/Reward2/Exp"), "exp3": R("Box/Reward3/Exp"),
            "coin1": R("Box/Reward1/Coins"), "coin2": R("Box/Reward2/Coins"), "coin3": R("Box/Reward3/Coins"),
            "dayChallenges": [R(f"Box/Days/Day{i}") for i in range(7)]}
    box = panel_box(1640, 820, "week_title", [
        node("Days", [rt(size=(1560, 420), pos=(0, 40))], cols),
        node("Legend", [rt((0.5, 0), pivot=(0.5, 0), size=(420, 40), pos=(-560, 112))]
             + text("", 28, "#b9c6e8", key="week_stars")),
    ] + stars + rewards + [
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call("/Canvas/WeekPanel", "closePanel", "MenuPanel")]),
    ])
    return node("WeekPanel", [fill(), week, {"type": "MenuPanel"}], [veil(), box], active=False)

# ---- level rewards ------------------------------------------------------------------

REWARDS = [  # id, quantity, coins, xp, multiplier, key, achievements
    (0, 5, 20, 500, 4, "reward_rounds", "space_cowboy"),
    (1, 20, 15, 300, 5, "reward_gems", "gems_seeker"),
    (2, 50, 10, 300, 4, "reward_coins", "gold_fever"),
    (3, 3, 30, 800, 2, "reward_streak", "fury_challenger"),
    (4, 1, 50, 2000, 2, "reward_weeks", "challenge_cruisher"),
    # Claimable once the player has opened the store page to rate the game.
    (100, 1, 100, 1000, 0, "reward_rate", None),
]

def reward_entry(i, entry):
    rid, q, c, x, m, key, ach = entry
    col, row = i % 2, i // 2
    pos = (-395 + col * 790, 170 - row * 200)
    keys = [f"achievement_{ach}_level_{k}" for k in (1, 2, 3)] if ach else []
    comp = {"type": "RewardController", "rewardID": rid, "requiredQuantity": q, "coinReward": c, "xpReward": x,
            "rewardMultiplier": m, "titleText_key": key + "_title", "detailText_key": key + "_detail",
            "googleplayKeys": keys, "title": R("Title"), "detail": R("Detail"), "coinRewardTxt": R("Pay/Coins"),
            "xpRewardTxt": R("Pay/Xp"), "progressBarTxt": R("Progress/Text"), "rewardProgressBar": R("Progress/Fill"),
            "claimRewardBtn": R("Claim"), "rewardProgressObj": R("Progress"), "rewardPanel": R("Pay"),
            "completedPanel": R("Completed"), "star1": R("Stars/S1"), "star2": R("Stars/S2"), "star3": R("Stars/S3")}
    stars = [node(f"S{k}", [rt((0, 0.5), pivot=(0, 0.5), size=(40, 40), pos=((k - 1) * 44, 0))]
                  + img([0.35, 0.35, 0.4, 1], "star", False)) for k in (1, 2, 3)]
    return node(f"Reward{rid}", [rt(size=(760, 180), pos=pos), comp] + sliced("#232e52", ray=False), [
        node("Title", [rt((0, 1), pivot=(0, 1), size=(560, 50), pos=(24, -14))]
             + text("", 36, "#ffffff", "MiddleLeft", bold=True, fit=True)),
        node("Stars", [rt((1, 1), pivot=(1, 1), size=(140, 50), pos=(-18, -14))], stars),
        node("Detail", [rt((0, 1), pivot=(0, 1), size=(440, 50), pos=(24, -66))]
             + text("", 28, "#b9c6e8", "MiddleLeft", fit=True)),
        # Each amount with its coin or experience icon after it.
        node("Pay", [rt((1, 1), pivot=(1, 1), size=(280, 50), pos=(-18, -66))], [
            node("Coins", [rt((0, 0.5), pivot=(0, 0.5), size=(84, 50))] + text("0 x", 30, "#ffc83a", "MiddleRight", bold=True, fit=True)),
            node("CoinIcon", [rt((0, 0.5), pivot=(0, 0.5), size=(38, 38), pos=(88, 0))] + icon("monetization_on", "#ffc83a")),
            node("Xp", [rt((0, 0.5), pivot=(0, 0.5), size=(108, 50), pos=(128, 0))] + text("0 x", 30, "#39d0ff", "MiddleRight", bold=True, fit=True)),
            node("XpIcon", [rt((0, 0.5), pivot=(0, 0.5), size=(38, 38), pos=(240, 0))] + icon("trending_up", "#39d0ff")),
        ]),
        node("Progress", [rt((0, 0), pivot=(0, 0), size=(712, 40), pos=(24, 16))] + sliced("#0b1020", ray=False), [
            node("Fill", [inset(6)] + bar_fill("#35d07f")),
            node("Text", [fill()] + text("0 / 0", 26, "#ffffff", bold=True)),
        ]),
        button("Claim", rt((0, 0), pivot=(0, 0), size=(712, 56), pos=(24, 12)), "reward_claim", "#ffb22e",
               "#1a1208", on=[call(R(".."), "claimReward", "RewardController", None)], size=34, active=False),
        node("Completed", [rt((0, 0), pivot=(0, 0), size=(712, 56), pos=(24, 12))] + sliced("#1d5a3a", ray=False), [
            node("Label", [fill()] + text("", 32, "#c9ffd9", bold=True, key="reward_completed")),
        ], active=False),
    ])

def rewards_panel():
    entries = [reward_entry(i, e) for i, e in enumerate(REWARDS)]
    # The claim button's binding targets the entry itself.
    for e in entries:
        for ch in e["children"]:
            if ch["name"] == "Claim":
                pass
    box = panel_box(1640, 820, "rewards_title", [
        node("List", [rt(size=(1580, 620), pos=(0, -40))], entries),
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call("/Canvas/RewardsPanel", "closePanel", "MenuPanel")]),
    ])
    return node("RewardsPanel", [fill(), {"type": "MenuPanel"}], [veil(), box], active=False)

# ---- dialogs ------------------------------------------------------------------------

def simple_dialog(name, title_key, body_key, buttons, w=1000, h=520, body_name="Body", extra=()):
    box = panel_box(w, h, title_key, [
        node(body_name, [rt(size=(w - 120, 180), pos=(0, 40))] + text("", 38, "#e6ecff", fit=True, key=body_key,
                                                                       wrap=True)),
    ] + list(extra) + buttons)
    return dialog(name, box)

def ads_panel():
    return node("AdsPanel", [fill(), {"type": "AdsPanel", "veilLayer": "/Canvas/VeilPanel"}], [
        veil(),
        panel_box(1000, 560, "ads_title", [
            node("Text", [rt(size=(880, 120), pos=(0, 95))] + text("", 40, "#e6ecff", fit=True, wrap=True)),
            # A short clip of a heart filling up (tools/video), clear of the buttons.
            node("Heart", [rt(size=(100, 100), pos=(0, -30))] + img("#ff4d6d", "heart", False)
                 + [{"type": "VideoPlayer", "clip": "heart_refill", "isLooping": True}, {"type": "VideoController"}]),
            button("Watch", rt((0.5, 0), pivot=(0.5, 0), size=(380, 110), pos=(210, 40)), "ads_watch", "#ffb22e",
                   "#1a1208", on=[call("/Canvas/AdsPanel", "ShowRewardedAd", "AdsPanel")], default=True),
            button("Close", rt((0.5, 0), pivot=(0.5, 0), size=(380, 110), pos=(-210, 40)), "close", "#3a4a7a",
                   on=[call("/Canvas/AdsPanel", "closeAdsPanel", "AdsPanel")]),
        ], accent="#ff4d6d", title_color="#ff9db0"),
    ], active=False)

def level_up_panel():
    return dialog("LevelUpPanel", panel_box(900, 480, "level_up", [
        node("Body", [rt(size=(780, 140), pos=(0, 30))] + text("", 36, "#e6ecff", fit=True, key="level_up_text",
                                                              wrap=True)),
        button("Ok", rt((0.5, 0), pivot=(0.5, 0), size=(360, 110), pos=(0, 40)), "accept", "#ffb22e", "#1a1208",
               on=[call("/Menu", "closeLevelUpPanel", "MainPanel")], default=True),
    ], accent="#ffc83a", title_color="#ffd86b"))

def challenge_reward_panel():
    stars = [node(f"Star{i}", [rt(size=(110, 110), pos=(-130 + i * 130, 60))] + img([0.35, 0.35, 0.4, 1], "star", False))
             for i in range(3)]
    return node("ChallengeRewardPanel", [fill(), {"type": "ChallengeRewardPanel", "expReward": R("Box/Exp"),
                                                  "coinReward": R("Box/Coins"),
                                                  "stars": [R("Box/Star0"), R("Box/Star1"), R("Box/Star2")]}], [
        panel_box(1000, 600, "week_reward_title", stars + [
            node("Exp", [rt(size=(400, 70), pos=(-200, -70))] + text("0", 46, "#39d0ff", bold=True)),
            node("Coins", [rt(size=(400, 70), pos=(200, -70))] + text("0", 46, "#ffc83a", bold=True)),
            node("ExpCaption", [rt(size=(400, 40), pos=(-200, -120))] + text("XP", 28, "#b9c6e8")),
            node("CoinsCaption", [rt(size=(400, 40), pos=(200, -120))] + text("", 28, "#b9c6e8", key="coin")),
            button("Take", rt((0.5, 0), pivot=(0.5, 0), size=(400, 110), pos=(0, 36)), "week_reward_take", "#ffb22e",
                   "#1a1208", on=[call("/Menu", "resetWeekChallenge", "MainPanel")], default=True),
        ], accent="#ffc83a", title_color="#ffd86b"),
    ], active=False)

def control_first_time():
    return dialog("ControlTypeFirstTime", panel_box(1100, 640, "controls_title", [
        node("Hint", [rt(size=(980, 100), pos=(0, 150))] + text("", 34, "#e6ecff", fit=True, key="controls_hint",
                                                                wrap=True)),
        button("Stick", rt(size=(440, 120), pos=(-240, 10)), "controls_stick", "#3a6df0",
               on=[call("/Canvas/ControlTypeFirstTime/Box/Type", "setPadControl", "ControlType")]),
        button("Tilt", rt(size=(440, 120), pos=(240, 10)), "controls_tilt", "#3a6df0",
               on=[call("/Canvas/ControlTypeFirstTime/Box/Type", "setGyroControl", "ControlType")]),
        node("Type", [rt(size=(900, 60), pos=(0, -100)),
                      {"type": "ControlType", "controlText": R("."), "calibrationButton": R("../Calibrate")}]
             + text("", 34, "#39d0ff", bold=True, fit=True)),
        button("Calibrate", rt((0.5, 0), pivot=(0.5, 0), size=(380, 100), pos=(-210, 40)), "calibrate", "#2a3a6a",
               on=[call("/Menu", "openCalibrationPanel", "MainPanel")]),
        button("Next", rt((0.5, 0), pivot=(0.5, 0), size=(380, 100), pos=(210, 40)), "accept", "#ffb22e", "#1a1208",
               on=[call("/Menu", "firstRunControlDone", "MainPanel")], default=True),
    ]))

def first_language_panel():
    langs = [("Es", "Español", "localizedText_es.json"), ("En", "English", "localizedText_en.json"),
             ("Lt", "Lietuvių", "localizedText_lt.json")]
    kids = []
    for i, (n, label, f) in enumerate(langs):
        kids.append(button(n, rt(size=(300, 110), pos=(-330 + i * 330, 20)), label=label, color="#3a6df0",
                           on=[call("/Canvas/FirstLanguage/Box", "setLanguage", "LanguagePanelSelector", f)]))
    kids.append(button("Next", rt((0.5, 0), pivot=(0.5, 0), size=(380, 100), pos=(0, 40)), "accept", "#ffb22e",
                       "#1a1208", on=[call("/Menu", "firstRunLanguageDone", "MainPanel")], default=True))
    box = panel_box(1100, 640, "language_title", kids)  # covers the control choice beneath
    box["components"].append({"type": "LanguagePanelSelector", "languagePanels": [R("Es"), R("En"), R("Lt")],
                              "panel": "shadow", "panelSel": "rounded"})
    return dialog("FirstLanguage", box)

def settings_panel():
    def slider(name, key, y, method):
        return node(name, [rt(size=(1100, 90), pos=(0, y))], [
            node("Label", [rt((0, 0.5), pivot=(0, 0.5), size=(340, 70))] + text("", 38, "#e6ecff", "MiddleLeft",
                                                                                 fit=True, key=key)),
            node("Track", [rt((1, 0.5), pivot=(1, 0.5), size=(700, 56)),
                           {"type": "Slider", "fillRect": R("Fill"), "handleRect": R("Handle"), "value": 0.75,
                            "onValueChanged": [call("/Canvas/SettingsPanel", method, "SettingsPanel")]}]
                 + sliced([1, 1, 1, 0.12]), [
                node("Fill", [rt((0, 0), (0.75, 1), pivot=(0, 0.5), size=(0, 0))] + sliced("#39d0ff", ray=False)),
                node("Handle", [rt((0.75, 0.5), size=(64, 8))] + img("#ffffff", "circle", False)),
            ]),
        ])

    def setting_button(name, x, y, comps, on, width=440):
        return node(name, [rt(size=(width, 96), pos=(x, y))] + comps
                    + [{"type": "Button", "onClick": [CLICK] + on}] + sliced("#2a3a6a"),
                    [node("Label", [inset(28)] + text("", 32, "#ffffff", bold=True, fit=True))])

    X = (-470, 0, 470)
    X4 = (-525, -175, 175, 525)  # the second row holds four narrower buttons
    toggle = lambda setting, on_key, off_key: {"type": "ToggleBtn", "settingName": setting,
                                               "toggleReleasedSkin": "rounded", "togglePressedSkin": "rounded",
                                               "releasedName": on_key, "pressedName": off_key}
    controls = [
        setting_button("ControlType", X[0], -60,
                       [{"type": "ControlType", "controlText": R("Label"), "calibrationButton": R("../Calibrate")}],
                       [call(R("."), "changeControlType", "ControlType")]),
        setting_button("ControlSide", X[1], -60, [{"type": "ControlSide", "controlText": R("Label")}],
                       [call(R("."), "changeControlSide", "ControlSide")]),
        button("Calibrate", rt(size=(440, 96), pos=(X[2], -60)), "calibrate", "#2a3a6a",
               on=[call("/Menu", "openCalibrationPanel", "MainPanel")], size=32),
        setting_button("CameraSense", X4[0], -170, [toggle("NormalControl", "settings_camera_normal",
                                                           "settings_camera_inverted")],
                       [call(R("."), "toggleAction", "ToggleBtn")], width=330),
        setting_button("Vibration", X4[1], -170, [toggle("Vibrator", "settings_vibration_on", "settings_vibration_off")],
                       [call(R("."), "toggleAction", "ToggleBtn")], width=330),
    ]
    # How far the round's view leans with the steering.
    controls += [
        setting_button("CameraTilt", X4[2], -170, [{"type": "CameraTiltSetting", "controlText": R("Label")}],
                       [call(R("."), "changeCameraTilt", "CameraTiltSetting")], width=330),
    ]
    # The keyboard keys panel (content/ui/key_bindings.json, tools/menu_layout/key_bindings.py),
    # opened by the keyboard button at the top left, across from the close button.
    controls += [
        button("Keys", rt((0, 1), pivot=(0, 1), size=(110, 90), pos=(24, -20)), color="#3a4a7a",
               on=[call("/Canvas/KeyBindingsPanel", "openKeysPanel", "KeyBindingsPanel")],
               children=[node("Icon", [inset(24)] + icon("keyboard", "#e6ecff"))]),
    ]
    # How much of the window's pixels the 3D view is drawn at.
    controls += [
        setting_button("RenderScale", X4[3], -170, [{"type": "RenderScaleBtn", "captionKey": "settings_render_scale"}],
                       [call(R("."), "nextRenderScale", "RenderScaleBtn")], width=330),
    ]
    langs = []
    for i, (n, label, f) in enumerate([("Es", "Español", "localizedText_es.json"),
                                       ("En", "English", "localizedText_en.json"),
                                       ("Lt", "Lietuvių", "localizedText_lt.json")]):
        langs.append(button(n, rt(size=(300, 90), pos=(-320 + i * 320, 0)), label=label, color="#3a6df0", size=32,
                            on=[call("/Canvas/SettingsPanel/Box/Languages", "setLanguage", "LanguagePanelSelector", f)]))
    languages = node("Languages", [rt(size=(960, 90), pos=(140, -290)),
                                   {"type": "LanguagePanelSelector", "languagePanels": [R("Es"), R("En"), R("Lt")],
                                    "panel": "shadow", "panelSel": "rounded"}], langs)
    box = panel_box(1460, 960, "settings", [
        slider("Music", "settings_music", 290, "changeMusicVolume"),
        slider("Sfx", "settings_sfx", 190, "changeSfxVolume"),
        slider("Sensibility", "settings_sensibility", 90, "changeSensibility"),
        node("ControlsTitle", [rt(size=(1100, 50), pos=(0, 20))] + text("", 36, "#39d0ff", bold=True,
                                                                         key="controls_title")),
    ] + controls + [
        node("LanguageLabel", [rt(size=(300, 90), pos=(-540, -290))] + text("", 36, "#39d0ff", "MiddleLeft", bold=True,
                                                                            key="language_title")),
        languages,
        button("Reset", rt((0.5, 0), pivot=(0.5, 0), size=(360, 80), pos=(0, 36)), "reset_account", "#6a2a3a",
               on=[call("/Menu", "resetPlayer", "MainPanel")], size=28),
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call("/Canvas/SettingsPanel", "closePanel", "MenuPanel")]),
    ])
    comps = [fill(), {"type": "SettingsPanel", "musicSlider": R("Box/Music/Track"), "sfxSlider": R("Box/Sfx/Track"),
                      "sensiSlider": R("Box/Sensibility/Track")}, {"type": "MenuPanel"}]
    return node("SettingsPanel", comps, [veil(), box], active=False)

# ---- the scene ----------------------------------------------------------------------

def menu_buttons():
    spec = [("TutorialButton", "tutorial_btn", call("/Menu", "tutorialAction", "MainPanel"), "school"),
            ("WeekButton", "week_btn", call("/Canvas/WeekPanel", "openPanel", "MenuPanel"), "calendar_today"),
            ("RewardsButton", "rewards_btn", call("/Canvas/RewardsPanel", "openPanel", "MenuPanel"), "emoji_events"),
            ("SettingsButton", "settings", call("/Canvas/SettingsPanel", "openPanel", "MenuPanel"), "settings"),
            ("ShopButton", "shop_btn", call("/Menu", "openShopAction", "MainPanel"), "shopping_cart"),
            ("StatsButton", "stats_btn", call("/Menu", "openStatsAction", "MainPanel"), "person"),
            ("AboutButton", "about_title", call("/Menu", "openAboutAction", "MainPanel"), "info")]
    out = []
    w, gap = 236, 18
    x0 = -3 * (w + gap)
    for i, (n, key, action, glyph) in enumerate(spec):
        kids = [node("Icon", [rt((0.5, 1), pivot=(0.5, 1), size=(60, 60), pos=(0, -8))] + icon(glyph, "#9fd8ff"))]
        if n == "RewardsButton":
            kids.append(node("Badge", [rt((1, 1), pivot=(0.5, 0.5), size=(44, 44), pos=(-10, -10))]
                             + img("#ff4d6d", "circle", False), [node("Mark", [fill()] + text("!", 30, "#ffffff", bold=True))],
                             active=False))
        b = button(n, rt((0.5, 0), pivot=(0.5, 0), size=(w, 140), pos=(x0 + i * (w + gap), 60)), None,
                   "#2a3a6a", on=[action], children=kids, tab_group=3)
        # The caption sits under the icon.
        b["children"].insert(0, node("Label", [rt((0, 0), (1, 0), pivot=(0.5, 0), size=(-20, 54), pos=(0, 10))]
                                     + text("", 30, "#ffffff", bold=True, fit=True, key=key)))
        out.append(b)
    return out

def scene():
    online_column, online_panels = online.parts(sys.modules[__name__])
    import stats  # the panel modules build on the helpers above
    canvas_children = [
        node("Title", [rt((0.5, 1), pivot=(0.5, 1), size=(1400, 180), pos=(0, -190))]
             + text("KELVORA", 120, "#ffffff", bold=True, shadowColor=[0.1, 0.6, 1, 0.55], shadowOffset=[3, -3])),
        node("TitleBar", [rt((0.5, 1), pivot=(0.5, 1), size=(520, 6), pos=(0, -370))] + img("#39d0ff", ray=False)),
        node("Subtitle", [rt((0.5, 1), pivot=(0.5, 1), size=(1400, 70), pos=(0, -390))]
             + text("", 46, "#39d0ff", key="menu_subtitle")),
        button("PlayButton", rt(size=(560, 170), pos=(0, -90)), "play", "#ffb22e", "#1a1208",
               on=[call("/Menu", "playAction", "MainPanel")], size=68, default=True, tab_group=2),
    ] + profile_bar() + menu_buttons() + stats.panels() + online_column + [
        node("VeilPanel", [fill()] + img([0, 0, 0, 0.5]), active=False),
        week_panel(),
        rewards_panel(),
        settings_panel(),
        {"template": "ui/key_bindings", "name": "KeyBindingsPanel", "active": False},
        shop.shop_panel(sys.modules[__name__]),
    ] + online_panels + [
        ads_panel(),
        challenge_reward_panel(),
        node("VeilPanelAux", [fill()] + img([0, 0, 0, 0.5]), active=False),
        level_up_panel(),
        {"template": "ui/ExitPanel", "active": False,
         "overrides": {"Box/No": {"components": [{"type": "Button", "onClick": [
             call("/Menu", "closeQuitPanelAction", "MainPanel")]}]}}},
        control_first_time(),
        first_language_panel(),  # over the control choice: the first run asks for it first
        {"template": "ui/CalibrationPanel", "active": False},
        {"template": "ui/PrivacyPanel", "active": False},
        {"template": "ui/ModalPanel", "active": False},
    ] + online.share_stamp()
    menu = {"type": "MainPanel", "startLives": 5, "startLevel": 1, "startExperience": 0, "startTimeToRefill": 2,
            "playBtn": "/Canvas/PlayButton", "settingsBtn": "/Canvas/SettingsButton", "aboutBtn": "/Canvas/AboutButton",
            "shopBtn": "/Canvas/ShopButton", "tutorialBtn": "/Canvas/TutorialButton",
            "extraButtons": ["/Canvas/WeekButton", "/Canvas/RewardsButton", "/Canvas/StatsButton"]
            + online.MENU_BUTTONS,
            "quitPanel": "/Canvas/ExitPanel", "adsPanel": "/Canvas/AdsPanel",
            "livesInfoSM": "/Canvas/LivesSM", "livesInfoLG": "/Canvas/LivesLG",
            "veilPanel": "/Canvas/VeilPanel", "veilPanelAux": "/Canvas/VeilPanelAux",
            "levelUpPanel": "/Canvas/LevelUpPanel", "challengePanel": "/Canvas/WeekPanel",
            "challengeNotification": "/Canvas/RewardsButton/Badge",
            "challengeRewardPanel": "/Canvas/ChallengeRewardPanel", "languagePanel": "/Canvas/FirstLanguage",
            "controlTypeFirstTime": "/Canvas/ControlTypeFirstTime", "calibrationPanel": "/Canvas/CalibrationPanel",
            "privacyPanel": "/Canvas/PrivacyPanel", "doorsAnimation": "/Doors",
            "LevelTextUI": "/Canvas/LevelBox/Badge/LevelText", "ExperienceTextUI": "/Canvas/LevelBox/ExpBack/ExpText",
            "TimeRemainingTextUI": "/Canvas/LivesLG/TimeRemaining", "LivesTextUI": "/Canvas/LivesSM/LivesText",
            "CoinsTextUI": "/Canvas/CoinsBox/CoinsText", "JumpTextUI": "/Canvas/Jump/Count",
            "SpeedTextUI": "/Canvas/Speed/Count", "ShieldTextUI": "/Canvas/Shield/Count",
            "expBar": "/Canvas/LevelBox/ExpBack/ExpFill", "LivesBar": "/Canvas/LivesLG/BarBack/Fill",
            "weekChallengePanel": "/Canvas/WeekPanel", "modalPanel": "/Canvas/ModalPanel"}
    menu.update(stats.MENU_FIELDS)
    audio = {"type": "AudioController", "pausedTransition": 1, "unPausedTransition": 0.5, "sounds": [
        {"name": "music", "clip": "musicMenu", "mixerGroupName": "Music", "volume": 0.8, "loop": True, "playOnAwake": True},
        {"name": "btn", "clip": "btn", "mixerGroupName": "UI", "volume": 1},
        {"name": "error", "clip": "error", "mixerGroupName": "UI", "volume": 1}]}
    sky = {"type": "Skybox", "material": {"name": "menuSky", "zenith": "#05060f", "horizon": "#1a1f4a",
                                           "nadir": "#03040a", "nebulaA": "#5a2a8a", "nebulaB": "#1f6fa8",
                                           "nebulaStrength": 0.8, "starDensity": 1.2, "seed": 7}}
    return {"objects": [
        {"name": "LocalizationManager", "components": [{"type": "LocalizationManager"}]},
        # Tells the player once when the save file was damaged or cannot be written.
        {"name": "SaveNotice", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0]},
                                              {"type": "Canvas", "sortingOrder": 200},
                                              {"type": "SaveNoticePanel", "notice": "ui/Notification",
                                               "checkAtStart": True}]},
        {"name": "PlayGames", "components": [{"type": "DontDestroy"}, {"type": "PlayGamesController"}]},
        {"name": "Audio", "tag": "Audio", "components": [audio]},
        {"name": "Main Camera", "tag": "MainCamera", "components": [
            {"type": "Camera", "clearFlags": "sky", "fieldOfView": 60}, sky]},
        {"name": "Canvas", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0]}, {"type": "Canvas"}],
         "children": canvas_children},
        {"name": "Menu", "tag": "MainMenu", "components": [menu]},
        {"template": "ui/Doors"},
    ] + online.scene_objects()}

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    path = os.path.join(root, "content", "scenes", "MainMenu.json")
    sc = scene()
    for o in sc["objects"]:
        absolutize(o, "")
    body = json.dumps(sc, ensure_ascii=False, indent=1)
    with open(path, "w", encoding="utf-8") as f:
        f.write("// The main menu, the profile's home. Written by tools/menu_layout/main_menu.py.\n")
        f.write(body + "\n")
    print("wrote", path)

if __name__ == "__main__":
    main()
