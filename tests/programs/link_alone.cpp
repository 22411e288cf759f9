// SPDX-License-Identifier: GPL-3.0-or-later
// Linked with every object of one layer library and only the layers below it: the program
// builds only when nothing in the layer calls upwards. It does nothing when run.
int main() { return 0; }
