// Camera offsets: nothing shakes until a camera asks for it.
#include "Camera/Camera_Offsets.h"

void Update_Camera_Offsets(float) {}
void Start_Camera_Shake(float, float) {}
void Stop_Camera_Shake() {}
void Pause_Camera_Shake() {}
void Resume_Camera_Shake() {}
