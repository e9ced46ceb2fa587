#pragma once

#include <string>
#include <vector>

#include "kit/types.h"

// Drives a window through Qt's own event path, as a user would: mouse
// presses on client points, typing into the focused field, keys, dropped
// files. For tests and for the program that draws layouts; works on the
// offscreen platform. While a popup (a menu) is open, the mouse and the keys
// reach it first, wherever they are aimed, as they do on a desktop.
namespace DuiLib::input {

enum : unsigned { kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

void Press(HWND window, POINT client, unsigned modifiers = kNone);
void Move(HWND window, POINT client, unsigned modifiers = kNone);
void Release(HWND window, POINT client, unsigned modifiers = kNone);
void Click(HWND window, POINT client, unsigned modifiers = kNone);
void DoubleClick(HWND window, POINT client);
void RightClick(HWND window, POINT client);
// Turns the mouse wheel at a client point by `notches` (negative: towards the user).
void Wheel(HWND window, POINT client, int notches);
// The centre of a control's rectangle.
POINT Center(const RECT& rc);
// Types text into whatever has the keyboard focus in the window (the field
// over a focused Edit, or the window itself).
void Type(HWND window, const std::string& text);
// A key press and release (VK_ code) to the focused widget of the window.
void Key(HWND window, int vk, unsigned modifiers = kNone);
// Drops local paths on the window at a client point.
void Drop(HWND window, const std::vector<std::string>& paths, POINT client);
// Delivers everything posted so far (messages, timers due, repaints).
void Flush();
// Draws the window into a PNG file.
bool SavePng(HWND window, const std::string& path);

}  // namespace DuiLib::input
