"""The main menu's online parts: the account column on the left (account, leaderboard,
share), the synchronisation status line, the account panel (sign-in, avatar, sign-out,
the service's views, rating and the social pages) and the leaderboard panel.
Called from main_menu.py, which owns the building blocks."""

# Switched off with the menu's own buttons while a panel is open.
MENU_BUTTONS = ["/Canvas/AccountButton", "/Canvas/RankingButton", "/Canvas/ShareButton"]


def parts(m):
    """Returns (canvas_children, panels): `m` is the main_menu module."""
    node, rt, text, img, icon, button, call, R = m.node, m.rt, m.text, m.img, m.icon, m.button, m.call, m.R

    def column_button(name, y, key, glyph, action):
        b = button(name, rt((0, 0.5), pivot=(0, 0.5), size=(340, 100), pos=(40, y)), None, "#2a3a6a", on=[action],
                   tab_group=1)
        b["children"] = [
            node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(64, 64), pos=(18, 0))] + icon(glyph, "#9fd8ff")),
            node("Label", [rt((0, 0), (1, 1), pivot=(0, 0.5), size=(-110, -20), pos=(96, 0))]
                 + text("", 32, "#ffffff", "MiddleLeft", bold=True, fit=True, key=key)),
        ]
        return b

    status = node("SyncStatus", [rt((0, 0.5), pivot=(0, 0.5), size=(620, 60), pos=(40, 150)),
                                 {"type": "ConnectionStatus", "icon": R("Indicator/Icon"), "date": R("Date"),
                                  "btnAchievements": "/Canvas/AccountPanel/Box/BtnAchievements",
                                  "btnLeaderBoard": "/Canvas/AccountPanel/Box/BtnLeaderBoard",
                                  "administratorEmails": []}], [
        node("Indicator", [rt((0, 0.5), pivot=(0, 0.5), size=(44, 44), pos=(0, 0))], [
            node("Icon", [m.fill()] + img([1, 0, 0, 1], "circle", False)),
        ], active=False),
        node("Date", [rt((0, 0.5), pivot=(0, 0.5), size=(560, 56), pos=(58, 0))]
             + text("", 28, "#e6ecff", "MiddleLeft", fit=True, wrap=False), active=False),
    ])

    column = [
        column_button("AccountButton", 40, "account_btn", "account_circle",
                      call("/Canvas/AccountPanel", "openPanel", "MenuPanel")),
        column_button("RankingButton", -80, "leaderboard_btn", "leaderboard",
                      call("/Canvas/LeaderBoardPanel", "openPanel", "MenuPanel")),
        column_button("ShareButton", -200, "share_btn", "share", call("/Social", "sharingNative", "SocialUtils")),
        status,
    ]

    def small(name, x, y, key, action, color="#3a6df0", active=True):
        return button(name, rt((0.5, 0), pivot=(0.5, 0), size=(360, 96), pos=(x, y)), key, color, on=[action],
                      size=30, active=active)

    account_box = m.panel_box(1300, 860, "account_title", [
        node("LoginPanel", [rt(size=(1200, 420), pos=(0, 120))], [
            node("Hint", [rt(size=(1100, 120), pos=(0, 110))]
                 + text("", 36, "#e6ecff", fit=True, key="account_signin_hint", wrap=True)),
            button("SignIn", rt(size=(480, 120), pos=(0, -30)), "account_signin", "#ffb22e", "#1a1208",
                   on=[call("/Canvas/AccountPanel", "authenticate", "PlayGamesAuth")], default=True),
            node("Msg", [rt(size=(1100, 70), pos=(0, -150))]
                 + text("", 32, "#ff6b81", fit=True, key="account_signin_failed"), active=False),
            # What signing in gives, under the button (the failure notice lies between them).
            node("Benefits", [rt(pivot=(0.5, 1), size=(900, 170), pos=(0, -195))], [
                node(f"Row{i}", [rt((0.5, 1), pivot=(0.5, 1), size=(900, 52), pos=(0, -i * 58))], [
                    node("Icon", [rt((0, 0.5), pivot=(0, 0.5), size=(48, 48))] + icon(glyph, "#39d0ff")),
                    node("Text", [rt((0, 0), (1, 1), pivot=(0, 0.5), size=(-70, 0), pos=(70, 0))]
                         + text("", 32, "#dfe8ff", "MiddleLeft", fit=True, key=key, wrap=False)),
                ]) for i, (glyph, key) in enumerate([("cloud_done", "account_benefit_cloud"),
                                                     ("leaderboard", "account_benefit_leaderboard"),
                                                     ("emoji_events", "account_benefit_achievements")])]),
        ]),
        node("UserInfoPanel", [rt(size=(1200, 420), pos=(0, 120))], [
            node("PicFrame", [rt((0, 0.5), pivot=(0, 0.5), size=(240, 240), pos=(120, 30))]
                 + m.sliced("#39d0ff", ray=False), [
                node("UserPic", [m.inset(16)] + img("#2a3a6a", None, False, preserveAspect=True)),
            ]),
            node("Caption", [rt((0, 0.5), pivot=(0, 0.5), size=(700, 50), pos=(400, 110))]
                 + text("", 32, "#b9c6e8", "MiddleLeft", key="account_signed_in")),
            node("UserName", [rt((0, 0.5), pivot=(0, 0.5), size=(700, 90), pos=(400, 40))]
                 + text("", 56, "#ffffff", "MiddleLeft", bold=True, fit=True, wrap=False)),
            button("SignOut", rt((0, 0.5), pivot=(0, 0.5), size=(360, 96), pos=(400, -70)), "account_signout",
                   "#6a2a3a", on=[call("/Canvas/AccountPanel", "logout", "PlayGamesAuth")], size=30),
        ], active=False),
        small("BtnAchievements", -200, 170, "achievements_btn",
              call("/Canvas/SyncStatus", "showAchievements", "ConnectionStatus"), active=False),
        small("BtnLeaderBoard", 200, 170, "leaderboard_service_btn",
              call("/Canvas/SyncStatus", "showLeaderBoards", "ConnectionStatus"), active=False),
        small("Rate", -400, 50, "rate_btn", call("/Social", "rateApp", "SocialUtils"), "#2a3a6a"),
        small("PageOne", 0, 50, "social_fb_btn", call("/Social", "SocialFB", "SocialUtils"), "#2a3a6a"),
        small("PageTwo", 400, 50, "social_tw_btn", call("/Social", "SocialTW", "SocialUtils"), "#2a3a6a"),
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call("/Canvas/AccountPanel", "closePanel", "MenuPanel")]),
    ])
    account = node("AccountPanel", [m.fill(), {"type": "MenuPanel"},
                                    {"type": "PlayGamesAuth", "loginPanel": R("Box/LoginPanel"),
                                     "userInfoPanel": R("Box/UserInfoPanel"),
                                     "userPic": R("Box/UserInfoPanel/PicFrame/UserPic"),
                                     "userName": R("Box/UserInfoPanel/UserName"), "msg": R("Box/LoginPanel/Msg")}],
                   [m.veil(), account_box], active=False)

    board_box = m.panel_box(1200, 1000, "leaderboard_title", [
        node("Rows", [rt((0.5, 1), pivot=(0.5, 1), size=(1040, 760), pos=(0, -120)),
                      {"type": "VerticalLayoutGroup", "spacing": 10, "childControlWidth": False,
                       "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False},
                      {"type": "LeaderBoardController", "leaderBoardPlayerTemplate": "ui/LeaderBoardRow",
                       "separator": "ui/LeaderBoardSeparator", "panelConnect": R("PanelConnect"),
                       "emptyNotice": "/Canvas/LeaderBoardPanel/Box/EmptyNotice",
                       "watchNotice": "/Canvas/LeaderBoardPanel/Box/WatchNotice", "userColor": "#3a6df0"}], [
            node("PanelConnect", [rt(size=(1000, 400), pos=(0, -200)), {"type": "LayoutElement", "ignoreLayout": True}], [
                node("Notice", [rt(size=(960, 180), pos=(0, 80))]
                     + text("", 38, "#e6ecff", fit=True, key="leaderboard_connect", wrap=True)),
                button("Connect", rt(size=(420, 110), pos=(0, -90)), "account_signin", "#ffb22e", "#1a1208",
                       on=[call("/Canvas/AccountPanel", "openPanel", "MenuPanel")]),
            ], active=False),
        ]),
        button("Close", rt((1, 1), pivot=(1, 1), size=(90, 90), pos=(-24, -20)), label="X", color="#3a4a7a",
               on=[call("/Canvas/LeaderBoardPanel", "closePanel", "MenuPanel")]),
        # Said while nobody has posted a score yet (outside the rows the panel rebuilds).
        node("EmptyNotice", [rt(size=(960, 180))]
             + text("", 38, "#e6ecff", fit=True, key="leaderboard_empty", wrap=True), active=False),
        # What a row's "Watch" is doing: fetching, or why it cannot play.
        node("WatchNotice", [rt((0.5, 0), pivot=(0.5, 0), size=(1060, 60), pos=(0, 24))]
             + text("", 32, "#ffd86b", fit=True, wrap=False), active=False),
    ])
    board = node("LeaderBoardPanel", [m.fill(), {"type": "MenuPanel"}], [m.veil(), board_box], active=False)
    return column, [board, account]


def scene_objects():
    """Objects beside the canvas: the sharing actions."""
    return [{"name": "Social", "components": [{"type": "SocialUtils", "logo": "share_logo",
                                               "stamp": "/Canvas/ShareStamp", "notice": "ui/Notification",
                                               "noticeParent": "/Canvas"}]}]


def share_stamp():
    """The banner drawn into a shared picture, on the right where no button lies; the last
    of the canvas, so it is drawn over everything."""
    size = (560, 150)
    band = [0.157, 0.235, 0.431, 0.88]
    return [{"name": "ShareStamp", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5],
         "sizeDelta": list(size), "anchoredPosition": [-40, 60]},
        {"type": "UiImage", "color": band, "sprite": "rounded", "raycastTarget": False},
        {"type": "ImageKind", "kind": 1}], "children": [
        {"name": "Ball", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
             "sizeDelta": [size[1] - 36, size[1] - 36], "anchoredPosition": [18, 0]},
            {"type": "UiImage", "color": "#39d0ff", "sprite": "circle", "raycastTarget": False}]},
        {"name": "Name", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0.42], "anchorMax": [1, 1], "pivot": [0, 0.5],
             "sizeDelta": [-(size[1] + 10), -8], "anchoredPosition": [size[1], 0]},
            {"type": "UiText", "text": "KELVORA", "fontSize": 63, "color": "#ffffff", "alignment": "MiddleLeft",
             "bold": True, "raycastTarget": False}]},
        {"name": "Line", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.45], "pivot": [0, 0.5],
             "sizeDelta": [-(size[1] + 10), -8], "anchoredPosition": [size[1], 4]},
            {"type": "UiText", "text": "", "fontSize": 33, "color": "#9fdcff", "alignment": "MiddleLeft",
             "bold": False, "bestFit": True, "minSize": 14, "raycastTarget": False},
            {"type": "LocalizedText", "key": "share_stamp"}]}]}]
