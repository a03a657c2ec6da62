// Font image texts, filled once on first use.
#include "System/Localization/Font_Images.h"

namespace Font_Images {

using JQZ_ORVO::s32;

namespace {

struct Cells {
    char text[font_image_count][4];
    Cells()
    {
        for (s32 n = 0; n < font_image_count; ++n) {
            // U+FF00 + n encodes as EF, BC + n / 64, 80 + n % 64 (hex bases): image 65 becomes EF
            // BD 81, which is U+FF41.
            text[n][0] = char(0xEF);
            text[n][1] = char(0xBC + n / 64);
            text[n][2] = char(0x80 + n % 64);
            text[n][3] = 0;
        }
    }
};

} // namespace

const char* Get_Image_Text(s32 image)
{
    // Built on the first call and kept until the program ends, so callers may hold the pointers.
    static const Cells cells;
    return image >= 0 && image < font_image_count ? cells.text[image] : "";
}

} // namespace Font_Images
