// The terminal side of `--reset-password`: secrets read without echo.
#pragma once

int runPasswordResetFromTerminal(int argc, char *argv[]);
int runVerifyEmailFromTerminal(int argc, char *argv[]);
