// Colours, fonts and cursors as the form designer gives them.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

// A colour: 0x00BBGGRR for a fixed colour, or a system colour (top byte 0xFF).
using TColor = std::uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clWindowText = 0xFF000008;

enum TFontStyle : unsigned { fsRegular = 0, fsBold = 1, fsItalic = 2 };

struct TFont {
    std::string name;
    // Negative: the character height in pixels at 96 dpi, as the designer stores it.
    int height = -16;
    unsigned style = fsRegular;
    TColor color = clWindowText;
};

enum class TCursor { crDefault, crHandPoint };

} // namespace vcl
