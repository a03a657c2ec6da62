// Camera offsets: nothing shakes until a camera asks for it.
#include "Camera/Camera_Offsets.h"

void Update_Camera_Offsets(float) {}
