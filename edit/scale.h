// Scaling the whole object.
#pragma once

void ScaleObject();
