#!/usr/bin/env python3
"""Writes content/scenes/Tutorial.json and content/tutorial/PickUpGroupStep7.json: the
tutorial's practice course, its pickups and its dialogs. The course is laid by hand from
the course pieces, each joined connector to connector as the generator joins them; the
ball, camera, round screen and its dialogs are the round scene's own (copied from
content/scenes/MiniGame.json, so rerun this after changing the round's screen). Run it
from the repository root."""
import copy
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "menu_layout"))
from main_menu import (CLICK, R, absolutize, button, call, fill, img, inset, node, panel_box, rt,  # noqa: E402
                       sliced, text, veil)

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
CONTENT = os.path.join(ROOT, "content")


def load(key):
    with open(os.path.join(CONTENT, key + ".json"), encoding="utf-8") as f:
        return json.loads(re.sub(r"^\s*//.*$", "", f.read(), flags=re.M))


# ---- the course ---------------------------------------------------------------------

def connectors(key):
    """Name -> (position, yaw) of a piece's connectors, through its template chain."""
    j = load(key)
    while "template" in j and "children" not in j:
        j = load(j["template"])
    out = {}
    for c in j.get("children", []):
        if any(x.get("type") == "ModuleConnector" for x in c.get("components", [])):
            out[c["name"]] = (c.get("position", [0, 0, 0]), (c.get("rotation") or [0, 0, 0])[1])
    return out


def turn(v, yaw):
    """A turn about +y by yaw degrees: +z toward +x."""
    a = math.radians(yaw)
    x, y, z = v
    return [x * math.cos(a) + z * math.sin(a), y, -x * math.sin(a) + z * math.cos(a)]


class Course:
    def __init__(self):
        self.pieces = []  # (key, name, position, yaw)

    def place(self, key, name, position, yaw=0):
        self.pieces.append((key, name, position, yaw))
        return (key, position, yaw)

    def exit(self, piece, name):
        key, pos, yaw = piece
        cpos, cyaw = connectors(key)[name]
        p = turn(cpos, yaw)
        return ([pos[i] + p[i] for i in range(3)], (yaw + cyaw) % 360)

    def attach(self, key, name, at, entry="In"):
        """Joins piece `key`'s entry connector to the exit `at` (facing each other)."""
        epos, eyaw = connectors(key)[entry]
        opos, oyaw = at
        yaw = (oyaw + 180 - eyaw) % 360
        p = turn(epos, yaw)
        return self.place(key, name, [opos[i] - p[i] for i in range(3)], yaw)

    def chain(self, at, keys, prefix):
        piece = None
        for i, key in enumerate(keys):
            piece = self.attach(key, "%s%d" % (prefix, i + 1), at)
            ex = [n for n in connectors(key) if n != "In"]
            if ex:
                at = self.exit(piece, ex[0])
        return piece

    def objects(self):
        out = []
        for key, name, pos, yaw in self.pieces:
            out.append({"template": key, "name": name, "position": [round(v, 4) for v in pos],
                        "rotation": [0, round(yaw, 4), 0]})
        return out


def course():
    c = Course()
    start = c.place("pieces/Start", "Start", [0, 0, 0])
    # North: the first gems straight ahead, the checkpoint, then the narrow bridge.
    c.chain(c.exit(start, "North"), ["pieces/Straight", "pieces/StraightWalls", "pieces/hazard_Checkpoint",
                                     "pieces/BridgeNarrowLong", "pieces/Straight", "pieces/Overlook"], "North")
    # East and west: the gems that need the camera turned; south: a last stretch.
    c.chain(c.exit(start, "East"), ["pieces/Straight", "pieces/Overlook"], "East")
    c.chain(c.exit(start, "West"), ["pieces/Straight", "pieces/Overlook"], "West")
    c.chain(c.exit(start, "South"), ["pieces/StraightWalls", "pieces/Overlook"], "South")
    return c


GEM_Y = 0.6


def gem(name, x, z):
    return {"template": "round/Item_Gem", "name": name, "position": [x, GEM_Y, z]}


def coin(name, x, z):
    return {"template": "round/Coin", "name": name, "position": [x, GEM_Y, z]}


def group(name, items, active=False):
    g = {"name": name, "children": items}
    if not active:
        g["active"] = False
    return g


def groups():
    # Step 0: straight ahead of the start, the camera fixed.
    g1 = group("PickUpGroupStep1", [gem("Gem1", 0, 8), gem("Gem2", 0, 15)])
    # Step 1: left and right of the start: the camera has to turn to see them.
    g2 = group("PickUpGroupStep2", [gem("Gem1", 7, 0), gem("Gem2", -7, 0)])
    # Step 4: across the checkpoint and along the narrow bridge, where the edges are near.
    g5 = group("PickUpGroupStep5", [gem("Gem1", 0, 24), gem("Gem2", 0, 31), gem("Gem3", 0, 42)])
    # Step 7: all over the course from the checkpoint, with coins and a clock on the way.
    g7 = {"name": "PickUpGroupStep7", "children": [
        gem("Gem1", 0, 31), gem("Gem2", 0, 17), gem("Gem3", 0, 8), gem("Gem4", 6, 0), gem("Gem5", -6, 0),
        coin("Coin1", 0, 27), coin("Coin2", 0, 12), coin("Coin3", 3, 0),
        {"template": "round/Item_Time", "name": "Time1", "position": [0, GEM_Y, 3.5]}]}
    return [g1, g2, g5], g7


# ---- the round's own objects ----------------------------------------------------------

def round_objects():
    mini = load("scenes/MiniGame")["objects"]
    by = {o.get("name"): o for o in mini}
    keep = {}
    for n in ["SaveNotice", "LocalizationManager", "Audio", "CameraRig", "Sun", "Player", "PauseMenu",
              "RoundCanvas"]:
        keep[n] = copy.deepcopy(by[n])
    player = keep["Player"]
    player["position"] = [0, 1, 0]
    for comp in player["components"]:
        if comp["type"] == "PlayerController":
            comp.pop("resultCanvas", None)
    player["components"].append({"type": "PlayerTutorialController", "tutorialController": "/Tutorial"})
    keep["CameraRig"]["position"] = [0, 4, -7]
    for comp in keep["PauseMenu"]["components"]:
        if comp["type"] == "PauseMenu":
            comp.pop("resultPanel", None)
    canvas = keep["RoundCanvas"]
    kids = []
    for ch in canvas["children"]:
        if ch.get("name") == "ResultPanel":
            continue
        if ch.get("name") == "QuitPanel":
            ch = copy.deepcopy(ch)
            ch.setdefault("overrides", {})["BtnYes"] = {"components": [{"type": "Button", "onClick": [
                call("/Audio", "Play", "AudioController", "btn"),
                call("/RoundCanvas/TutorialPanel", "quit", "TutorialPanel")]}]}
            ch["overrides"]["Question"] = {"components": [{"type": "LocalizedText", "key": "quit_tutorial_question"}]}
        kids.append(ch)
    # The tutorial's dialogs go under the pause, settings and quit dialogs, which may open
    # over them (the back key).
    at = next(i for i, ch in enumerate(kids) if ch.get("name") == "PausePanel")
    kids[at:at] = [tutorial_panel(), tutorial_settings(), calibration_panel()]
    canvas["children"] = kids
    return keep


# ---- the tutorial's dialogs -------------------------------------------------------------

def tutorial_panel():
    w, h = 1560, 700
    box = panel_box(w, h, "tutorial_title", [
        node("PictureFrame", [rt((0, 0.5), pivot=(0, 0.5), size=(620, 420), pos=(60, -10))] + sliced("#0c1226", ray=False), [
            node("Picture", [inset(16), {"type": "UiImage", "color": "#ffffff", "raycastTarget": False,
                                         "preserveAspect": True}]),
        ]),
        node("Text", [rt((1, 0.5), pivot=(1, 0.5), size=(760, 400), pos=(-60, 30))]
             + text("", 50, "#e8ecf7", "MiddleLeft", fit=True)),
        button("Next", rt((1, 0), pivot=(1, 0), size=(380, 110), pos=(-60, 40)), "tutorial_next", "#ffb22e",
               "#1a1208", on=[call("/Tutorial", "closeTutorialPanel", "TutorialController")], size=46, default=True),
        button("Calibrate", rt((1, 0), pivot=(1, 0), size=(380, 110), pos=(-470, 40)), "calibrate", "#3a6df0",
               on=[call("/RoundCanvas/TutorialSettings", "startTutorialStep0", "TutorialSettings")], size=40,
               active=False),
    ])
    comps = [fill(), {"type": "TutorialPanel", "textTutorial": R("Box/Text"), "imageTutorial": R("Box/PictureFrame/Picture")}]
    return node("TutorialPanel", comps, [veil(0.45), box], active=False)


def tutorial_settings():
    def slider(name, key, y, method):
        # The handle carries the disabled tint: a slider that cannot be moved looks so.
        return node(name, [rt(size=(1000, 90), pos=(0, y))], [
            node("Label", [rt((0, 0.5), pivot=(0, 0.5), size=(300, 70))] + text("", 38, "#e6ecff", "MiddleLeft",
                                                                                 fit=True, key=key)),
            node("Track", [rt((1, 0.5), pivot=(1, 0.5), size=(640, 56)),
                           {"type": "Slider", "fillRect": R("Fill"), "handleRect": R("Handle"), "value": 0.75,
                            "targetGraphic": R("Handle"), "disabledColor": [0.45, 0.45, 0.5, 1],
                            "onValueChanged": [call("/RoundCanvas/TutorialSettings", method, "SettingsPanel")]}]
                 + sliced([1, 1, 1, 0.12]), [
                node("Fill", [rt((0, 0), (0.75, 1), pivot=(0, 0.5), size=(0, 0))] + sliced("#39d0ff", ray=False)),
                node("Handle", [rt((0.75, 0.5), size=(64, 8))] + img("#ffffff", "circle", False)),
            ]),
        ])
    box = panel_box(1300, 760, "settings", [
        node("Hint", [rt((0.5, 1), pivot=(0.5, 1), size=(1100, 120), pos=(0, -120))]
             + text("", 38, "#e8ecf7", fit=True, key="tutorial_calibration_hint")),
        slider("Music", "settings_music", 110, "changeMusicVolume"),
        slider("Sfx", "settings_sfx", 10, "changeSfxVolume"),
        button("Calibrate", rt(size=(440, 100), pos=(-250, -120)), "calibrate", "#3a6df0",
               on=[call("/RoundCanvas/CalibrationPanel", "openInfoPanel", "InfoPanel")], size=36, default=True),
        button("Invert", rt(size=(440, 100), pos=(250, -120)), "settings_camera_normal", "#2a3a6a", size=32),
        button("Back", rt((0.5, 0), pivot=(0.5, 0), size=(380, 100), pos=(0, 40)), "back", "#ffb22e", "#1a1208",
               on=[call("/RoundCanvas/TutorialSettings", "finishTutorialStep0", "TutorialSettings"),
                   call("/RoundCanvas/TutorialSettings", "closeInfoPanel", "InfoPanel")], size=40),
    ])
    comps = [fill(), {"type": "TutorialSettings", "tutorialController": "/Tutorial",
                      "pausePanel": "/RoundCanvas/PausePanel", "calibrationPanel": "/RoundCanvas/CalibrationPanel",
                      "btnCalibration": R("Box/Calibrate"), "btnInvert": R("Box/Invert"),
                      "music": R("Box/Music/Track"), "sfx": R("Box/Sfx/Track")}, {"type": "InfoPanel"},
             {"type": "SettingsPanel", "musicSlider": R("Box/Music/Track"), "sfxSlider": R("Box/Sfx/Track")}]
    return node("TutorialSettings", comps, [veil(0.5), box], active=False)


def calibration_panel():
    return {"template": "ui/CalibrationPanel", "active": False, "overrides": {
        "Box/Calibrate": {"components": [{"type": "Button", "onClick": [
            call("/RoundCanvas/CalibrationPanel/Box/Calibrator", "calibrateAction", "Calibration"),
            call("/RoundCanvas/TutorialSettings", "tutorialStep0Success", "TutorialSettings")]}]}}}


# ---- the scene --------------------------------------------------------------------------

PICTURES = ["tutorial%d" % i for i in range(10)]


def scene():
    r = round_objects()
    # The course's own pieces and pickups carry no canvas paths; the round's objects do.
    for o in r.values():
        if o.get("name") in ("RoundCanvas",):
            pass
    g, g7 = groups()
    controller = {"type": "TutorialController", "images": PICTURES, "player": "/Player",
                  "pauseMenu": "/PauseMenu", "tutorialPanel": "/RoundCanvas/TutorialPanel",
                  "btnMap": "/RoundCanvas/MapButton", "btnPause": "/RoundCanvas/PauseButton",
                  "ControlBoosters": "/RoundCanvas/ControlBoosters", "panelTime": "/RoundCanvas/ClockPanel",
                  "panelGems": "/RoundCanvas/GemsPanel", "panelLives": "/RoundCanvas/LivesPanel",
                  "pickUpGroupStep1": "/PickUps/PickUpGroupStep1", "pickUpGroupStep2": "/PickUps/PickUpGroupStep2",
                  "pickUpGroupStep5": "/PickUps/PickUpGroupStep5", "pickUpGroupStep7": "tutorial/PickUpGroupStep7",
                  "btnTiltSettings": "/RoundCanvas/TutorialPanel/Box/Calibrate"}
    objects = [r["SaveNotice"], r["LocalizationManager"], r["Audio"], r["CameraRig"], r["Sun"], r["Player"],
               {"name": "Course", "children": course().objects()},
               {"name": "PickUps", "children": g},
               r["PauseMenu"], r["RoundCanvas"],
               {"name": "Tutorial", "components": [controller]},
               {"template": "ui/Doors"}]
    return {"objects": objects}, g7


def write(path, head, body):
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + "\n" + json.dumps(body, ensure_ascii=False, indent=1) + "\n")
    print("wrote", path)


def main():
    sc, g7 = scene()
    for o in sc["objects"]:
        if "name" in o or "template" not in o:
            absolutize(o, "")
    write(os.path.join(CONTENT, "scenes", "Tutorial.json"),
          "// The tutorial: a practice course laid by hand, its exercises and dialogs on the round's own screen.\n"
          "// Written by tools/tutorial/tutorial_scene.py.", sc)
    os.makedirs(os.path.join(CONTENT, "tutorial"), exist_ok=True)
    write(os.path.join(CONTENT, "tutorial", "PickUpGroupStep7.json"),
          "// The tutorial's last exercise: copied afresh for every attempt. Written by tools/tutorial/tutorial_scene.py.",
          g7)


if __name__ == "__main__":
    main()
