// The heap report that the game root writes at the stages of its start-up.
#pragma once

/// Logs "## Memory (malloc heap) report at: '<stage>'" and the heap's bytes in use (normal log
/// type; nothing when that type is off).
void Memory_Report(const char* stage);
/// The heap's bytes in use, as the report counts them.
int Memory_Heap_Total();
