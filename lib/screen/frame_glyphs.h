// The code page 437 glyphs that frames are drawn with: the double line of the
// windows and the message boxes, and the single line of the lists inside a
// window.
#pragma once

#include <cstdint>

inline constexpr uint8_t frame_top_left = 0xC9;
inline constexpr uint8_t frame_top_right = 0xBB;
inline constexpr uint8_t frame_bottom_left = 0xC8;
inline constexpr uint8_t frame_bottom_right = 0xBC;
inline constexpr uint8_t frame_horizontal = 0xCD;
inline constexpr uint8_t frame_vertical = 0xBA;

inline constexpr uint8_t thin_frame_top_left = 0xDA;
inline constexpr uint8_t thin_frame_top_right = 0xBF;
inline constexpr uint8_t thin_frame_bottom_left = 0xC0;
inline constexpr uint8_t thin_frame_bottom_right = 0xD9;
inline constexpr uint8_t thin_frame_horizontal = 0xC4;
inline constexpr uint8_t thin_frame_vertical = 0xB3;
