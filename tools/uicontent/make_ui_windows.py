#!/usr/bin/env python3
"""Writes the window templates (UI/UI_<window>.json) laid out at the 1080 x 1920 reference, with
the sprites of Atlas/main. Labels are written in English and carry LangProxy, so the language
table translates them. Run it from anywhere and commit the JSON it writes:
    python3 tools/uicontent/make_ui_windows.py
Coordinates: y grows upwards; a child's position is relative to its anchors in the parent.
"""
import json
import os

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Resources")

INK = [0.169, 0.133, 0.251, 1]
WHITE = [1, 1, 1, 1]
CREAM = [1.0, 0.973, 0.937, 1]
MUTED = [0.36, 0.31, 0.48, 1]  # 6:1 on CREAM: small texts stay readable
GOLD = [1.0, 0.83, 0.25, 1]
SHADE = [0.06, 0.04, 0.16, 0.55]
BACKING = [0.06, 0.04, 0.16, 0.62]  # behind texts over the run
GREEN_INK = [0.08, 0.45, 0.22, 1]  # 6:1 on CREAM
CLEAR = [0, 0, 0, 0]

SIMPLE, SLICED, FILLED = 0, 1, 3
CENTER, LEFT, RIGHT = 4, 3, 5


def sprite(name):
    return "Atlas/main/" + name


def rect(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def stretch(inset=(0, 0), pos=(0, 0)):
    return rect(pos, (-inset[0], -inset[1]), (0, 0), (1, 1))


def node(name, rt, comps=(), children=(), active=True):
    n = {"name": name, "components": [rt] + list(comps)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def image(name=None, color=WHITE, kind=SIMPLE, raycast=True, **extra):
    c = {"type": "Image", "color": list(color), "raycastTarget": raycast}
    if name:
        c["sprite"] = sprite(name)
    if kind != SIMPLE:
        c["imageType"] = kind
    c.update(extra)
    return c


def text(s, size, color=INK, align=CENTER, lang=True, overflow=False, truncate=False):
    comps = [{"type": "Text", "text": s, "fontSize": size, "color": list(color), "alignment": align,
              "raycastTarget": False, "horizontalOverflow": 1 if overflow else 0}]
    if truncate:  # lines past the box are left out, the last kept ends in an ellipsis
        comps[0]["verticalOverflow"] = 1
    if lang:
        comps.append({"type": "LangProxy"})
    return comps


def label(name, s, pos, size, font, color=INK, align=CENTER, lang=True, outline=None, truncate=False):
    comps = text(s, font, color, align, lang, truncate=truncate)
    if outline:
        comps.append({"type": "Outline", "effectColor": outline, "effectDistance": [3, -3]})
    return node(name, rect(pos, size), comps)


def button(name, pos, size, sprite_name, kind=SIMPLE, children=(), color=WHITE, amin=(0.5, 0.5)):
    return node(name, rect(pos, size, amin), [image(sprite_name, color, kind), {"type": "Button"}], children)


def window(name, info, comps=(), children=()):
    fields = {"type": "WindowInfo"}
    fields.update(info)
    return node(name, stretch(), [fields] + list(comps) + [{"type": name}], children)


def backdrop():
    # Larger than the screen: the stretched sprite's edge texels (blended with the atlas around
    # it) fall outside.
    return node("bg", stretch((-160, -80)), [image("bg_dusk")])


# ---- the song list ------------------------------------------------------------------------------

def record(size, name="diskImg"):
    """A record with the song's label (and its motif) in the middle; SongCover.cpp dresses it."""
    return node(name, rect((0, 0), (size, size)), [image("disc", raycast=False)], [
        node("label", rect((0, 0), (size * 0.47, size * 0.47)), [image("label_dusk", raycast=False)], [
            node("glyph", rect((0, 0), (size * 0.17, size * 0.17)), [image("glyph_0", raycast=False)])])])


def sleeve(size):
    """The song's cover: its theme's art, its motif top left and its initials bottom right."""
    return node("cover", rect((0, 0), (size, size)), [], [
        node("art", stretch(), [image("cover_dusk", raycast=False)]),
        node("glyph", rect((-size * 0.27, size * 0.27), (size * 0.3, size * 0.3)), [image("glyph_0", raycast=False)]),
        node("initials", rect((size * 0.2, -size * 0.3), (size * 0.5, size * 0.3)),
             text("", int(size * 0.2), WHITE, RIGHT, lang=False) +
             [{"type": "Outline", "effectColor": [0.17, 0.13, 0.25, 0.9], "effectDistance": [2, -2]}]),
        # The picture a player's MP3 carries, over the drawn cover while it is shown.
        node("picture", stretch(), [image(raycast=False)], active=False),
    ])


def song_item():
    stars_empty = [node("s%d" % i, rect((-85 + 85 * i, 0), (72, 72)), [image("star_empty", raycast=False)])
                   for i in range(3)]
    stars = [node("s%d" % i, rect((-85 + 85 * i, 0), (72, 72)), [image("star", raycast=False)]) for i in range(3)]
    # The cover with its record peeking out; the title on the first row; stars (or the locked
    # note) and the score on the second.
    disc = record(184)
    disc["components"][0]["anchoredPosition"] = [-318, 0]
    cover = sleeve(184)
    cover["components"][0]["anchoredPosition"] = [-392, 0]
    return node("prefab", rect((0, 0), (980, 250), (0.5, 1), pivot=(0.5, 1)), [], [
        node("bg", stretch(), [image("panel", CREAM, SLICED)]),
        disc,
        cover,
        label("songTxt", "Song", (40, 50), (500, 80), 54, INK, LEFT, lang=False, truncate=True),
        # Above the title of a song from the player's own music folder.
        label("mine", "Your song", (40, 102), (500, 36), 28, [0.85, 0.33, 0.2, 1], LEFT),
        node("starHide", rect((-95, -45), (260, 80)), [], stars_empty),
        node("star", rect((-95, -45), (260, 80)), [], stars),
        node("score", rect((205, -45), (150, 110)), [], [
            label("label", "Best", (0, 24), (150, 44), 32, MUTED),
            label("value", "0", (0, -20), (150, 60), 46, INK, lang=False),
        ]),
        node("unlockToPlay", rect((-60, -45), (300, 96)), [], [
            label("txt", "Watch a video to unlock", (0, 0), (300, 96), 34, MUTED, LEFT),
        ]),
        button("playBtn", (375, 0), (170, 170), "play"),
    ])


def ui_main():
    lst = node("lst", rect((0, 24), (-48, 1060), (0, 0), (1, 0), pivot=(0.5, 0)), [
        image("panel", SHADE, SLICED),
        {"type": "ScrollRect", "content": "song/lst/view/content", "viewport": "song/lst/view",
         "vertical": True, "horizontal": False, "movementType": 1},
    ], [
        node("view", stretch((36, 36)), [{"type": "RectMask2D"}], [
            node("content", rect((0, 0), (0, 2800), (0, 1), (1, 1), pivot=(0.5, 1)), [], [song_item()]),
        ]),
    ])
    song = node("song", stretch(), [], [
        label("title", "Songs", (0, 850), (620, 130), 88, WHITE, outline=[0.17, 0.13, 0.25, 0.8]),
        button("skin", (-420, 850), (160, 160), "icon_skin", children=[
            label("txt", "Skin", (0, -110), (260, 60), 40, WHITE)]),
        button("setting", (420, 850), (160, 160), "icon_gear", children=[
            label("txt", "Settings", (0, -110), (260, 60), 40, WHITE)]),
        node("floor", rect((0, 258), (460, 80)), [image("panel", [0.05, 0.03, 0.12, 0.35], SLICED, raycast=False)]),
        node("playerPos", rect((0, 262), (10, 10))),
        node("now", rect((0, 172), (760, 96)), [image("panel", [0.05, 0.03, 0.12, 0.45], SLICED, raycast=False)], [
            dict(record(76), components=[dict(record(76)["components"][0], anchoredPosition=[-330, 0]),
                                         record(76)["components"][1]]),
        ]),
        label("songTxt", "", (20, 172), (600, 90), 54, GOLD, lang=False, truncate=True),
        lst,
    ])
    return window("UIMain", {"windowType": 0, "animType": 3, "closeAnimType": 0, "animTime": 0.25}, [],
                  [backdrop(), song])


def fix_main(t):
    # The song list's own component carries its two play-button sprites.
    for c in t["components"]:
        if c["type"] == "UIMain":
            c["playBtnSprite0"] = sprite("play")
            c["playBtnSprite1"] = sprite("locked")
            # Tall enough to dance, short enough that raised arms stay below the title.
            c["characterHeight"] = 330
    return t


# ---- loading and in-game ------------------------------------------------------------------------

def ui_loading():
    # Gone at once when the song is loaded: nothing of it fades over the run's "Tap to start".
    return window("UILoading", {"windowType": 2, "animType": 3, "closeAnimType": 0, "animTime": 0.2}, [], [
        backdrop(),
        node("loading", stretch(), [], [
            node("disc", rect((0, 180), (360, 360)), [image("disc", raycast=False)]),
            node("loadingTxt", rect((-240, -120), (600, 110)), text("Loading", 72, WHITE, RIGHT), [
                node("dotTxt", rect((400, 0), (200, 110)), text("", 72, WHITE, LEFT, lang=False)),
            ]),
            # How far the notes of a player's own song are found.
            label("progressTxt", "", (0, -250), (960, 80), 46, WHITE, lang=False),
        ]),
    ])


BAR_WIDTH, HEAD_FROM, HEAD_TO = 667, 67, 600
STAR_SHARES = (0.3, 0.6, 0.9)  # the grades: a star for each share of the song reached


def ui_ingame():
    # Each star stands where the bar's head is when the run reaches its grade: dim until then.
    star_x = [HEAD_FROM + (HEAD_TO - HEAD_FROM) * f - BAR_WIDTH / 2 for f in STAR_SHARES]
    stars_empty = [node("s%d" % i, rect((x, 62), (70, 70)), [image("star_empty", raycast=False)])
                   for i, x in enumerate(star_x)]
    stars = [node("s%d" % i, rect((x, 62), (70, 70)), [image("star", raycast=False)]) for i, x in enumerate(star_x)]
    bar = node("progressBg", rect((0, -150), (BAR_WIDTH, 48), (0.5, 1)),
               [image("progress_bg", kind=SLICED, raycast=False)], [
        node("fill", stretch((14, 14)), [image("progress_fill", GOLD, FILLED, raycast=False, fillMethod=0,
                                               fillOrigin=0, fillAmount=0)]),
        node("starBg", stretch(), [], stars_empty),
        node("star", stretch(), [], stars),
        node("progressBar", rect((67, 0), (80, 80), (0, 0.5)), [image("progress_head", raycast=False)]),
    ])
    slider = node("Slider", rect((0, -300), (600, 60), (0.5, 1)),
                  [image("progress_bg", kind=SLICED), {"type": "Slider", "minValue": 0.2, "maxValue": 3, "value": 1}], [
                      label("value", "1.00", (0, 60), (200, 60), 40, WHITE, lang=False),
                  ])
    toggle = node("Toggle", rect((0, -400), (176, 96), (0.5, 1)), [image("switch_off"), {"type": "Toggle"}])
    # Group 1 with the result window: the result replaces the in-game display (its bar and score
    # would show through the result's title), and the display comes back with a replay.
    return window("UIIngame", {"windowType": 0, "animType": 0, "closeAnimType": 0, "group": 1}, [], [
        node("ingame", stretch(), [], [
            bar,
            node("score", rect((0, -280), (400, 120), (0.5, 1)),
                 text("0", 96, WHITE, lang=False) + [{"type": "Outline", "effectColor": [0.17, 0.13, 0.25, 0.8],
                                                      "effectDistance": [4, -4]}], [
                     # The streak's multiplier, right of the score; hidden at x1.
                     node("streak", rect((290, 0), (180, 90)),
                          text("", 64, GOLD, LEFT, lang=False) + [
                              {"type": "Outline", "effectColor": [0.17, 0.13, 0.25, 0.8], "effectDistance": [3, -3]}],
                          active=False)]),
            # The pause button, a thumb's size, in the sky's top left corner where no obstacle
            # ever stands; shown while the run plays.
            node("pauseBtn", rect((110, -150), (150, 150), (0, 1)),
                 [image("panel", [0.10, 0.07, 0.22, 0.55], SLICED), {"type": "EventTrigger"}], [
                     node("barL", rect((-22, 0), (22, 70)), [image("white", raycast=False)]),
                     node("barR", rect((22, 0), (22, 70)), [image("white", raycast=False)])], active=False),
            # The 3-2-1 before a paused run goes on.
            node("countdown", rect((0, 260), (400, 320)),
                 text("", 260, WHITE, lang=False) + [{"type": "Outline", "effectColor": [0.17, 0.13, 0.25, 0.8],
                                                      "effectDistance": [6, -6]}], active=False),
            # The texts over the road stand on dark panels, so the road's lines and the obstacles
            # never run through them.
            node("tut", stretch(), [], [
                node("tapBack", rect((0, 200), (680, 150)), [image("panel", BACKING, SLICED, raycast=False)]),
                label("tap", "Tap to start", (0, 200), (900, 110), 76, WHITE, outline=[0.17, 0.13, 0.25, 0.8]),
                node("hand", rect((-300, -420), (180, 248)), [image("hand", raycast=False)]),
                node("tipBack", rect((0, -700), (860, 200)), [image("panel", BACKING, SLICED, raycast=False)]),
                label("tip", "Drag to tilt\\nand let the obstacles pass", (0, -700), (960, 170), 52, WHITE,
                      outline=[0.17, 0.13, 0.25, 0.8]),
            ]),
            slider,
            toggle,
        ]),
    ])


# ---- settings, skin, popup ----------------------------------------------------------------------

def setting_row(name, y, icon, title, value="ON", value_w=200):
    return button(name, (0, y), (800, 150), "panel", SLICED, color=[0.93, 0.91, 1.0, 1], children=[
        node("icn", rect((-318, 0), (120, 120)), [image(icon, raycast=False)]),
        label("label", title, (-60, 0), (380, 80), 54, INK, LEFT),
        label("on", value, (390 - value_w / 2, 0), (value_w, 80), 58, INK, RIGHT, lang=value == "ON"),
    ])


def ui_setting():
    # Rows of 150 with gaps of 24.
    rows = [setting_row("sound", 330, "icon_sound_on", "Sound"),
            setting_row("music", 156, "icon_music_on", "Music"),
            setting_row("vibrate", -18, "icon_vibrate_on", "Vibration"),
            setting_row("lang", -192, "icon_lang", "Language", "English", 280),
            setting_row("offset", -366, "disc", "Audio offset", "+0 ms", 300)]
    # The panel pops in over the backdrop, which stands still (the screen never zooms).
    return window("UISetting", {"windowType": 1, "animType": 2, "closeAnimType": 0, "animTime": 0.25,
                                "animTarget": "setting"},
                  [], [
                      backdrop(),
                      node("setting", rect((0, 0), (920, 1320)), [image("panel_frame", CREAM, SLICED)], [
                          label("title", "Settings", (0, 540), (700, 120), 80, INK),
                          button("close", (400, 600), (140, 140), "icon_close"),
                          node("layout", rect((0, -20), (800, 1040)), [], rows),
                      ]),
                  ])


def fix_setting(t):
    for c in t["components"]:
        if c["type"] == "UISetting":
            for key, base in (("sound", "icon_sound"), ("music", "icon_music"), ("vibrate", "icon_vibrate")):
                c[key + "Sprite0"] = sprite(base + "_on")
                c[key + "Sprite1"] = sprite(base + "_off")
    return t


def skin_card():
    # One skin: its car from the side (the body tinted with the paint, its parts over it), its
    # name, and what it needs (a lock and the stars) or that it is the chosen one. UISkin makes
    # one per skin from this template and lays them out in two columns.
    return node("card", rect((0, 0), (440, 400)), [image("panel", CREAM, SLICED), {"type": "Button"}], [
        node("car", rect((0, 60), (360, 173)), [image("car_sedan", raycast=False)], [
            node("parts", stretch(), [image("car_sedan_parts", raycast=False)])]),
        label("name", "Cherry", (0, -70), (400, 70), 52, INK),
        node("chosen", rect((0, -140), (400, 60)), text("Selected", 40, GREEN_INK), active=False),
        node("lock", rect((0, -140), (400, 64)), [], [
            node("icon", rect((-70, 0), (64, 64)), [image("locked", raycast=False)]),
            node("star", rect((0, 0), (56, 56)), [image("star", raycast=False)]),
            node("need", rect((70, 0), (100, 60)), text("0", 44, INK, LEFT, lang=False)),
        ], active=False),
    ])


def ui_skin():
    return window("UISkin", {"windowType": 0, "animType": 2, "closeAnimType": 0, "animTime": 0.25,
                             "animTarget": "skin/panel"}, [], [
        backdrop(),
        node("skin", stretch(), [], [
            label("title", "Skin", (0, 850), (700, 130), 88, WHITE, outline=[0.17, 0.13, 0.25, 0.8]),
            node("stars", rect((0, 730), (600, 80)), [image("panel", [0.05, 0.03, 0.12, 0.45], SLICED, raycast=False)], [
                node("icon", rect((-120, 0), (64, 64)), [image("star", raycast=False)]),
                node("total", rect((30, 0), (240, 70)), text("0", 52, WHITE, LEFT, lang=False)),
            ]),
            node("panel", rect((0, 20), (980, 1300)), [image("panel", SHADE, SLICED, raycast=False)], [
                node("grid", stretch((40, 40)), [], [skin_card()]),
            ]),
            button("home", (0, -760), (190, 190), "icon_home", children=[
                label("txt", "Home", (0, -125), (300, 64), 48, WHITE)]),
        ]),
    ])


def ui_popup():
    return window("UIPopup", {"windowType": 2, "animType": 4, "closeAnimType": 3, "animTime": 0.2,
                              "closeOnEmpty": True, "mask": True}, [], [
        node("popup", rect((0, 0), (860, 720)), [], [
            node("panel", stretch(), [image("panel_frame", CREAM, SLICED)], [
                label("title", "Oops!", (0, 230), (700, 120), 84, INK),
                node("msg", rect((0, 40), (760, 230)),
                     text("The song could not be loaded.\\nPlease check your connection and try again.", 44, INK)),
                button("close", (0, -225), (420, 150), "button_green", SLICED, children=[
                    label("txt", "OK", (0, 4), (400, 120), 64, WHITE)]),
            ]),
        ]),
    ])


def ui_calibrate():
    # A steady click plays; the player taps the pad on each one (UICalibrate).
    return window("UICalibrate", {"windowType": 1, "animType": 4, "closeAnimType": 0, "animTime": 0.25,
                                  "mask": True}, [], [
        node("calib", rect((0, 0), (920, 1400)), [image("panel_frame", CREAM, SLICED)], [
            label("title", "Audio offset", (0, 580), (760, 120), 80, INK),
            node("hint", rect((0, 450), (800, 140)),
                 text("Listen to the clicks, then tap the pad on each one", 46, MUTED)),
            node("pad", rect((0, 90), (600, 520)), [image("button_green", kind=SLICED), {"type": "EventTrigger"}], [
                label("txt", "TAP", (0, 6), (560, 200), 120, WHITE)]),
            node("status", rect((0, -270), (820, 80)), text("", 50, INK, lang=False)),
            node("result", rect((0, -370), (820, 80)), text("", 50, MUTED, lang=False)),
            button("again", (-200, -550), (360, 150), "button_blue", SLICED, children=[
                label("txt", "Again", (0, 4), (340, 120), 60, WHITE)]),
            button("close", (200, -550), (360, 150), "button_green", SLICED, children=[
                label("txt", "Done", (0, 4), (340, 120), 60, WHITE)]),
        ]),
    ])


def ui_pause():
    # Over a paused run: a dimmed screen; a finger put down anywhere starts the countdown back
    # (so do Esc and P), and steers already. No opening animation: the game clock stands still
    # while it shows.
    return window("UIPause", {"windowType": 1, "animType": 0, "closeAnimType": 0}, children=[
        node("pause", stretch(), [image(None, (0.05, 0.04, 0.10, 0.72)), {"type": "EventTrigger"}], [
            node("title", rect((0, 120), (900, 140)), text("Paused", 120, WHITE)),
            node("msg", rect((0, -40), (900, 80)), text("Tap to play on (Esc or P)", 48, (1, 1, 1, 0.8)))])])


def write(name, obj):
    path = os.path.join(RES, "UI", "UI_%s.json" % name)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    write("UIMain", fix_main(ui_main()))
    write("UILoading", ui_loading())
    write("UIIngame", ui_ingame())
    write("UISetting", fix_setting(ui_setting()))
    write("UISkin", ui_skin())
    write("UIPopup", ui_popup())
    write("UICalibrate", ui_calibrate())
    write("UIPause", ui_pause())


if __name__ == "__main__":
    main()
