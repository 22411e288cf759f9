// What the headless device can tell tests and benchmarks about a run.
#pragma once

long headlessPresentCount();  // frames presented so far
