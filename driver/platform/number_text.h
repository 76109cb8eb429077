// The text of a number as the console prints it, with a given count of significant digits.
#ifndef DRIVER_PLATFORM_NUMBER_TEXT_H
#define DRIVER_PLATFORM_NUMBER_TEXT_H

// Writes value into buffer (size bytes) as zero-terminated text with the given number of
// significant digits, as "%.*g" would: 0.5, -0.70710678, 1.3107e+05, 1e-15.
// False, with an empty text, when it does not fit.
bool NumberText(double value, int digits, char* buffer, int size);

#endif
