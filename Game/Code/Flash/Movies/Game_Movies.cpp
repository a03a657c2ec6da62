// Game_Movies: registration of the native movies, and the menu background's movie.
#include "Flash/Movies/Game_Movies.h"

#include "Flash/Movies/Cinematic_Movie.h"
#include "Flash/Movies/Hud_Movie.h"
#include "Flash/Movies/Transitions_Movie.h"
#include "Movie/Movie.h"

#include <cstring>

namespace {

/// The menu background's movie: the background boxes and the curtain are the menu's own quads,
/// so the movie only takes the background's calls.
class Menu_Movie final : public Movie_View {
protected:
    bool On_Invoke(const char* path, const Movie_Value* args, unsigned count, std::string*) override
    {
        if (std::strcmp(path, "_root.CALLBACK_set_background") == 0)
            return Args_Match(args, count, "nn");
        if (std::strcmp(path, "_root.CALLBACK_set_animation_transition_phase") == 0)
            return Args_Match(args, count, "n");
        return false;
    }
};

} // namespace

void Register_Game_Movies(Movie_Loader& loader)
{
    loader.Register_Movie("menu", [] { return new Menu_Movie; });
    loader.Register_Movie("hud", [] { return new Hud_Movie; });
    loader.Register_Movie("transitions", [] { return new Transitions_Movie; });
    for (const char* name : {"opening", "ending"})
        loader.Register_Movie(name, [name] { return new Cinematic_Movie(Cinematic_Movie::Clip_Path(name)); });
}
