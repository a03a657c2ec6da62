// The built cinematic clips play to their end through the cinematic movie, picture by picture, and
// leave their last picture showing.
#include "Core/Poll_Until.h"
#include "Flash/Movies/Cinematic_Movie.h"
#include "Movie/Movie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

/// Counts the movie's call-outs.
class Counting_Interface final : public Movie_External_Interface {
public:
    void Call(Movie_View&, const char* method, const Movie_Value*, unsigned) override
    {
        ++calls;
        last = method ? method : "";
    }
    int calls = 0;
    std::string last;
};

/// The picture size a clip's Theora identification header gives (0 x 0 when it has none).
std::pair<unsigned, unsigned> Picture_Size(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("\x80theora");
    if (at == std::string::npos || at + 20 > bytes.size())
        return {0, 0};
    const auto byte = [&](size_t i) { return unsigned(static_cast<unsigned char>(bytes[at + i])); };
    // After the 7-byte type and name and 3 version bytes: frame width and height in macroblocks
    // (16 bits each), then the picture's width and height (24 bits each, big-endian).
    return {byte(14) << 16 | byte(15) << 8 | byte(16), byte(17) << 16 | byte(18) << 8 | byte(19)};
}

} // namespace

TEST(World_Cinematic_Clip_Test, The_Splash_And_Cinematic_Clips_Are_Made_At_The_Size_They_Are_Shown)
{
    const char* dir = std::getenv("TESSERY_MOVIE_DIR");
    const char* splash = std::getenv("TESSERY_SPLASH_CLIP");
    ASSERT_NE(nullptr, dir);
    ASSERT_NE(nullptr, splash);
    // 960 x 540 at least, 16:9: on a 1920 x 1080 screen a picture is doubled at most.
    for (const std::string& path : {std::string(dir) + "/opening.ogv", std::string(dir) + "/ending.ogv",
                                    std::string(splash)}) {
        const auto size = Picture_Size(path);
        EXPECT_GE(size.first, 960u) << path;
        EXPECT_EQ(size.first * 9, size.second * 16) << path << ": " << size.first << " x " << size.second;
    }
}

TEST(World_Cinematic_Clip_Test, Each_Clip_Shows_Every_Picture_And_Then_Calls_Out_Once)
{
    const char* dir = std::getenv("TESSERY_MOVIE_DIR");
    ASSERT_NE(nullptr, dir);
    struct Row {
        const char* name;
        unsigned pictures;
    };
    // Twelve pictures a second: six seconds of opening, five of ending.
    for (const Row& row : {Row{"opening", 72}, Row{"ending", 60}}) {
        SCOPED_TRACE(row.name);
        Counting_Interface external;
        Cinematic_Movie movie(std::string(dir) + "/" + row.name + ".ogv");
        movie.Bind(&external, nullptr);
        // Steps of 1/60 s until the end, paced by the poll while the decoder thread works.
        // Each step as the Flash manager runs it: the advance, then the present.
        EXPECT_TRUE(Testing::Poll_Until([&] {
            movie.Advance(1.0f / 60.0f, 0);
            movie.Present(true);
            return movie.Is_Finished();
        }));
        EXPECT_EQ(row.pictures, movie.Get_Pictures_Shown());
        EXPECT_EQ(1, external.calls);
        EXPECT_EQ("cinematicFinished", external.last);
        // The clip closes at the next present, but its last picture stays on its plane until the
        // movie goes: what follows fades in from it, not from what lies under the movie.
        for (int i = 0; i < 3; ++i) {
            movie.Advance(1.0f / 60.0f, 0);
            movie.Present(true);
        }
        EXPECT_NE(nullptr, movie.Get_Video_Plane());
        EXPECT_EQ(1, external.calls);
    }
}
