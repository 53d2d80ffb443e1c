#!/usr/bin/env python3
"""Writes content/ui/key_bindings.json: the keyboard keys panel, a template both settings
panels open (the main menu's and the round's). One row per rebindable action, named
after the action; its "Key" button shows the bound key and waits for a new one. Run it
from the repository root after changing the layout or the actions."""
import json
import os
import sys

from main_menu import button, call, fill, node, panel_box, rt, text, veil

# The actions in the order shown: steering and the camera on the left, boosters, pause
# and the map on the right. Their ids are the bindings' (engine/input/key_bindings.h,
# game/shell/key_names.h); the label of each is the text "keys_<id>".
COLUMNS = [["steerUp", "steerDown", "steerLeft", "steerRight", "cameraLeft", "cameraRight"],
           ["jump", "speed", "shield", "pause", "map"]]
ROW_H, ROW_STEP = 92, 104


def row(action, x, y):
    return node(action, [rt(size=(600, ROW_H), pos=(x, y))], [
        node("Label", [rt((0, 0.5), pivot=(0, 0.5), size=(360, ROW_H))]
             + text("", 34, "#e6ecff", "MiddleLeft", fit=True, key="keys_" + action)),
        button("Key", rt((1, 0.5), pivot=(1, 0.5), size=(220, ROW_H - 12)), label="", color="#2a3a6a", size=34,
               on=[call(".", "rebind", "KeyBindingsPanel", action)]),
    ])


def panel():
    rows = []
    for c, actions in enumerate(COLUMNS):
        for i, a in enumerate(actions):
            rows.append(row(a, -330 + c * 660, 290 - i * ROW_STEP))
    box = panel_box(1460, 960, "keys_title", [
        node("Rows", [rt(size=(1320, 700), pos=(0, 0))], rows),
        node("Hint", [rt((0.5, 0), pivot=(0.5, 0), size=(1240, 60), pos=(0, 150))]
             + text("", 30, "#b9c6e8", fit=True, key="keys_hint")),
        button("Reset", rt((0.5, 0), pivot=(0.5, 0), size=(420, 96), pos=(-240, 36)), "keys_reset", "#6a2a3a",
               on=[call(".", "resetKeys", "KeyBindingsPanel")], size=32),
        button("Back", rt((0.5, 0), pivot=(0.5, 0), size=(420, 96), pos=(240, 36)), "back", "#ffb22e", "#1a1208",
               on=[call(".", "closeKeysPanel", "KeyBindingsPanel")], size=36, default=True),
    ])
    comps = [fill(), {"type": "KeyBindingsPanel", "rows": "Box/Rows"}, {"type": "MenuPanel"}]
    return node("KeyBindingsPanel", comps, [veil(0.55), box], active=False)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    path = os.path.join(root, "content", "ui", "key_bindings.json")
    body = json.dumps(panel(), ensure_ascii=False, indent=1)
    with open(path, "w", encoding="utf-8") as f:
        f.write("// The keyboard keys panel. Written by tools/menu_layout/key_bindings.py.\n")
        f.write(body + "\n")
    print("wrote", path)


if __name__ == "__main__":
    main()
