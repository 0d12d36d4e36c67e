#pragma once
// The look shared by every screen: colours, rounded cards and buttons, labels,
// progress bars and modal panels that pop in and out. Scene builders use it, and
// the house-ad presenter.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "ui/Palette.h"

namespace ui {

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vec2;

// A bare object with a rect.
GameObject* node(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size);
// An object drawing a picture (Twemoji name or a "#shape").
GameObject* picture(Scene& s, GameObject* parent, const std::string& name, const std::string& pic, Vec2 pos, Vec2 size,
                    Color color = palette::white, bool takesHits = false);
GameObject* label(Scene& s, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                  float fontSize, Color color = palette::ink, engine::TextAlign align = engine::TextAlign::Center,
                  bool bold = true);
// Lets a backdrop reach the screen's edges on screens taller or wider than 9:16
// (engine::ScreenFill, from the object's place and size as built). keepShape for
// pictures (cropped, never stretched); plain colours, gradients and shades
// stretch their sides that lie on the screen's edges. Returns the object.
GameObject* fillScreen(GameObject* g, bool keepShape);
// A rounded card with a soft edge below it.
GameObject* card(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                 Color color = palette::card, int roundPercent = 12);
// A chunky rounded button: face colour over a darker lip, white label, optional icon on the left.
GameObject* button(Scene& s, GameObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                   Color face, Color lip, std::function<void()> onClick, const std::string& icon = "",
                   float fontSize = 56);
// A round icon button (icon picture on a coloured disc).
GameObject* roundButton(Scene& s, GameObject* parent, const std::string& name, const std::string& icon, Vec2 pos,
                        float diameter, Color face, Color lip, std::function<void()> onClick);
// A horizontal bar: track plus a fill image (returned through fill).
GameObject* bar(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color fillColor,
                engine::Image** fill, float initial = 0);
// A modal panel: full-screen shade that blocks touches, with a card that pops in
// when the panel is activated. Starts inactive. Returns the panel root; the card
// is its child "Card" of the given size, with a title.
GameObject* modal(Scene& s, GameObject* canvas, const std::string& name, const std::string& title, Vec2 cardSize,
                  Color titleColor = palette::orange);
GameObject* modalCard(GameObject* modalRoot);

// The text of a label made by label() (null for null).
engine::Text* textOf(GameObject* g);
// The red close button in a card's top-right corner.
GameObject* closeButton(Scene& s, GameObject* card, const std::string& icon, std::function<void()> onClick,
                        float diameter = 120, float topInset = 40);
// A big title over its own soft shadow: the shadow first, so the title is drawn over it. Returns the title.
GameObject* shadowedTitle(Scene& s, GameObject* parent, const std::string& shadowName, const std::string& name,
                          const std::string& text, Vec2 pos, Vec2 size, float fontSize, Vec2 shadowOffset,
                          Color shadowColor);

// Tabs of a panel with two pages (the store, the shop): an image that shows the
// selected or unselected tab picture and, as its first child, the label.
inline constexpr const char* kTabSelected = "#round:40";
inline constexpr const char* kTabUnselected = "#frame:40:7";
struct Tab {
    std::string name, text;
    std::function<void()> onClick;
};
// The first tab starts selected; both sit on one row at height y.
std::pair<GameObject*, GameObject*> tabPair(Scene& s, GameObject* card, float y, Color color, Tab first, Tab second);

// The pictures the screens draw, by role, as content/ui.json names them.
// Every role here must be in the file; start-up checks it with the content.
const std::vector<std::string>& pictureRoles();
// The picture of a role. Asking for a role the list does not name, or one the
// pictures lack (start-up has not checked them), is a programming error and throws.
const std::string& rolePicture(const std::map<std::string, std::string>& pictures, const std::string& role);

// Clips
engine::TweenClip popIn(float seconds = 0.28f);
engine::TweenClip pulse(float amount = 0.12f, float seconds = 0.6f, bool loop = true);
engine::TweenClip fadeIn(float seconds = 0.2f);

} // namespace ui
