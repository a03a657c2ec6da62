// Player_State: the state base's out-of-line destructor, which anchors its virtual table here.
#include "Game/Entities/Player/Player_State.h"

Player_State::~Player_State() = default;
