// Text_Color: the colour presets of menu and HUD texts.
#pragma once

/// Four floats r, g, b, a.
struct Text_Color {
    float r, g, b, a;

    static const Text_Color Default;      ///< every ordinary menu and HUD text
    static const Text_Color Red;          ///< challenge results and the arcade score
    static const Text_Color Disabled_Dim; ///< disabled list line, not highlighted
    static const Text_Color Disabled_Lit; ///< disabled list line, highlighted
    static const Text_Color Enabled_Dim;  ///< enabled list line, not highlighted
    static const Text_Color Gold;         ///< highlighted lines, titles and headings
};
