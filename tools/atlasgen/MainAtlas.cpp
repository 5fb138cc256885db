/*
 * Draws the sprites of the main atlas in code: each one is a stack of filled shapes on its own
 * canvas, painted back to front, so a later fill covers an earlier one. Coordinates are pixels
 * from the top left with y down, and sizes, gradients and borders are worked out by hand from each
 * canvas size, so changing one number usually means changing its neighbours. Small helpers set up
 * the shared looks (inked shapes, round icons, badges, buttons) and the sprite functions add their
 * marks on top. DrawMainAtlas hands the results to the builder, and MainAtlasSprites lists the
 * same names in the same order.
 */
#include "tools/atlasgen/MainAtlas.h"

#include <cmath>

#include "tools/atlasgen/CoverArt.h"

namespace atlasgen {

namespace {

const Rgba kInk = Hex(0x2B2240);  // outlines: a deep violet that reads on dusk colours
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kShadow = Hex(0x000000, 0.28f);
constexpr float kPi = 3.14159265358979f;

// Gives every sprite no 9-slice border and a centre pivot; a sprite that stretches or points at
// something sets `border` (left, bottom, right, top) or `pivot` after this call.
SpriteImage Make(const std::string& name, int w, int h) {
  return SpriteImage{name, Canvas(w, h), {0, 0, 0, 0}, {0.5, 0.5}};
}

// A shape with a dark outline and a soft drop shadow below it.
void Inked(Canvas& c, const Sdf& shape, const Paint& paint, float outline) {
  // The order matters: shadow, then ink, then the face, each covering the middle of the one
  // before. The canvas needs room for it below: in RoundIcon with outline 6 the ink ends at 78 +
  // 66 + 6 = 150 and the shadow 4.8 px lower, just inside 160.
  c.Fill(Shift(Grow(shape, outline), {0, outline * 0.8f}), kShadow);
  c.Fill(Grow(shape, outline), kInk);
  c.Fill(shape, paint);
}

SpriteImage RoundIcon(const std::string& name, Rgba top, Rgba bottom) {
  SpriteImage s = Make(name, 160, 160);
  P c{80, 78};
  // The gradient runs exactly over the disc, from 78 - 66 = 12 to 78 + 66 = 144; move or resize
  // the disc and both ends must follow.
  Inked(s.canvas, Circle(c, 66), Vertical(top, bottom, 12, 144), 6);
  // A light crescent along the top for volume.
  s.canvas.Fill(Subtract(Circle(c, 60), Circle({80, 92}, 60)), Hex(0xFFFFFF, 0.25f));
  return s;
}

SpriteImage Play() {
  SpriteImage s = RoundIcon("play", Hex(0x6BE38F), Hex(0x1FA35A));
  // The triangle's corners average to x = 80.7, so it looks centred on the disc although its box,
  // 64 to 114, sits to the right.
  s.canvas.Fill(Grow(Polygon({{64, 46}, {64, 110}, {114, 78}}), 4), kWhite);  // rounded by growing
  return s;
}

SpriteImage Locked() {
  SpriteImage s = RoundIcon("locked", Hex(0xA7A3B8), Hex(0x66627A));
  // The box keeps only the part of the ring above y = 56 + 22 = 78. The lock's body starts at 90 -
  // 22 = 68 and hides the cut.
  Sdf shackle = Intersect(Ring({80, 68}, 17, 5.5f), RoundBox({80, 56}, {30, 22}, 0));
  Sdf body = RoundBox({80, 90}, {28, 22}, 7);
  // The legs stand at x = 63 and 97, which is 80 minus and plus the ring's radius of 17, so they
  // carry the shackle straight down into the body.
  s.canvas.Fill(Union(shackle, Union(body, Capsule({63, 68}, {63, 74}, 5.5f))), kWhite);
  s.canvas.Fill(Capsule({97, 68}, {97, 74}, 5.5f), kWhite);
  // The keyhole is painted in the icon's bottom colour, not cut out, so it has to come after the
  // white and change together with the colour passed to RoundIcon.
  s.canvas.Fill(Union(Circle({80, 86}, 6), Capsule({80, 86}, {80, 98}, 3)), Hex(0x66627A));
  return s;
}

// `r` is the tip radius before growing; the 3 px come on top, and the callers' own Grow or outline
// adds to that.
Sdf StarShape(P c, float r) { return Grow(Star(c, r, r * 0.48f), 3); }  // grown: rounded tips

SpriteImage StarFull() {
  SpriteImage s = Make("star", 112, 112);
  Inked(s.canvas, StarShape({56, 58}, 42), Vertical(Hex(0xFFE66B), Hex(0xF5A30A), 14, 100), 5);
  // The gloss uses a smaller star (36 against 42), so the highlight keeps a margin to the face's
  // edge.
  s.canvas.Fill(Intersect(StarShape({56, 58}, 36), Circle({44, 30}, 34)), Hex(0xFFFFFF, 0.35f));
  return s;
}

SpriteImage StarEmpty() {
  SpriteImage s = Make("star_empty", 112, 112);
  // This layer is a whole star and not just a rim, so it also lies under the face; both are
  // translucent, which leaves the face denser than the rim.
  s.canvas.Fill(Grow(StarShape({56, 58}, 42), 5), kInk, 0.55f);
  s.canvas.Fill(StarShape({56, 58}, 42), Hex(0x1A1428, 0.55f));
  return s;
}

SpriteImage StarSlot() {
  // An empty star for dark panels: a light rim round a faint face, so no stars still reads.
  SpriteImage s = Make("star_slot", 112, 112);
  s.canvas.Fill(Grow(StarShape({56, 58}, 42), 5), Hex(0xFFFFFF, 0.85f));
  // The rim star is grown by 5 and the face shrunk by 1, so a light band of 6 px stays visible
  // between them.
  s.canvas.Fill(Grow(StarShape({56, 58}, 42), -1), Hex(0x6E62A8));
  s.canvas.Fill(Grow(StarShape({56, 58}, 42), -1), Hex(0xFFFFFF, 0.12f));
  return s;
}

SpriteImage Disc() {
  SpriteImage s = Make("disc", 256, 256);
  P c{128, 128};
  s.canvas.Fill(Shift(Circle(c, 122), {0, 4}), kShadow);
  s.canvas.Fill(Circle(c, 122), Hex(0x16131E));
  // Nine grooves, at radii 58, 65 and so on up to 114; they stay between the label (46) and the
  // record's edge (122).
  for (float r = 58; r < 118; r += 7) s.canvas.Fill(Ring(c, r, 0.9f), Hex(0x3A3448));
  // A sheen across the grooves.
  Sdf wedge = Polygon({{128, 128}, {250, 40}, {250, 110}});
  s.canvas.Fill(Intersect(Subtract(Circle(c, 118), Circle(c, 50)), wedge), Hex(0xFFFFFF, 0.10f));
  // The first wedge turned half round the centre: (250, 40) becomes (6, 216), since 256 - 250 = 6
  // and 256 - 40 = 216. Both are cut to radii 50 to 118, clear of the label and the outer rim.
  Sdf wedge2 = Polygon({{128, 128}, {6, 216}, {6, 146}});
  s.canvas.Fill(Intersect(Subtract(Circle(c, 118), Circle(c, 50)), wedge2), Hex(0xFFFFFF, 0.10f));
  s.canvas.Fill(Circle(c, 46), Vertical(Hex(0xFF7A59), Hex(0xE0306B), 82, 174));
  s.canvas.Fill(Ring(c, 30, 1.2f), Hex(0xFFFFFF, 0.35f));
  s.canvas.Fill(Circle(c, 7), Hex(0x16131E));
  return s;
}

SpriteImage Hand() {
  // A pointing hand, fingertip at the top: the tutorial shows where to touch and drag.
  SpriteImage s = Make("hand", 128, 176);
  Sdf finger = Capsule({52, 22}, {52, 92}, 13);
  Sdf palm = RoundBox({68, 118}, {38, 34}, 18);
  Sdf knuckles = Union(Capsule({74, 88}, {74, 100}, 11.5f),
                       Union(Capsule({94, 94}, {94, 104}, 11), Capsule({110, 102}, {110, 112}, 9.5f)));
  Sdf thumb = Capsule({24, 106}, {40, 128}, 11);
  Sdf cuff = RoundBox({70, 158}, {32, 9}, 4);
  // Hand and cuff are kept apart because each has its own paint, but shadow and ink use their
  // union, so no dark line runs between them.
  Sdf hand = Union(Union(finger, palm), Union(knuckles, thumb));
  // This fills the canvas to its limits: the last knuckle's shadow ends at 110 + 9.5 + 5 + 3 =
  // 127.5 of 128, the cuff's at 158 + 9 + 5 + 4 = 176 of 176. A larger shape, outline or offset
  // needs a larger canvas.
  s.canvas.Fill(Shift(Grow(Union(hand, cuff), 5), {3, 4}), kShadow);
  s.canvas.Fill(Grow(Union(hand, cuff), 5), kInk);
  s.canvas.Fill(hand, Vertical(kWhite, Hex(0xE6E0F0), 10, 150));
  s.canvas.Fill(cuff, Hex(0x58B8FF));
  // Creases between the curled fingers.
  s.canvas.Fill(Capsule({84, 100}, {84, 110}, 1.4f), Hex(0xB9B0CC));
  s.canvas.Fill(Capsule({102, 106}, {102, 114}, 1.4f), Hex(0xB9B0CC));
  s.canvas.Fill(Capsule({46, 28}, {46, 40}, 3), Hex(0xFFFFFF));
  // The pivot is the touching point, x = 52 and y = 12, 3 px inside the fingertip's edge at 22 -
  // 13 = 9. Pivots count from the bottom, hence 1 - 12/176, about 0.93. Moving the finger means
  // moving this too.
  s.pivot = {52.0 / 128.0, 1.0 - 12.0 / 176.0};
  return s;
}

SpriteImage BarPart(const std::string& name, Rgba colour, Rgba rim, float rimAlpha) {
  // 9-slice: round ends of 24 px, a stretchable middle.
  SpriteImage s = Make(name, 64, 48);
  // The corner radius equals half the bar's height, which makes the ends round. They finish at 2 +
  // 22 = 24, the border set below.
  Sdf bar = RoundBox({32, 24}, {30, 22}, 22);
  if (rimAlpha > 0) s.canvas.Fill(bar, rim, rimAlpha);
  // With a rim the face shrinks by 4 px and leaves the rim showing round it; with `rimAlpha` 0 no
  // rim is drawn and the face takes the full bar.
  s.canvas.Fill(Grow(bar, rimAlpha > 0 ? -4.0f : 0.0f), colour);
  s.border = {24, 24, 24, 24};
  return s;
}

SpriteImage BarFill() {
  SpriteImage s = Make("progress_fill", 64, 40);
  Sdf bar = RoundBox({32, 20}, {30, 18}, 18);
  s.canvas.Fill(bar, kWhite);
  // A darker lower half gives the tinted bar some depth.
  s.canvas.Fill(Intersect(bar, RoundBox({32, 30}, {30, 8}, 0)), Hex(0xD8D8E0));
  // The bar starts at x = 2 and its round end is 18 px long, so 20 px must stay unstretched. Left
  // and right together take 40 of the 64 px and leave 24 to stretch.
  s.border = {20, 20, 20, 20};
  return s;
}

SpriteImage BarHead() {
  SpriteImage s = Make("progress_head", 72, 72);
  P c{36, 36};
  s.canvas.Glow(Circle(c, 14), Hex(0xFFF4C2, 0.7f), 20);
  s.canvas.Fill(Circle(c, 15), Hex(0xFFFFFF));
  // The ring sits on the white disc's own edge (radius 15), so it has to be drawn last to cover
  // it.
  s.canvas.Fill(Ring(c, 15, 2.5f), Hex(0xFFD23F));
  return s;
}

SpriteImage Button(const std::string& name, Rgba top, Rgba bottom, Rgba lip) {
  // A chunky rounded button with a darker lip below; 9-slice borders keep the corners round.
  SpriteImage s = Make(name, 128, 128);
  // The lip is the face's box moved down by 10 px, so 10 px of it show below the face. Its shadow,
  // 4 px lower, ends at 70 + 54 + 4 = 128, the last row of the canvas.
  Sdf lipShape = RoundBox({64, 70}, {60, 54}, 34);
  Sdf face = RoundBox({64, 60}, {60, 54}, 34);
  s.canvas.Fill(Shift(lipShape, {0, 4}), kShadow);
  s.canvas.Fill(lipShape, lip);
  s.canvas.Fill(face, Vertical(top, bottom, 6, 114));
  s.canvas.Fill(Intersect(face, RoundBox({64, 26}, {50, 14}, 14)), Hex(0xFFFFFF, 0.22f));
  // The bottom border is larger because of the lip: the face's lower corners begin at 114 - 34 =
  // 80, which is 48 px above the canvas's bottom. At the top they end at 40, within 44, and so
  // does the gloss, which therefore keeps its height.
  s.border = {44, 48, 44, 44};
  return s;
}

SpriteImage Switch(bool on) {
  SpriteImage s = Make(on ? "switch_on" : "switch_off", 176, 96);
  Sdf track = RoundBox({88, 48}, {80, 40}, 40);
  s.canvas.Fill(Shift(track, {0, 3}), kShadow);
  s.canvas.Fill(Grow(track, 0), kInk);
  // Shrinking the track by 5 px leaves that much ink as its outline.
  s.canvas.Fill(Grow(track, -5),
                on ? Vertical(Hex(0x6BE38F), Hex(0x1FA35A), 12, 84) : Vertical(Hex(0x8E8AA0), Hex(0x5D5970), 12, 84));
  // The knob sits at the centre of one of the track's round ends, 88 plus or minus (80 - 40). Both
  // states share canvas and track, so swapping the sprites moves only the knob.
  P knob{on ? 128.0f : 48.0f, 48};
  s.canvas.Fill(Shift(Circle(knob, 31), {0, 3}), kShadow);
  s.canvas.Fill(Circle(knob, 31), Vertical(kWhite, Hex(0xDCD6E8), 17, 79));
  // A small mark on the free side: a bar for on, a ring for off.
  if (on) s.canvas.Fill(Capsule({52, 36}, {52, 60}, 4), kWhite);
  else s.canvas.Fill(Ring({126, 48}, 11, 3.5f), Hex(0xDCD6E8));
  return s;
}

SpriteImage ReviveRing() {
  // White so the countdown can tint it; drawn as a radial fill over `revive_ring_bg`.
  SpriteImage s = Make("revive_ring", 256, 256);
  s.canvas.Fill(Ring({128, 128}, 108, 16), kWhite);
  return s;
}

SpriteImage ReviveRingBg() {
  SpriteImage s = Make("revive_ring_bg", 256, 256);
  s.canvas.Fill(Circle({128, 128}, 126), Hex(0x1A1428, 0.55f));
  // Same centre and radius as the ring in `revive_ring` but wider (20 against 16), so a dark edge
  // shows on both sides of it. Change the radius in both or they no longer line up.
  s.canvas.Fill(Ring({128, 128}, 108, 20), Hex(0x000000, 0.35f));
  return s;
}

SpriteImage White() {
  SpriteImage s = Make("white", 16, 16);
  s.canvas.Fill(RoundBox({8, 8}, {8, 8}, 0), kWhite);
  return s;
}

SpriteImage Panel() {
  // White so windows tint it; 9-slice with round corners of 40 px.
  SpriteImage s = Make("panel", 112, 112);
  // The box starts at 4 and its corners are 40 px, which gives the border of 44. The shade at the
  // foot (y 84 to 108) lies wholly in the bottom border, so it does not stretch with the panel.
  Sdf box = RoundBox({56, 56}, {52, 52}, 40);
  s.canvas.Fill(box, kWhite);
  s.canvas.Fill(Intersect(box, RoundBox({56, 96}, {52, 12}, 0)), Hex(0xE4E0EE));
  s.border = {44, 44, 44, 44};
  return s;
}

SpriteImage PanelInked() {
  // A framed panel for dialogs: ink outline and a drop shadow, white face to tint.
  SpriteImage s = Make("panel_frame", 128, 128);
  Sdf box = RoundBox({64, 60}, {56, 52}, 40);
  s.canvas.Fill(Shift(Grow(box, 6), {0, 6}), kShadow);
  s.canvas.Fill(Grow(box, 6), kInk);
  s.canvas.Fill(box, kWhite);
  s.border = {52, 52, 52, 52};
  return s;
}

// A round badge (white mark on a coloured disc), 128 px.
SpriteImage Badge(const std::string& name, Rgba top, Rgba bottom) {
  // The disc's centre is (64, 62), 2 px above the canvas's middle to leave room for the shadow,
  // which ends at 62 + 54 + 5 + 4 = 125. The marks of the icons are laid out round that point.
  SpriteImage s = Make(name, 128, 128);
  P c{64, 62};
  Inked(s.canvas, Circle(c, 54), Vertical(top, bottom, 8, 116), 5);
  s.canvas.Fill(Subtract(Circle(c, 49), Circle({64, 74}, 49)), Hex(0xFFFFFF, 0.22f));
  return s;
}

// The stroke through the icons of switched-off settings; Music and Vibrate fill it twice, grown
// and plain.
Sdf Slash() { return Capsule({34, 30}, {94, 94}, 6); }

SpriteImage Gear() {
  SpriteImage s = Badge("icon_gear", Hex(0x9C8CFF), Hex(0x5B48D6));
  Sdf teeth = Circle({64, 62}, 28);
  for (int i = 0; i < 8; ++i) {
    float a = kPi * 2 * i / 8;
    P d{std::cos(a), std::sin(a)};
    // Each tooth starts 24 px from the centre, inside the disc of 28, so it joins without a gap,
    // and its round tip reaches 34 + 7 = 41. The eight stand 45 degrees apart; the first runs from
    // (88, 62) to (98, 62).
    teeth = Union(teeth, Capsule(P{64, 62} + d * 24, P{64, 62} + d * 34, 7));
  }
  s.canvas.Fill(Subtract(teeth, Circle({64, 62}, 11)), kWhite);
  return s;
}

SpriteImage Shirt() {
  SpriteImage s = Badge("icon_skin", Hex(0xFF9F6B), Hex(0xE0306B));
  Sdf body = Polygon({{44, 44},
                      {54, 38},
                      {74, 38},
                      {84, 44},
                      {98, 58},
                      {88, 68},
                      {82, 62},
                      {82, 92},
                      {46, 92},
                      {46, 62},
                      {40, 68},
                      {30, 58}});
  s.canvas.Fill(Grow(body, 2), kWhite);
  // The neckline is a disc of plain colour painted over the collar, not a hole, so it does not
  // follow the badge's gradient if those colours change.
  s.canvas.Fill(Circle({64, 38}, 9), Hex(0xF0686B));
  return s;
}

SpriteImage Close() {
  SpriteImage s = Badge("icon_close", Hex(0xFF8A7A), Hex(0xE0303A));
  s.canvas.Fill(Union(Capsule({46, 44}, {82, 80}, 8), Capsule({82, 44}, {46, 80}, 8)), kWhite);
  return s;
}

SpriteImage Home() {
  SpriteImage s = Badge("icon_home", Hex(0x7CC8FF), Hex(0x2E86E6));
  Sdf roof = Grow(Polygon({{64, 30}, {96, 60}, {32, 60}}), 3);
  Sdf walls = RoundBox({64, 74}, {22, 18}, 3);
  // The door reaches down to 82 + 12 = 94, past the walls' foot at 92, so the opening has no sill.
  s.canvas.Fill(Subtract(Union(roof, walls), RoundBox({64, 82}, {7, 12}, 2)), kWhite);
  return s;
}

void Speaker(Canvas& c, bool on) {
  Sdf cone = Union(RoundBox({46, 62}, {9, 12}, 2), Polygon({{46, 52}, {66, 36}, {66, 88}, {46, 72}}));
  c.Fill(Grow(cone, 1), kWhite);
  if (on) {
    // Both waves are whole rings round (64, 62); the boxes keep only what lies right of x = 74
    // here and x = 80 for the outer one.
    c.Fill(Intersect(Ring({64, 62}, 16, 4), RoundBox({90, 62}, {16, 30}, 0)), kWhite);
    c.Fill(Intersect(Ring({64, 62}, 29, 4), RoundBox({100, 62}, {20, 40}, 0)), kWhite);
  }
}

SpriteImage Sound(bool on) {
  SpriteImage s =
      on ? Badge("icon_sound_on", Hex(0x6BE38F), Hex(0x1FA35A)) : Badge("icon_sound_off", Hex(0xA7A3B8), Hex(0x66627A));
  Speaker(s.canvas, on);
  // The cross takes the place of the waves, which Speaker leaves out when `on` is false.
  if (!on) s.canvas.Fill(Union(Capsule({78, 50}, {98, 74}, 5), Capsule({98, 50}, {78, 74}, 5)), kWhite);
  return s;
}

SpriteImage Music(bool on) {
  SpriteImage s =
      on ? Badge("icon_music_on", Hex(0xFFD36B), Hex(0xF08A0A)) : Badge("icon_music_off", Hex(0xA7A3B8), Hex(0x66627A));
  Sdf note = Union(Union(Circle({48, 84}, 11), Circle({84, 76}, 11)),
                   Union(Capsule({57, 84}, {57, 40}, 4), Capsule({93, 76}, {93, 32}, 4)));
  note = Union(note, Polygon({{55, 40}, {95, 30}, {95, 42}, {55, 52}}));
  s.canvas.Fill(note, kWhite);
  if (!on) {
    // A wider stroke in the off badge's bottom colour goes first and cuts a gap into the note;
    // without it the white slash would merge with the white note.
    s.canvas.Fill(Grow(Slash(), 4), Hex(0x66627A));
    s.canvas.Fill(Slash(), kWhite);
  }
  return s;
}

SpriteImage Vibrate(bool on) {
  SpriteImage s = on ? Badge("icon_vibrate_on", Hex(0xFF9FD0), Hex(0xD0408A))
                     : Badge("icon_vibrate_off", Hex(0xA7A3B8), Hex(0x66627A));
  Sdf phone = Subtract(RoundBox({64, 62}, {16, 27}, 6), RoundBox({64, 60}, {11, 19}, 2));
  s.canvas.Fill(phone, kWhite);
  s.canvas.Fill(Circle({64, 84}, 2.5f), kWhite);
  if (on) {
    // Mirrors the marks about x = 64: the long ones land at 38 and 90, the short ones at 28 and
    // 100.
    for (float sx : {-1.0f, 1.0f}) {
      s.canvas.Fill(Capsule({64 + sx * 26, 50}, {64 + sx * 26, 74}, 3.5f), kWhite);
      s.canvas.Fill(Capsule({64 + sx * 36, 54}, {64 + sx * 36, 70}, 3.5f), kWhite);
    }
  } else {
    s.canvas.Fill(Grow(Slash(), 4), Hex(0x66627A));
    s.canvas.Fill(Slash(), kWhite);
  }
  return s;
}

SpriteImage Globe() {
  SpriteImage s = Badge("icon_lang", Hex(0x6BE0E3), Hex(0x1A9BA8));
  P c{64, 62};
  s.canvas.Fill(Ring(c, 30, 4), kWhite);
  s.canvas.Fill(Capsule({64, 34}, {64, 90}, 3), kWhite);
  s.canvas.Fill(Capsule({36, 62}, {92, 62}, 3), kWhite);
  s.canvas.Fill(Intersect(Ring({64, 62}, 30, 3.5f), RoundBox(c, {30, 30}, 0)), kWhite);
  // Circles of the globe's own radius, centred 28 px to the right and left and clipped to it,
  // leave curved lines that cross the middle at x = 62 and x = 66.
  s.canvas.Fill(Intersect(Ring({92, 62}, 30, 3), Circle(c, 30)), kWhite);
  s.canvas.Fill(Intersect(Ring({36, 62}, 30, 3), Circle(c, 30)), kWhite);
  return s;
}

SpriteImage Dusk() {
  // The menu backdrop: a dusk sky from deep violet at the top to a warm glow at the bottom,
  // stretched over the screen.
  SpriteImage s = Make("bg_dusk", 32, 256);
  // Filled past its edges, so no anti-aliased rim darkens the sides of the screen.
  s.canvas.Fill(RoundBox({16, 128}, {22, 140}, 0), Vertical(Hex(0x1B1240), Hex(0xC2506A), 0, 256));
  // The glow starts in the colour the first gradient ends with and at zero alpha at y = 144, and
  // this box begins at 150, where it is still almost clear, so its upper edge does not show as a
  // line.
  s.canvas.Fill(RoundBox({16, 210}, {22, 60}, 0), Vertical(Hex(0xC2506A, 0.0f), Hex(0xF29A5A, 0.85f), 144, 256));
  return s;
}

}  // namespace

// Nothing ties this list to the drawing code: a new sprite needs its name here and its Add in
// DrawMainAtlas, at the same place in the order.
const std::vector<std::string>& MainAtlasSprites() {
  static const std::vector<std::string> names = {"play",
                                                 "locked",
                                                 "star",
                                                 "star_empty",
                                                 "disc",
                                                 "hand",
                                                 "progress_bg",
                                                 "progress_fill",
                                                 "progress_head",
                                                 "button_green",
                                                 "button_blue",
                                                 "button_grey",
                                                 "switch_on",
                                                 "switch_off",
                                                 "revive_ring",
                                                 "revive_ring_bg",
                                                 "white",
                                                 "panel",
                                                 "panel_frame",
                                                 "icon_gear",
                                                 "icon_skin",
                                                 "icon_close",
                                                 "icon_home",
                                                 "icon_sound_on",
                                                 "icon_sound_off",
                                                 "icon_music_on",
                                                 "icon_music_off",
                                                 "icon_vibrate_on",
                                                 "icon_vibrate_off",
                                                 "icon_lang",
                                                 "bg_dusk",
                                                 "star_slot"};
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // reference. The cover art's names go last because DrawMainAtlas draws that art last.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> n = names;
    n.insert(n.end(), CoverArtSprites().begin(), CoverArtSprites().end());
    return n;
  }();
  return all;
}

void DrawMainAtlas(AtlasBuilder& atlas) {
  atlas.Add(Play());
  atlas.Add(Locked());
  atlas.Add(StarFull());
  atlas.Add(StarEmpty());
  atlas.Add(Disc());
  atlas.Add(Hand());
  atlas.Add(BarPart("progress_bg", Hex(0x1A1428, 0.6f), Hex(0xFFFFFF), 0.35f));
  atlas.Add(BarFill());
  atlas.Add(BarHead());
  atlas.Add(Button("button_green", Hex(0x7BEA8F), Hex(0x25B45C), Hex(0x15803F)));
  atlas.Add(Button("button_blue", Hex(0x7CC8FF), Hex(0x2E86E6), Hex(0x1D5FB0)));
  atlas.Add(Button("button_grey", Hex(0xC9C5D6), Hex(0x8E8AA0), Hex(0x625E75)));
  atlas.Add(Switch(true));
  atlas.Add(Switch(false));
  atlas.Add(ReviveRing());
  atlas.Add(ReviveRingBg());
  atlas.Add(White());
  atlas.Add(Panel());
  atlas.Add(PanelInked());
  atlas.Add(Gear());
  atlas.Add(Shirt());
  atlas.Add(Close());
  atlas.Add(Home());
  atlas.Add(Sound(true));
  atlas.Add(Sound(false));
  atlas.Add(Music(true));
  atlas.Add(Music(false));
  atlas.Add(Vibrate(true));
  atlas.Add(Vibrate(false));
  atlas.Add(Globe());
  atlas.Add(Dusk());
  // Comes after the backdrop and not beside the other stars, as in the name list.
  atlas.Add(StarSlot());
  DrawCoverArt(atlas);
}

}  // namespace atlasgen
