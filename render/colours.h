// The interface colours: fixed entries of the palette's first group of sixteen, which the
// shading ramps (groups 1 to 15) leave alone.
#pragma once

constexpr int kBackgroundColour = 0;
constexpr int kCurrentDotColour = 4;
constexpr int kHighlightColour = 5;        // the highlighted polygon
constexpr int kCurrentOutlineColour = 10;  // the current polygon's wireframe, the mouse cursor
constexpr int kDotColour = 11;             // every other dot, the intro's text
constexpr int kNumberColour = 14;          // dot numbers
constexpr int kFrameColour = 15;           // frames, edges, prompts and labels
