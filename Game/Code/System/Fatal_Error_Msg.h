// Fatal_Error_Msg: made once when the game's data cannot be streamed; making it reports why.
#pragma once

/// Raises the fatal assertion report when constructed. The game keeps one, so the report comes
/// once per run.
class Fatal_Error_Msg {
public:
    Fatal_Error_Msg();
};
