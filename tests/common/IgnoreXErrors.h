#pragma once

// Keeps harmless X protocol errors from ending the process; see the source.
void ignoreXErrors();
