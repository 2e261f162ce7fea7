/*
 * A component that holds a text with its size, colour and alignment as plain data.
 */
#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

class TextLabel : public Clonable<TextLabel> {
public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 48;  // canvas units
    Color color = Colors::White;
    Align align = Align::Center;
};
