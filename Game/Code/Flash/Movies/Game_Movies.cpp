// Game_Movies: registration of the native movies.
#include "Flash/Movies/Game_Movies.h"

#include "Flash/Movies/Cinematic_Movie.h"
#include "Flash/Movies/Hud_Movie.h"
#include "Flash/Movies/Menu_Movie.h"
#include "Flash/Movies/Transitions_Movie.h"
#include "Movie/Movie.h"

// Gives the loader a factory per movie name, so registering builds no movie; each factory call
// returns a new object made with plain new.
void Register_Game_Movies(Movie_Loader& loader)
{
    loader.Register_Movie("menu", [] { return new Menu_Movie; });
    loader.Register_Movie("hud", [] { return new Hud_Movie; });
    loader.Register_Movie("transitions", [] { return new Transitions_Movie; });
    // The lambda copies only the pointer, which stays valid after the loop because it points at a
    // string literal; "opening" yields "ConvertedFlashAssets/opening.ogv".
    for (const char* name : {"opening", "ending"})
        loader.Register_Movie(name, [name] { return new Cinematic_Movie(Cinematic_Movie::Clip_Path(name)); });
}
