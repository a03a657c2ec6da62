// The built cinematic clips play to their end through the cinematic movie, picture by picture.
#include "Core/Poll_Until.h"
#include "Flash/Movies/Cinematic_Movie.h"
#include "Movie/Movie.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace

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
    }
}
