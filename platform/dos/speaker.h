// The PC speaker and the runtime library's wait.
#pragma once

void sound(unsigned hz);  // 18 Hz and below give no tone, as on DOS
void nosound();
void delay(unsigned ms);  // the window stays live while it waits
