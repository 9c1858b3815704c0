// Placeholder until the SDL backend lands.
