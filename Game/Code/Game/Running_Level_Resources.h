// Running_Level_Resources: the resources of the level the running game shows.
#pragma once

class Level_Resources;

/// The running game's level resources; null when no game runs or it has no level.
const Level_Resources* Get_Running_Level_Resources();
