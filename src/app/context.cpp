// The application context lives here once the shell lands.
